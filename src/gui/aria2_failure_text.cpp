#include "gui/aria2_failure_text.h"

#include "gui/services.h"
#include "text/url_password.h"

namespace tavrin {

QString aria2_failure_reason(const Aria2Status& status, const Aria2Endpoint& endpoint) {
    const std::string where = aria2_where(endpoint);
    const QString at = where.empty() ? qt_text(url_without_password(endpoint.url)) : qt_text(where);
    const QString detail = qt_text(text_without_url_passwords(status.detail));
    const QString said = detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail);
    switch (status.failure) {
        case Aria2Failure::none:
            return {};
        case Aria2Failure::bad_url:
            return QStringLiteral("aria2 的 RPC 地址无效%1，应为 http 或 https 地址，如 %2").arg(said, qt_text(kAria2DefaultRpcUrl));
        case Aria2Failure::secret_needed:
            return QStringLiteral("%1 不是本机地址：没有密钥，不会向它发送任何内容").arg(at);
        case Aria2Failure::cannot_connect:
            return QStringLiteral("无法连接到 aria2（%1）%2，请确认 aria2 已用 --enable-rpc 启动").arg(at, said);
        case Aria2Failure::timed_out:
            return QStringLiteral("aria2（%1）没有在时限内响应").arg(at);
        case Aria2Failure::broken:
            return QStringLiteral("与 aria2（%1）的连接中断%2").arg(at, said);
        case Aria2Failure::too_large:
            return QStringLiteral("aria2（%1）的响应过大%2").arg(at, said);
        case Aria2Failure::not_aria2:
            return QStringLiteral("%1 上响应的不是 aria2%2").arg(at, said);
        case Aria2Failure::unauthorized:
            return QStringLiteral("aria2（%1）不接受这个密钥，或者需要密钥").arg(at);
        case Aria2Failure::refused:
            return QStringLiteral("aria2（%1）拒绝了请求%2").arg(at, said);
        default:
            break;
    }
    return QStringLiteral("无法发送到 aria2（%1）%2").arg(at, said);
}

}  // namespace tavrin

#include "gui/fetch_failure_text.h"

#include "gui/services.h"

namespace tavrin {

namespace {

QString failure_reason(const FetchResult& result) {
    switch (result.failure) {
        case FetchFailure::none:
            return {};
        case FetchFailure::empty_url:
            return QStringLiteral("没有网址");
        case FetchFailure::malformed_url:
            return QStringLiteral("不是有效的网址");
        case FetchFailure::unsupported_scheme:
            return QStringLiteral("不是 http 或 https 网址");
        case FetchFailure::control_character:
            return QStringLiteral("网址中有控制字符");
        case FetchFailure::host_not_found:
            return QStringLiteral("找不到服务器");
        case FetchFailure::connection_refused:
            return QStringLiteral("服务器拒绝连接");
        case FetchFailure::timed_out:
            return QStringLiteral("连接超时");
        case FetchFailure::no_answer:
            return QStringLiteral("服务器没有响应");
        case FetchFailure::time_limit:
            return QStringLiteral("读取页面超过了时间限制");
        case FetchFailure::tls_failure:
            return certificate_rejected(result) ? QStringLiteral("服务器的安全证书被拒绝")
                                                : QStringLiteral("无法建立安全连接");
        case FetchFailure::redirect_refused:
            return QStringLiteral("重定向被拒绝");
        case FetchFailure::broken_read:
            return QStringLiteral("连接中断，页面不完整");
        case FetchFailure::body_too_large:
            return QStringLiteral("页面过大");
        case FetchFailure::batch_too_large:
            return QStringLiteral("同时读取的页面合计过大");
        case FetchFailure::url_too_long:
            return QStringLiteral("网址过长");
        case FetchFailure::header_too_large:
            return QStringLiteral("服务器的响应头过大");
        case FetchFailure::unrequested_encoding:
            return QStringLiteral("服务器发来的页面经过压缩（") + qt_text(result.detail) +
                   QStringLiteral("），无法读取");
        case FetchFailure::server_unavailable:
            return QStringLiteral("服务器暂时无法响应（HTTP %1）").arg(result.status);
        case FetchFailure::other:
            break;
    }
    return QStringLiteral("无法读取页面");
}

}  // namespace

QString fetch_failure_reason(const FetchResult& result) {
    QString reason = failure_reason(result);
    if (!reason.isEmpty() && result.server_wait_too_long) {
        reason += QStringLiteral("，服务器要求等待的时间超过了剩余的时间限制");
    }
    if (!reason.isEmpty() && result.attempts > 1) {
        reason += QStringLiteral("，已尝试 %1 次").arg(result.attempts);
    }
    return reason;
}

}  // namespace tavrin

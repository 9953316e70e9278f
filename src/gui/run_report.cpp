/*
 * RunReport counts every line handed to add in queue order and keeps the lines that gave no
 * address, each with its reason from unresolved_reason. message, details and unresolved_lines each
 * build one end-of-run text from that list, and mark_cancelled switches message to the cancelled
 * wording.
 */
#include "gui/run_report.h"

#include "gui/fetch_failure_text.h"
#include "gui/services.h"
#include "resolve/download_address.h"
#include "text/url_password.h"

namespace tavrin {

QString unresolved_reason(const LineAddress& line, const FetchResult& fetched) {
    // line_outcome is told only whether the fetch failed. Every value that is not handled above
    // falls through to the no-address text after the switch.
    switch (line_outcome(line, fetched.failure != FetchFailure::none)) {
        case LineOutcome::address_found:
            return {};
        case LineOutcome::fetch_failed:
            return QStringLiteral("无法读取页面：") + fetch_failure_reason(fetched);
        case LineOutcome::address_too_long:
            // Integer division, so the limit is shown in whole KiB, rounded down.
            return QStringLiteral("下载地址过长（超过 %1 KiB）").arg(kMaxAddressBytes / 1024);
        case LineOutcome::no_address_on_page:
            break;
    }
    return QStringLiteral("页面中没有下载地址");
}

void RunReport::add(const std::string& line, const LineAddress& address, const FetchResult& fetched) {
    // Every line counts as resolved, address or not; nothing_found compares this count with the
    // number of unresolved lines.
    ++resolved_;
    if (address.address.empty()) {
        unresolved_.push_back({line, unresolved_reason(address, fetched)});
    }
}

namespace {

QString named_line(const std::string& line) {
    // A blank queue line gets a placeholder name, and a URL is shown without its password.
    return line.empty() ? QStringLiteral("（空行）") : qt_text(url_without_password(line));
}

}  // namespace

QString RunReport::message() const {
    QString message =
        cancelled_        ? QStringLiteral("解析已取消!  \r\n已解析 %1 条，共 %2 条。").arg(resolved_).arg(line_count_)
        : nothing_found() ? QStringLiteral("解析完毕，但没有找到任何下载地址!  ")
                          : QStringLiteral("解析完毕!  ");
    if (unresolved_.empty()) {
        return message;
    }
    message += QStringLiteral("\r\n其中 %1 条未找到下载地址。").arg(unresolved_.size());
    std::size_t named = 0;
    for (const Unresolved& entry : unresolved_) {
        // The limit is tested before a line is listed. With 12 unresolved lines, 10 are named and
        // then a note says 2 more. With exactly 10, the loop ends with no note.
        if (named == kUnresolvedLinesNamed) {
            message += QStringLiteral("\r\n……另有 %1 条未列出。").arg(unresolved_.size() - named);
            break;
        }
        message += QStringLiteral("\r\n") + named_line(entry.line) + QStringLiteral("：") + entry.reason;
        ++named;
    }
    return message;
}

QString RunReport::details() const {
    QString details;
    for (const Unresolved& entry : unresolved_) {
        details += named_line(entry.line) + QStringLiteral("：") + entry.reason + QStringLiteral("\r\n");
    }
    return details;
}

std::vector<std::string> RunReport::unresolved_lines() const {
    std::vector<std::string> lines;
    for (const Unresolved& entry : unresolved_) {
        // Blank lines are dropped, because requeuing them would add nothing to try again.
        if (!entry.line.empty()) {
            lines.push_back(entry.line);
        }
    }
    return lines;
}

}  // namespace tavrin

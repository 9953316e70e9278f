#pragma once
// What the end-of-run message of a resolution run says.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_result.h"
#include "resolve/download_address.h"

namespace tavrin {

// The message names at most this many of the lines that gave no address.
inline constexpr std::size_t kUnresolvedLinesNamed = 10;

// Why a line gave no address (`line`), its page fetched as `fetched` says,
// in the words the user reads; empty when it gave one.
QString unresolved_reason(const LineAddress& line, const FetchResult& fetched);

class RunReport {
public:
    explicit RunReport(std::size_t line_count) : line_count_(line_count) {}

    // Line by line, in queue order: the line, the address it gave (empty
    // when none) and how its page was fetched.
    void add(const std::string& line, const LineAddress& address, const FetchResult& fetched);
    void mark_cancelled() { cancelled_ = true; }

    std::size_t resolved() const { return resolved_; }
    std::size_t unresolved() const { return unresolved_.size(); }
    // Lines were resolved, and none of them gave an address.
    bool nothing_found() const { return resolved_ > 0 && unresolved_.size() == resolved_; }

    // The end-of-run message: "解析完毕!  " alone when every line gave an
    // address; otherwise followed by the count of lines without one and up
    // to ten of them with their reasons (a URL's password shown as "***").
    // When none gave an address, its first line says so instead. A cancelled
    // run says so and how many lines were resolved.
    QString message() const;

    // Every line without an address with its reason, one a line (CR LF);
    // empty when there is none.
    QString details() const;

    // The lines that gave no address, in queue order, blank lines left out:
    // the lessons to try again.
    std::vector<std::string> unresolved_lines() const;

private:
    struct Unresolved {
        std::string line;
        QString reason;
    };
    std::size_t line_count_;
    std::size_t resolved_ = 0;
    std::vector<Unresolved> unresolved_;
    bool cancelled_ = false;
};

}  // namespace tavrin

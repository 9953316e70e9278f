#pragma once
// Where the command line writes: lines of GB18030 text go out as UTF-8.

#include <cstdio>
#include <string>
#include <string_view>

namespace tavrin {

// Standard output and standard error of one run.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool err_is_terminal = false;  // only a person at a terminal wants a progress line

    static Console standard();
};

// Writes "tavrin-links-cli: ", the message and a line feed to `stream`. The
// message is UTF-8 and may quote a page or a URL: each of its control
// characters becomes U+FFFD (cli/terminal_text.h).
void write_error_line(std::FILE* stream, std::string_view message);

// What the page text given to a writer is written in.
enum class LineEncoding {
    gb18030,  // the program's texts: through `shown_text`
    utf8,     // a page held as it was fetched, in UTF-8: through `shown_utf8_text`
};

// Writes lines of page text to a stream as UTF-8. Whole lines are gathered and
// made UTF-8 together, so that a long listing costs one conversion and one
// write per chunk instead of one per cell.
class Utf8LineWriter {
public:
    explicit Utf8LineWriter(std::FILE* stream, LineEncoding given = LineEncoding::gb18030)
        : stream_(stream), given_(given) {}
    ~Utf8LineWriter() { flush(); }
    Utf8LineWriter(const Utf8LineWriter&) = delete;
    Utf8LineWriter& operator=(const Utf8LineWriter&) = delete;

    // Part of the current line, as it stands, in the writer's encoding.
    void append(std::string_view text) { held_.append(text); }
    // Part of the current line, with each line break (CR LF, a lone CR or a
    // lone LF) and each tab written as one space: one record stays one line,
    // and a tab-separated column stays in its place.
    void append_cell(std::string_view text);
    // Part of the current line that is already UTF-8 made for its place (a
    // JSON record, a file name), written as it stands.
    void append_utf8(std::string_view utf8);
    void end_line();
    // Converts and writes everything held, and flushes the stream.
    void flush();
    // Whether any write to the stream failed.
    bool failed() const;

private:
    void convert_held();

    std::FILE* stream_;
    LineEncoding given_;
    std::string held_;   // in `given_`, not made UTF-8 yet
    std::string ready_;  // UTF-8, not written yet
};

}  // namespace tavrin

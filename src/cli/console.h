#pragma once
// Where the command line writes: standard output, standard error, and lines
// of text made safe for a terminal.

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
// characters becomes U+FFFD (text/safe_text.h), and the password of each
// URL that names its scheme is shown as "***" (text/url_password.h; a URL
// without a scheme is masked where it is put in, with url_without_password).
void write_error_line(std::FILE* stream, std::string_view message);

// Writes lines of text from pages to a stream, each text made safe for a
// terminal on the way (cli/shown_text.h). Whole lines are gathered and made
// safe together, so that a long listing costs one pass and one write per
// chunk instead of one per cell.
class Utf8LineWriter {
public:
    explicit Utf8LineWriter(std::FILE* stream) : stream_(stream) {}
    ~Utf8LineWriter() { flush(); }
    Utf8LineWriter(const Utf8LineWriter&) = delete;
    Utf8LineWriter& operator=(const Utf8LineWriter&) = delete;

    // Part of the current line, as it stands.
    void append(std::string_view text) { held_.append(text); }
    // Part of the current line, with each line break (CR LF, a lone CR or a
    // lone LF) and each tab written as one space: one record stays one line,
    // and a tab-separated column stays in its place.
    void append_cell(std::string_view text);
    // Part of the current line that is already UTF-8 made for its place (a
    // JSON record, a file name), written as it stands.
    void append_utf8(std::string_view utf8);
    void end_line();
    // Writes everything held, and flushes the stream.
    void flush();
    // Whether any write to the stream failed.
    bool failed() const;
    // Why the first write that failed did, in the system's words ("No space
    // left on device"), when `failed`.
    std::string failure() const;

private:
    void make_held_safe();
    // Part of a cell, however long.
    void append_long(std::string_view text);
    // Writes what is held up to its last character, made safe.
    void write_held_characters();

    std::FILE* stream_;
    std::string held_;   // not made safe yet
    std::string ready_;  // made safe, not written yet
    int write_errno_ = 0;
};

}  // namespace tavrin

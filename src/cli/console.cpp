#include "cli/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/shown_text.h"
#include "text/one_line.h"
#include "text/safe_text.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// Lines gathered before one pass and one write; large enough that their
// set-up cost vanishes, small enough to start writing early.
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

Console Console::standard() {
    Console console;
    console.err_is_terminal = isatty(fileno(stderr)) == 1;
    return console;
}

void write_error_line(std::FILE* stream, std::string_view message) {
    // A message may quote a library's words, which may quote a URL.
    const std::string line = "tavrin-links-cli: " + safe_text(text_without_url_passwords(message)) + "\n";
    std::fputs(line.c_str(), stream);
}

void Utf8LineWriter::append_cell(std::string_view text) {
    // Runs without a line break or a tab are copied whole: a long listing is
    // mostly such runs.
    for_each_one_line_piece(
        text, [this](std::string_view run) { append_long(run); }, [this] { held_.push_back(' '); });
}

void Utf8LineWriter::append_long(std::string_view text) {
    // A cell of many megabytes (a title that never ends) goes out piece by
    // piece instead of being held whole, and again made safe beside it.
    while (text.size() > kChunkBytes) {
        held_.append(text.substr(0, kChunkBytes));
        text.remove_prefix(kChunkBytes);
        write_held_characters();
    }
    held_.append(text);
}

void Utf8LineWriter::write_held_characters() {
    // The last character may be incomplete yet: it stays, with its lead byte.
    std::size_t cut = held_.size();
    while (cut > 0 && (static_cast<unsigned char>(held_[cut - 1]) & 0xC0) == 0x80) {
        --cut;
    }
    cut = cut > 0 ? cut - 1 : held_.size();  // no lead byte at all: none of it can become one
    append_shown_text(ready_, std::string_view(held_).substr(0, cut));
    held_.erase(0, cut);
    std::fwrite(ready_.data(), 1, ready_.size(), stream_);
    ready_.clear();
}

void Utf8LineWriter::append_utf8(std::string_view utf8) {
    // What came before it must go out before it.
    make_held_safe();
    ready_.append(utf8);
    if (ready_.size() >= kChunkBytes) {
        // A line of many pieces goes out before it ends.
        std::fwrite(ready_.data(), 1, ready_.size(), stream_);
        ready_.clear();
    }
}

void Utf8LineWriter::end_line() {
    held_.push_back('\n');
    if (held_.size() + ready_.size() >= kChunkBytes) {
        flush();
    }
}

void Utf8LineWriter::make_held_safe() {
    if (held_.empty()) {
        return;
    }
    append_shown_text(ready_, held_);
    held_.clear();
}

void Utf8LineWriter::flush() {
    const auto note_failure = [this] {
        if (write_errno_ == 0) {
            write_errno_ = errno;
        }
    };
    const auto write = [&](std::string& text) {
        if (!text.empty()) {
            if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
                note_failure();
            }
            text.clear();
        }
    };
    errno = 0;
    if (ready_.empty() && shown_as_it_stands(held_)) {
        write(held_);  // lines that need no change go out as they are held
    } else {
        make_held_safe();
        write(ready_);
    }
    if (std::fflush(stream_) != 0) {
        note_failure();
    }
}

bool Utf8LineWriter::failed() const {
    return std::ferror(stream_) != 0;
}

std::string Utf8LineWriter::failure() const {
    return write_errno_ != 0 ? std::strerror(write_errno_) : "could not write";
}

}  // namespace tavrin

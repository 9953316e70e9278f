#pragma once
// Decoding a page that arrives in pieces cut anywhere, as one reading of the
// whole would decode it: a character begun at the end of a piece waits for
// the bytes that finish it.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace tavrin {

// The two encodings a page is read in piece by piece.
enum class PieceEncoding {
    utf8,
    gb18030,
};

class PieceDecoder {
public:
    explicit PieceDecoder(PieceEncoding encoding) : encoding_(encoding) {}

    // Reads `bytes`, the next of the page, appending what they decode to
    // `out` (UTF-8; zero bytes stay as they are), or only counting what
    // cannot be read when `out` is null. At most three bytes wait.
    void feed(std::string_view bytes, std::string* out);

    // What could not be read, had the page ended here: the bytes waiting
    // count as one fault unless `cut_at_end` says that the transfer broke
    // off, and then they are left out.
    Replaced replaced(bool cut_at_end) const;

    // Whether every byte fed so far has read without a fault, those that
    // wait for the rest of their character aside.
    bool clean_so_far() const { return replaced_.sequences == 0; }

    // Ends the page as `replaced` counts it, appending the U+FFFD of the
    // bytes waiting, if that is what they become, to `out` (when not null).
    Replaced finish(bool cut_at_end, std::string* out);

private:
    std::size_t unfinished_tail(std::string_view bytes) const;
    Replaced decode(std::string_view bytes, std::string* out, bool cut_at_end) const;

    PieceEncoding encoding_;
    std::string waiting_;  // a character begun and not finished
    std::string joined_;   // the waiting bytes and the next piece, reused
    Replaced replaced_;
};

}  // namespace tavrin

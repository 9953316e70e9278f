#include "text/gb18030_decoder.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/gb18030_index.h"

namespace tavrin {

namespace {

using Kind = Gb18030Sequence::Kind;

// Decoded text is written to a buffer of this size before it is appended to
// the caller's string: one append per buffer instead of one per character,
// and the string grows only by what was written, so a caller's reserve holds.
constexpr std::size_t kBufferBytes = 24 * 1024;
// The input read into one buffer: a byte gives at most three bytes of UTF-8
// (0x80 is the euro sign; a stray byte is one U+FFFD), and the last sequence
// may run three bytes past the piece.
constexpr std::size_t kPieceBytes = kBufferBytes / 3 - 4;

// Writes `c` in UTF-8 at `out` (room for four bytes); the bytes written.
std::size_t put_utf8(char* out, char32_t c) {
    const auto put = [out](std::size_t at, char32_t bits) {
        out[at] = static_cast<char>(bits);
    };
    if (c < 0x80) {
        put(0, c);
        return 1;
    }
    if (c < 0x800) {
        put(0, 0xC0 | (c >> 6));
        put(1, 0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        put(0, 0xE0 | (c >> 12));
        put(1, 0x80 | ((c >> 6) & 0x3F));
        put(2, 0x80 | (c & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (c >> 18));
    put(1, 0x80 | ((c >> 12) & 0x3F));
    put(2, 0x80 | ((c >> 6) & 0x3F));
    put(3, 0x80 | (c & 0x3F));
    return 4;
}

std::uint32_t two_byte_pointer(unsigned char lead, unsigned char trail) {
    return (lead - 0x81u) * 190 + (trail - (trail < 0x7F ? 0x40u : 0x41u));
}

std::uint32_t four_byte_pointer(const unsigned char* at) {
    return (((at[0] - 0x81u) * 10 + (at[1] - 0x30u)) * 126 + (at[2] - 0x81u)) * 10 + (at[3] - 0x30u);
}

// The UTF-8 of each two-byte code, made from the index when the program is
// compiled: its bytes from the lowest up, and their count in the top byte
// (two or three: gb18030_index_maker lets no ASCII or supplementary code
// point into the index).
constexpr std::array<std::uint32_t, gb18030_index::kTwoBytePointers> kTwoByteUtf8 = [] {
    std::array<std::uint32_t, gb18030_index::kTwoBytePointers> table{};
    for (std::size_t pointer = 0; pointer < table.size(); ++pointer) {
        const std::uint32_t c = gb18030_index::kTwoByte[pointer];
        table[pointer] = c < 0x800 ? (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << 24
                                   : (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 |
                                         3u << 24;
    }
    return table;
}();

// The decoder, writing (kWrite) or only counting what it replaces.
template <bool kWrite>
Replaced decode(std::string_view data, std::string* out, bool cut_at_end) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    Replaced replaced;
    char buffer[kBufferBytes];
    char* written = buffer;
    const auto fault = [&](std::size_t count) {
        if constexpr (kWrite) {
            written += put_utf8(written, 0xFFFD);
        }
        ++replaced.sequences;
        replaced.bytes += count;
    };
    std::size_t at = 0;
    while (at < size) {
        // No check for room within a piece: the buffer holds what it can give.
        const std::size_t piece_end = size - at > kPieceBytes ? at + kPieceBytes : size;
        while (at < piece_end) {
            const unsigned char lead = bytes[at];
            if (lead < 0x80) {
                // Markup is mostly ASCII: eight bytes at a time while none is high.
                while (at + 8 <= piece_end) {
                    std::uint64_t word;
                    std::memcpy(&word, bytes + at, 8);
                    if ((word & 0x8080808080808080ULL) != 0) {
                        break;
                    }
                    if constexpr (kWrite) {
                        std::memcpy(written, &word, 8);
                        written += 8;
                    }
                    at += 8;
                }
                while (at < piece_end && bytes[at] < 0x80) {
                    if constexpr (kWrite) {
                        *written++ = static_cast<char>(bytes[at]);
                    }
                    ++at;
                }
                continue;
            }
            const Gb18030Sequence sequence = gb18030_sequence(std::string_view(data.data() + at, size - at));
            if (sequence.kind == Kind::two_byte) {
                if constexpr (kWrite) {
                    // One store of four bytes; the last is written over next.
                    const std::uint32_t utf8 = kTwoByteUtf8[two_byte_pointer(lead, bytes[at + 1])];
                    std::memcpy(written, &utf8, 4);
                    written += utf8 >> 24;
                }
                at += 2;
                continue;
            }
            switch (sequence.kind) {
                case Kind::two_byte:  // taken above
                    break;
                case Kind::single:  // 0x80
                    if constexpr (kWrite) {
                        written += put_utf8(written, 0x20AC);
                    }
                    break;
                case Kind::four_byte:
                    if (const char32_t c = gb18030_index::ranges_code_point(four_byte_pointer(bytes + at)); c != 0) {
                        if constexpr (kWrite) {
                            written += put_utf8(written, c);
                        }
                    } else {
                        fault(sequence.length);
                    }
                    break;
                case Kind::fault:
                    fault(sequence.length);
                    break;
                case Kind::unfinished:
                    // Only at the end of the data: one fault for what was begun,
                    // or nothing when the transfer cut it.
                    if (!cut_at_end) {
                        fault(size - at);
                    }
                    at = size;
                    continue;
            }
            at += sequence.length;
        }
        if constexpr (kWrite) {
            out->append(buffer, static_cast<std::size_t>(written - buffer));
            written = buffer;
        }
    }
    return replaced;
}

}  // namespace

Replaced append_gb18030_lossy(std::string_view data, std::string* out, bool cut_at_end) {
    return out != nullptr ? decode<true>(data, out, cut_at_end) : decode<false>(data, nullptr, cut_at_end);
}

}  // namespace tavrin

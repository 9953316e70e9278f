#include "text/gb18030_decoder.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

#include "text/gb18030_index.h"

namespace tavrin {

namespace {

using Kind = Gb18030Sequence::Kind;

// Where decoded text waits before it is appended to the caller's string: one
// append per buffer instead of one per character, and the string grows only
// by what was written, so a caller's reserve holds.
constexpr std::size_t kBufferBytes = 16 * 1024;
// The most one step writes: four bytes of UTF-8.
constexpr std::size_t kStepBytes = 4;

// How many bytes from `at` are ASCII, at most `limit`: eight at a time while
// none of them is high.
std::size_t ascii_run(const unsigned char* at, std::size_t limit) {
    std::size_t run = 0;
    while (run + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, at + run, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            break;
        }
        run += 8;
    }
    while (run < limit && at[run] < 0x80) {
        ++run;
    }
    return run;
}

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

// The decoder, writing (kWrite) or only counting what it replaces.
template <bool kWrite>
Replaced decode(std::string_view data, std::string* out, bool cut_at_end) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    Replaced replaced;
    char buffer[kBufferBytes];
    std::size_t used = 0;
    const auto flush = [&] {
        if constexpr (kWrite) {
            out->append(buffer, used);
        }
        used = 0;
    };
    const auto fault = [&](std::size_t count) {
        if constexpr (kWrite) {
            used += put_utf8(buffer + used, 0xFFFD);
        }
        ++replaced.sequences;
        replaced.bytes += count;
    };
    std::size_t at = 0;
    while (at < size) {
        if (kBufferBytes - used < kStepBytes) {
            flush();
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            // Markup is mostly ASCII: a run goes over whole, as far as the buffer holds.
            const std::size_t room = kWrite ? kBufferBytes - used : size - at;
            const std::size_t run = ascii_run(bytes + at, std::min(size - at, room));
            if constexpr (kWrite) {
                std::memcpy(buffer + used, bytes + at, run);
                used += run;
            }
            at += run;
            continue;
        }
        const Gb18030Sequence sequence = gb18030_sequence(data.substr(at));
        switch (sequence.kind) {
            case Kind::two_byte:
                if constexpr (kWrite) {
                    used += put_utf8(buffer + used, gb18030_index::kTwoByte[two_byte_pointer(lead, bytes[at + 1])]);
                }
                break;
            case Kind::single:  // 0x80
                if constexpr (kWrite) {
                    used += put_utf8(buffer + used, 0x20AC);
                }
                break;
            case Kind::four_byte:
                if (const char32_t c = gb18030_index::ranges_code_point(four_byte_pointer(bytes + at)); c != 0) {
                    if constexpr (kWrite) {
                        used += put_utf8(buffer + used, c);
                    }
                } else {
                    fault(sequence.length);
                }
                break;
            case Kind::fault:
                fault(sequence.length);
                break;
            case Kind::unfinished:
                // Only at the end of the data: one fault for what was begun, or
                // nothing when the transfer cut it.
                if (!cut_at_end) {
                    fault(size - at);
                }
                at = size;
                continue;
        }
        at += sequence.length;
    }
    flush();
    return replaced;
}

}  // namespace

Replaced append_gb18030_lossy(std::string_view data, std::string* out, bool cut_at_end) {
    return out != nullptr ? decode<true>(data, out, cut_at_end) : decode<false>(data, nullptr, cut_at_end);
}

}  // namespace tavrin

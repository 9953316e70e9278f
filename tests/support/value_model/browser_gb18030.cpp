/*
 * Follows the Encoding Standard's gb18030 algorithms one step at a time over the published
 * indexes. The two ranges functions map between four-byte pointers and code points through the
 * ranges index. standard_index_pointer inverts index gb18030, and the two code functions turn a
 * pointer back into its bytes. The decoder keeps up to three pending bytes in first, second and
 * third. On an error it puts bytes back at the front of its queue so that they are read again.
 */
#include "support/value_model/browser_gb18030.h"

#include <deque>
#include <map>

#include "support/value_model/encoding_index.h"

namespace tavrin::test {

// Pointers from 39420 to 188999, and any past 1237575, have no code point, and 7457 is answered
// before the lookup. Any other pointer gives the start code point of its range entry plus its
// distance from that entry's pointer.
std::optional<char32_t> standard_ranges_code_point(std::uint32_t pointer) {
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) {
        return std::nullopt;
    }
    if (pointer == 7457) {
        return 0xE7C7;
    }
    // The last pointer in the ranges that is at most `pointer`.
    const EncodingIndex& ranges = gb18030_ranges_index();
    // upper_bound finds the first entry past pointer, so stepping back one gives the entry that
    // holds it.
    auto offset = ranges.upper_bound(pointer);
    --offset;
    return offset->second + (pointer - offset->first);
}

// Scans every range entry and keeps the last one met whose code point is at most code_point, then
// adds the distance to the entry's pointer. U+E7C7 is answered directly, as the inverse of the
// special case in standard_ranges_code_point.
std::uint32_t standard_ranges_pointer(char32_t code_point) {
    if (code_point == 0xE7C7) {
        return 7457;
    }
    // The last code point in the ranges that is at most `code_point`.
    std::uint32_t pointer_offset = 0;
    char32_t offset = 0;
    for (const auto& [pointer, range_code_point] : gb18030_ranges_index()) {
        if (range_code_point <= code_point) {
            pointer_offset = pointer;
            offset = range_code_point;
        }
    }
    return pointer_offset + (code_point - offset);
}

std::optional<std::uint32_t> standard_index_pointer(char32_t code_point) {
    // Built on the first call, so each later lookup costs one map search instead of a walk over
    // the whole index.
    static const std::map<char32_t, std::uint32_t> first_pointers = [] {
        std::map<char32_t, std::uint32_t> first;
        for (const auto& [pointer, index_code_point] : gb18030_index()) {
            first.emplace(index_code_point, pointer);  // a later pointer of the same code point is not taken
        }
        return first;
    }();
    const auto found = first_pointers.find(code_point);
    return found == first_pointers.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
}

std::string two_byte_code(std::uint32_t pointer) {
    // There are 190 trail values per lead byte, and the trail bytes skip 0x7F. Example: pointer 62
    // gives 81 7E, and pointer 63 gives 81 80.
    const std::uint32_t trail = pointer % 190;
    return {static_cast<char>(pointer / 190 + 0x81), static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

std::string four_byte_code(std::uint32_t pointer) {
    // Mixed radix 10, 126, 10, counted from the last byte up. Example: pointer 34 gives 0, 0, 3,
    // 4, so the bytes are 81 30 84 34.
    const std::uint32_t byte1 = pointer / (10 * 126 * 10);
    pointer %= 10 * 126 * 10;
    const std::uint32_t byte2 = pointer / (10 * 126);
    pointer %= 10 * 126;
    const std::uint32_t byte3 = pointer / 10;
    const std::uint32_t byte4 = pointer % 10;
    return {static_cast<char>(byte1 + 0x81), static_cast<char>(byte2 + 0x30), static_cast<char>(byte3 + 0x81),
            static_cast<char>(byte4 + 0x30)};
}

std::u32string browser_gb18030_decode(std::string_view input) {
    // A queue rather than an index, so that bytes of a failed sequence can be pushed back and read
    // again.
    std::deque<unsigned char> stream(input.begin(), input.end());
    unsigned first = 0, second = 0, third = 0;
    std::u32string out;
    for (;;) {
        if (stream.empty()) {
            // end-of-queue
            if (first != 0 || second != 0 || third != 0) {
                out += U'\uFFFD';
            }
            return out;
        }
        const unsigned byte = stream.front();
        stream.pop_front();
        if (third != 0) {
            // On a bad fourth byte the first byte is dropped. Second, third and this byte go back
            // in that order to be read again.
            if (byte < 0x30 || byte > 0x39) {
                stream.push_front(static_cast<unsigned char>(byte));
                stream.push_front(static_cast<unsigned char>(third));
                stream.push_front(static_cast<unsigned char>(second));
                first = second = third = 0;
                out += U'\uFFFD';
                continue;
            }
            // The same mixed radix as four_byte_code, undone.
            const std::optional<char32_t> code_point = standard_ranges_code_point(
                ((first - 0x81) * (10 * 126 * 10)) + ((second - 0x30) * (10 * 126)) + ((third - 0x81) * 10) +
                byte - 0x30);
            first = second = third = 0;
            out += code_point ? *code_point : U'\uFFFD';
            continue;
        }
        if (second != 0) {
            // After a lead and a digit only 0x81 to 0xFE may follow. Anything else drops the lead
            // and re-reads the digit and this byte.
            if (byte >= 0x81 && byte <= 0xFE) {
                third = byte;
                continue;
            }
            stream.push_front(static_cast<unsigned char>(byte));
            stream.push_front(static_cast<unsigned char>(second));
            first = second = 0;
            out += U'\uFFFD';
            continue;
        }
        if (first != 0) {
            if (byte >= 0x30 && byte <= 0x39) {
                second = byte;
                continue;
            }
            // A second byte that is not a digit makes this a two-byte code, with trail values
            // skipping 0x7F as in two_byte_code.
            const unsigned lead = first;
            std::optional<char32_t> code_point;
            first = 0;
            const unsigned offset = byte < 0x7F ? 0x40 : 0x41;
            if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE)) {
                const std::uint32_t pointer = (lead - 0x81) * 190 + (byte - offset);
                if (const auto found = gb18030_index().find(pointer); found != gb18030_index().end()) {
                    code_point = found->second;
                }
            }
            if (code_point) {
                out += *code_point;
                continue;
            }
            // Only an ASCII byte is given back to be read again. A byte of 0x80 or more is taken
            // up by the U+FFFD.
            if (byte < 0x80) {
                stream.push_front(static_cast<unsigned char>(byte));
            }
            out += U'\uFFFD';
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char32_t>(byte);
        } else if (byte == 0x80) {
            out += U'\u20AC';
        } else if (byte >= 0x81 && byte <= 0xFE) {
            first = byte;
        } else {
            out += U'\uFFFD';
        }
    }
}

}  // namespace tavrin::test

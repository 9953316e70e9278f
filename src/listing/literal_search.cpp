#include "listing/literal_search.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrin {

namespace {

// Whether the `size` bytes at `a` and `b` are the same. Inline, so that the
// search's loop keeps its registers across it; pieces are a few words long.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
    for (; size >= 8; a += 8, b += 8, size -= 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) {
            return false;
        }
    }
    for (; size > 0; ++a, ++b, --size) {
        if (*a != *b) {
            return false;
        }
    }
    return true;
}

#ifdef __SSE2__
// `byte` in all 16 lanes, by way of a general register.
inline __m128i in_every_lane(char byte) {
    return _mm_set1_epi32(static_cast<int>(static_cast<unsigned char>(byte) * 0x01010101U));
}
#endif

}  // namespace

std::size_t find_literal(std::string_view text, std::string_view piece, std::size_t from) {
    const std::size_t length = piece.size();
    std::size_t at = from;
#ifdef __SSE2__
    if (length >= 2 && from <= text.size() && text.size() - from >= length) {
        const char* bytes = text.data();
        const std::size_t last_start = text.size() - length;
        const __m128i first = in_every_lane(piece.front());
        const __m128i last = in_every_lane(piece.back());
        // Sixteen starts at a time while the last byte of the sixteenth is
        // still within the text.
        for (; at <= last_start && last_start - at >= 15; at += 16) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - 1));
            auto both = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            while (both != 0) {
                const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(both));
                if (same_bytes(bytes + start + 1, piece.data() + 1, length - 2)) {
                    return start;
                }
                both &= both - 1;
            }
        }
    }
#endif
    return text.find(piece, at);
}

}  // namespace tavrin

#include "listing/literal_search.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrin {

std::size_t find_literal(std::string_view text, std::string_view piece, std::size_t from) {
    const std::size_t length = piece.size();
    std::size_t at = from;
#ifdef __SSE2__
    if (length >= 2 && from <= text.size() && text.size() - from >= length) {
        const char* bytes = text.data();
        const std::size_t last_start = text.size() - length;
        const __m128i first = _mm_set1_epi8(piece.front());
        const __m128i last = _mm_set1_epi8(piece.back());
        // Sixteen starts at a time while the last byte of the sixteenth is
        // still within the text.
        for (; at <= last_start && last_start - at >= 15; at += 16) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - 1));
            auto both = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
            while (both != 0) {
                const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(both));
                if (std::memcmp(bytes + start + 1, piece.data() + 1, length - 2) == 0) {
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

#include "text/control_characters.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavrin {

std::size_t control_character_length(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const auto byte = [utf8](std::size_t at) {
        return at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x20 || lead == 0x7F) {
        return 1;
    }
    if (lead == 0xC2) {
        return byte(1) >= 0x80 && byte(1) <= 0x9F ? 2 : 0;  // U+0080 to U+009F
    }
    if (lead == 0xD8) {
        return byte(1) == 0x9C ? 2 : 0;  // U+061C, the Arabic letter mark
    }
    if (lead != 0xE2) {
        return 0;
    }
    const unsigned char second = byte(1);
    const unsigned char third = byte(2);
    if (second == 0x80) {
        // U+200E, U+200F; U+2028, U+2029; U+202A to U+202E
        return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE) ? 3 : 0;
    }
    if (second == 0x81) {
        return third >= 0xA6 && third <= 0xA9 ? 3 : 0;  // U+2066 to U+2069
    }
    return 0;
}

std::size_t next_possible_control_character(std::string_view utf8, std::size_t from,
                                            bool tab_and_line_feed_kept) {
    const std::size_t size = utf8.size();
    std::size_t at = from;
#ifdef __SSE2__
    const __m128i highest_c0 = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i keep_mask = tab_and_line_feed_kept ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i leads[] = {_mm_set1_epi8(static_cast<char>(0xC2)), _mm_set1_epi8(static_cast<char>(0xD8)),
                             _mm_set1_epi8(static_cast<char>(0xE2))};
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + at));
        __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_c0), bytes);  // below 0x20
        const __m128i kept = _mm_and_si128(
            keep_mask, _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, line_feed)));
        hits = _mm_andnot_si128(kept, hits);
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, del));
        for (const __m128i& lead : leads) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, lead));
        }
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (may_begin_control_character(byte) &&
            !(tab_and_line_feed_kept && (byte == '\t' || byte == '\n'))) {
            return at;
        }
    }
    return at;
}

}  // namespace tavrin

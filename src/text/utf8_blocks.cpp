#include "text/utf8_blocks.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRIN_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace tavrin::detail {

#ifdef TAVRIN_UTF8_AVX2

namespace {

// The check of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021). Each byte is looked at with the one before
// it: the high half of the earlier byte, its low half and the high half of
// the later byte each name, through a table of 16, the faults that pair may
// be; a fault is a bit set in all three. Lengths (a third or fourth byte that
// must continue) are checked against the bytes two and three back.
// clang-format off
constexpr unsigned char kTooShort = 1 << 0;    // 11______ followed by 0_______ or 11______
constexpr unsigned char kTooLong = 1 << 1;     // 0_______ followed by 10______
constexpr unsigned char kOverlong3 = 1 << 2;   // 11100000 100_____
constexpr unsigned char kTooLarge = 1 << 3;    // 11110100 1001____ and above
constexpr unsigned char kSurrogate = 1 << 4;   // 11101101 101_____
constexpr unsigned char kOverlong2 = 1 << 5;   // 1100000_ 10______
constexpr unsigned char kTooLarge1000 = 1 << 6;  // 11110101 1000____ and above
constexpr unsigned char kOverlong4 = 1 << 6;   // 11110000 1000____
constexpr unsigned char kTwoConts = 1 << 7;    // 10______ 10______
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;

using Table = std::array<unsigned char, 16>;

constexpr Table kByte1High = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0_______
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                     // 10______
    kTooShort | kOverlong2,                                                         // 1100____
    kTooShort,                                                                      // 1101____
    kTooShort | kOverlong3 | kSurrogate,                                            // 1110____
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,                             // 1111____
};
constexpr Table kByte1Low = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000
    kCarry | kOverlong2,                            // ____0001
    kCarry, kCarry,                                 // ____001_
    kCarry | kTooLarge,                             // ____0100
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // ____1101
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
};
constexpr Table kByte2High = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0_______
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,            // 1000____
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                             // 1001____
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                             // 101_____
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort,  // 11______
};
// clang-format on

// Each byte of `index` (0 to 15) looked up in `table`.
__attribute__((target("avx2"))) __m256i look_up(const Table& table, __m256i index) {
    const __m256i both_lanes =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
    return _mm256_shuffle_epi8(both_lanes, index);
}

__attribute__((target("avx2"))) __m256i high_nibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// `input` moved `N` bytes later, the bytes before it taken from `previous`.
template <int N>
__attribute__((target("avx2"))) __m256i earlier(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) __m256i pair_faults(__m256i input, __m256i previous1) {
    const __m256i byte1_high = look_up(kByte1High, high_nibbles(previous1));
    const __m256i byte1_low = look_up(kByte1Low, _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)));
    const __m256i byte2_high = look_up(kByte2High, high_nibbles(input));
    return _mm256_and_si256(_mm256_and_si256(byte1_high, byte1_low), byte2_high);
}

// Faults of the 32 bytes of `input`, given the 32 before them.
__attribute__((target("avx2"))) __m256i faults(__m256i input, __m256i previous) {
    const __m256i special = pair_faults(input, earlier<1>(input, previous));
    // Only a lead of three or four bytes stays at 0x80 or above here.
    const __m256i third = _mm256_subs_epu8(earlier<2>(input, previous), _mm256_set1_epi8(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(earlier<3>(input, previous), _mm256_set1_epi8(0xF0 - 0x80));
    const __m256i must_continue =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(must_continue, special);
}

// Whether the last bytes of `input` begin a character that needs more.
__attribute__((target("avx2"))) __m256i unfinished(__m256i input) {
    const __m256i limits = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF));
    return _mm256_subs_epu8(input, limits);
}

__attribute__((target("avx2"))) std::size_t blocks_avx2(const unsigned char* bytes, std::size_t size) {
    __m256i previous = _mm256_setzero_si256();
    __m256i previous_unfinished = _mm256_setzero_si256();
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
        __m256i fault;
        if (_mm256_movemask_epi8(_mm256_or_si256(low, high)) == 0) {
            // ASCII: only a character left unfinished before it can be wrong.
            fault = previous_unfinished;
            previous_unfinished = _mm256_setzero_si256();
        } else {
            fault = _mm256_or_si256(faults(low, previous), faults(high, low));
            previous_unfinished = unfinished(high);
        }
        if (!_mm256_testz_si256(fault, fault)) {
            break;
        }
        previous = high;
    }
    return at;
}

bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

std::size_t valid_utf8_blocks(const unsigned char* bytes, std::size_t size) {
    static const bool usable = has_avx2();
    if (!usable || size < 64) {
        return 0;
    }
    const std::size_t checked = blocks_avx2(bytes, size);
    if (checked == 0) {
        return 0;
    }
    // The last character may go on past the blocks: its lead byte, within
    // the last four bytes, is where the caller checks from.
    std::size_t lead = checked;
    for (std::size_t back = 1; back <= 4; ++back) {
        const unsigned char byte = bytes[checked - back];
        if ((byte & 0xC0) != 0x80) {
            lead = byte >= 0xC0 ? checked - back : checked;
            break;
        }
    }
    return lead;
}

#else

std::size_t valid_utf8_blocks(const unsigned char*, std::size_t) {
    return 0;
}

#endif

}  // namespace tavrin::detail

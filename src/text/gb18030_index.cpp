#include "text/gb18030_index.h"

#include <algorithm>
#include <iterator>

namespace tavrin::gb18030_index {

namespace {

// 81 35 F4 37 is U+E7C7: the range it lies in would make it U+1E3F, which
// has the two-byte code A8 BC.
constexpr std::uint32_t kE7c7Pointer = 7457;
constexpr std::uint32_t kLastBmpPointer = 39419;       // 84 31 A4 39
constexpr std::uint32_t kFirstSupplementary = 189000;  // 90 30 81 30 is U+10000
constexpr std::uint32_t kLastPointer = 1237575;        // E3 32 9A 35 is U+10FFFF

}  // namespace

char32_t ranges_code_point(std::uint32_t pointer) {
    if ((pointer > kLastBmpPointer && pointer < kFirstSupplementary) || pointer > kLastPointer) {
        return 0;
    }
    if (pointer == kE7c7Pointer) {
        return 0xE7C7;
    }
    // The last range that begins at or before the pointer.
    const auto after = std::upper_bound(kRangePointers.begin(), kRangePointers.end(), pointer);
    const auto range = static_cast<std::size_t>(std::distance(kRangePointers.begin(), after)) - 1;
    return kRangeCodePoints[range] + (pointer - kRangePointers[range]);
}

std::uint32_t ranges_pointer(char32_t code_point) {
    if (code_point == 0xE7C7) {
        return kE7c7Pointer;
    }
    const auto after = std::upper_bound(kRangeCodePoints.begin(), kRangeCodePoints.end(), code_point);
    const auto range = static_cast<std::size_t>(std::distance(kRangeCodePoints.begin(), after)) - 1;
    return kRangePointers[range] + (code_point - kRangeCodePoints[range]);
}

}  // namespace tavrin::gb18030_index

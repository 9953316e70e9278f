#include "text/gb18030_decoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "text/iconv_converter.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

constexpr std::size_t kTwoBytePointers = 126 * 190;           // leads 81-FE, trails 40-7E and 80-FE
constexpr std::size_t kFourByteBmpPointers = 39420;           // 81 30 81 30 up to 84 31 A4 39
constexpr std::uint32_t kSupplementaryFirstPointer = 189000;  // 90 30 81 30 is U+10000
constexpr std::uint32_t kLastPointer = 1237575;               // E3 32 9A 35 is U+10FFFF

// Where glibc's converter and browsers part, browsers keep the Encoding
// Standard's index; everything else is the same in both. 0 is no character.
struct Correction {
    std::uint32_t pointer;
    char16_t code_point;
};
// A3 A0 is the ideographic space, not U+E5E5; FE51, FE52, FE53, FE6C, FE76
// and FE91 are private-use code points, not CJK Extension B characters
// (those have four-byte codes of their own).
constexpr std::array<Correction, 7> kTwoByteCorrections{{
    {6555, 0x3000},
    {23767, 0xE816},
    {23768, 0xE817},
    {23769, 0xE818},
    {23794, 0xE831},
    {23804, 0xE83B},
    {23830, 0xE855},
}};
// 82 35 90 37 to 82 35 91 34 and 84 31 82 36 to 84 31 83 35, which glibc
// refuses, are the characters GB18030-2022 gave two-byte codes to.
constexpr std::array<Correction, 18> kFourByteCorrections{{
    {19057, 0x9FB4},
    {19058, 0x9FB5},
    {19059, 0x9FB6},
    {19060, 0x9FB7},
    {19061, 0x9FB8},
    {19062, 0x9FB9},
    {19063, 0x9FBA},
    {19064, 0x9FBB},
    {39076, 0xFE10},
    {39077, 0xFE11},
    {39078, 0xFE12},
    {39079, 0xFE13},
    {39080, 0xFE14},
    {39081, 0xFE15},
    {39082, 0xFE16},
    {39083, 0xFE17},
    {39084, 0xFE18},
    {39085, 0xFE19},
}};

// The code point of each two-byte code and of each four-byte code below
// U+10000, read once from the system's converter and corrected.
struct Tables {
    std::array<char16_t, kTwoBytePointers> two_byte{};
    std::array<char16_t, kFourByteBmpPointers> four_byte{};
};

// The one character that `bytes` decode to by the system's converter, or 0.
char32_t decode_one(IconvConverter& converter, const std::array<unsigned char, 4>& bytes, std::size_t size) {
    converter.reset();
    char in_bytes[4];
    std::memcpy(in_bytes, bytes.data(), size);
    char* in = in_bytes;
    std::size_t in_left = size;
    char out_bytes[8];
    char* out = out_bytes;
    std::size_t out_left = sizeof out_bytes;
    if (converter.convert(&in, &in_left, &out, &out_left) == IconvConverter::kFailed || in_left != 0 ||
        sizeof out_bytes - out_left != 4) {
        return 0;
    }
    const auto byte = [&out_bytes](int at) {
        return static_cast<char32_t>(static_cast<unsigned char>(out_bytes[at]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;  // UTF-32LE
}

std::unique_ptr<Tables> build_tables() {
    IconvConverter converter("UTF-32LE", "GB18030");
    if (!converter.is_open()) {
        throw std::runtime_error("iconv cannot read GB18030");
    }
    auto tables = std::make_unique<Tables>();
    for (std::uint32_t pointer = 0; pointer < kTwoBytePointers; ++pointer) {
        const std::uint32_t trail = pointer % 190;
        const std::array<unsigned char, 4> bytes{
            static_cast<unsigned char>(0x81 + pointer / 190),
            static_cast<unsigned char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
        const char32_t code_point = decode_one(converter, bytes, 2);
        tables->two_byte[pointer] = code_point <= 0xFFFF ? static_cast<char16_t>(code_point) : 0;
    }
    for (std::uint32_t pointer = 0; pointer < kFourByteBmpPointers; ++pointer) {
        std::uint32_t rest = pointer;
        std::array<unsigned char, 4> bytes{};
        bytes[3] = static_cast<unsigned char>(0x30 + rest % 10);
        rest /= 10;
        bytes[2] = static_cast<unsigned char>(0x81 + rest % 126);
        rest /= 126;
        bytes[1] = static_cast<unsigned char>(0x30 + rest % 10);
        bytes[0] = static_cast<unsigned char>(0x81 + rest / 10);
        const char32_t code_point = decode_one(converter, bytes, 4);
        tables->four_byte[pointer] = code_point <= 0xFFFF ? static_cast<char16_t>(code_point) : 0;
    }
    for (const Correction& correction : kTwoByteCorrections) {
        tables->two_byte[correction.pointer] = correction.code_point;
    }
    for (const Correction& correction : kFourByteCorrections) {
        tables->four_byte[correction.pointer] = correction.code_point;
    }
    return tables;
}

const Tables& tables() {
    static const std::unique_ptr<Tables> built = build_tables();
    return *built;
}

bool in_range(unsigned char byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// The code point of a four-byte pointer, or 0 for none.
char32_t four_byte_code_point(const Tables& table, std::uint32_t pointer) {
    if (pointer < kFourByteBmpPointers) {
        return table.four_byte[pointer];
    }
    if (pointer >= kSupplementaryFirstPointer && pointer <= kLastPointer) {
        return 0x10000 + (pointer - kSupplementaryFirstPointer);
    }
    return 0;
}

}  // namespace

Replaced append_gb18030_lossy(std::string_view data, std::string* out, bool cut_at_end) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    Replaced replaced;
    const auto emit = [out](char32_t code_point) {
        if (out != nullptr) {
            append_utf8(*out, code_point);
        }
    };
    // One U+FFFD for `count` bytes taken in.
    const auto fault = [&](std::size_t count) {
        emit(0xFFFD);
        ++replaced.sequences;
        replaced.bytes += count;
    };
    // The tables are made when the first character that needs them comes.
    const Tables* table = nullptr;
    const auto lookup = [&table]() -> const Tables& {
        if (table == nullptr) {
            table = &tables();
        }
        return *table;
    };
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            // A run of ASCII goes over whole.
            std::size_t end = at + 1;
            while (end < size && bytes[end] < 0x80) {
                ++end;
            }
            if (out != nullptr) {
                out->append(data.substr(at, end - at));
            }
            at = end;
            continue;
        }
        if (lead == 0x80) {
            emit(0x20AC);
            ++at;
            continue;
        }
        if (lead == 0xFF) {
            fault(1);
            ++at;
            continue;
        }
        // A lead byte: what follows it decides.
        const std::size_t left = size - at;
        if (left < 2) {
            if (!cut_at_end) {
                fault(1);
            }
            break;
        }
        const unsigned char second = bytes[at + 1];
        if (in_range(second, 0x30, 0x39)) {
            if (left < 3) {
                if (!cut_at_end) {
                    fault(2);
                }
                break;
            }
            const unsigned char third = bytes[at + 2];
            if (!in_range(third, 0x81, 0xFE)) {
                fault(1);  // the digit and what follows are read again
                ++at;
                continue;
            }
            if (left < 4) {
                if (!cut_at_end) {
                    fault(3);
                }
                break;
            }
            const unsigned char fourth = bytes[at + 3];
            if (!in_range(fourth, 0x30, 0x39)) {
                fault(1);
                ++at;
                continue;
            }
            const std::uint32_t pointer =
                (((lead - 0x81u) * 10 + (second - 0x30u)) * 126 + (third - 0x81u)) * 10 + (fourth - 0x30u);
            const char32_t code_point = four_byte_code_point(lookup(), pointer);
            if (code_point == 0) {
                fault(4);
            } else {
                emit(code_point);
            }
            at += 4;
            continue;
        }
        if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
            const std::uint32_t pointer = (lead - 0x81u) * 190 + (second - (second < 0x7F ? 0x40u : 0x41u));
            if (const char16_t code_point = lookup().two_byte[pointer]; code_point != 0) {
                emit(code_point);
                at += 2;
                continue;
            }
        }
        // No character: an ASCII byte after the lead is read again.
        if (second < 0x80) {
            fault(1);
            ++at;
        } else {
            fault(2);
            at += 2;
        }
    }
    return replaced;
}

}  // namespace tavrin

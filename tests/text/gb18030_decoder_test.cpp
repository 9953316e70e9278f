// The GB18030 decoder against the Encoding Standard: its two indexes (as
// published, in tests/text/data) for every code, its decoder's steps written
// out plainly for every way a sequence can break, and the cases that browsers
// and the system's converter read differently.

#include "text/gb18030_decoder.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::test {
namespace {

using namespace std::string_literals;

// pointer -> code point, from an index file.
std::map<std::uint32_t, char32_t> load_index(const std::string& name) {
    std::ifstream in(std::string(TAVRIN_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::map<std::uint32_t, char32_t> index;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::uint32_t pointer = 0;
        std::string code_point;
        fields >> pointer >> code_point;
        index[pointer] = static_cast<char32_t>(std::stoul(code_point, nullptr, 16));
    }
    return index;
}

const std::map<std::uint32_t, char32_t>& two_byte_index() {
    static const auto index = load_index("index-gb18030.txt");
    return index;
}

const std::map<std::uint32_t, char32_t>& ranges_index() {
    static const auto index = load_index("index-gb18030-ranges.txt");
    return index;
}

// The standard's "index gb18030 ranges code point"; 0 for null.
char32_t ranges_code_point(std::uint32_t pointer) {
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) {
        return 0;
    }
    if (pointer == 7457) {
        return 0xE7C7;
    }
    const auto& ranges = ranges_index();
    auto it = ranges.upper_bound(pointer);
    --it;
    return it->second + (pointer - it->first);
}

// The standard's gb18030 decoder, step by step, over the indexes; each error
// is U+FFFD.
std::u32string reference_decode(std::string_view input) {
    std::vector<unsigned char> queue(input.begin(), input.end());
    std::u32string out;
    unsigned first = 0, second = 0, third = 0;
    std::size_t at = 0;
    // Bytes put back are read again before the rest.
    std::vector<unsigned char> restored;
    const auto next = [&](unsigned& byte) {
        if (!restored.empty()) {
            byte = restored.front();
            restored.erase(restored.begin());
            return true;
        }
        if (at < queue.size()) {
            byte = queue[at++];
            return true;
        }
        return false;
    };
    for (;;) {
        unsigned byte = 0;
        if (!next(byte)) {
            if (first != 0 || second != 0 || third != 0) {
                out += U'\uFFFD';
            }
            return out;
        }
        if (third != 0) {
            if (byte < 0x30 || byte > 0x39) {
                restored.insert(restored.begin(),
                                {static_cast<unsigned char>(second), static_cast<unsigned char>(third),
                                 static_cast<unsigned char>(byte)});
                first = second = third = 0;
                out += U'\uFFFD';
                continue;
            }
            const char32_t code_point = ranges_code_point(
                (((first - 0x81) * 10 + second - 0x30) * 126 + third - 0x81) * 10 + byte - 0x30);
            first = second = third = 0;
            out += code_point == 0 ? U'\uFFFD' : code_point;
            continue;
        }
        if (second != 0) {
            if (byte >= 0x81 && byte <= 0xFE) {
                third = byte;
                continue;
            }
            restored.insert(restored.begin(),
                            {static_cast<unsigned char>(second), static_cast<unsigned char>(byte)});
            first = second = 0;
            out += U'\uFFFD';
            continue;
        }
        if (first != 0) {
            if (byte >= 0x30 && byte <= 0x39) {
                second = byte;
                continue;
            }
            const unsigned lead = first;
            first = 0;
            const unsigned offset = byte < 0x7F ? 0x40 : 0x41;
            char32_t code_point = 0;
            if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE)) {
                const auto found = two_byte_index().find((lead - 0x81) * 190 + (byte - offset));
                code_point = found == two_byte_index().end() ? 0 : found->second;
            }
            if (code_point != 0) {
                out += code_point;
                continue;
            }
            if (byte < 0x80) {
                restored.insert(restored.begin(), static_cast<unsigned char>(byte));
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

std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

std::string decoded(std::string_view bytes, bool cut_at_end = false) {
    std::string out;
    append_gb18030_lossy(bytes, &out, cut_at_end);
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string text;
    std::size_t replaced_bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Gb18030DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// Each case stands between two ASCII letters, which must come through: a
// sequence that breaks gives its bytes back to be read again as browsers do.
TEST_P(Gb18030DecodeTable, ReadsAsTheStandardDoes) {
    const DecodeCase& c = GetParam();
    std::string out;
    const Replaced replaced = append_gb18030_lossy("a" + c.bytes + "z", &out);
    EXPECT_EQ(out, utf8_of(U"a" + c.text + U"z"));
    EXPECT_EQ(replaced.bytes, c.replaced_bytes);
    EXPECT_EQ(out, utf8_of(reference_decode("a" + c.bytes + "z")));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Gb18030DecodeTable,
    ::testing::Values(DecodeCase{"euro_sign", "\x80", U"\u20AC", 0}, DecodeCase{"ff", "\xFF", U"\uFFFD", 1},
                      DecodeCase{"lead_then_ff", "\x81\xFF", U"\uFFFD", 2},
                      DecodeCase{"lead_then_quote", "\x81\"", U"\uFFFD\"", 1},
                      DecodeCase{"lead_digit_then_ascii", "\x81\x30\x22", U"\uFFFD0\"", 1},
                      DecodeCase{"four_byte_broken_at_its_end", "\x81\x30\x81\x22", U"\uFFFD0\uFFFD\"", 2},
                      DecodeCase{"after_the_last_bmp_pointer", "\x84\x31\xA5\x30", U"\uFFFD", 4},
                      DecodeCase{"ideographic_space", "\xA3\xA0", U"\u3000", 0},
                      DecodeCase{"vertical_comma", "\x84\x31\x82\x36", U"\uFE10", 0},
                      DecodeCase{"cjk_radical", "\x82\x35\x90\x37", U"\u9FB4", 0},
                      DecodeCase{"pointer_7457", "\x81\x35\xF4\x37", U"\uE7C7", 0},
                      DecodeCase{"m_with_acute", "\xA8\xBC", U"\u1E3F", 0},
                      DecodeCase{"private_use_fe51", "\xFE\x51", U"\uE816", 0},
                      DecodeCase{"extension_b", "\x95\x32\x90\x31", U"\U00020087", 0},
                      DecodeCase{"last_scalar_value", "\xE3\x32\x9A\x35", U"\U0010FFFF", 0},
                      DecodeCase{"past_the_last_scalar_value", "\xE3\x32\x9A\x36", U"\uFFFD", 4},
                      DecodeCase{"gbk_text", "\xD6\xD0\xCE\xC4", U"\u4E2D\u6587", 0},
                      DecodeCase{"zero_byte", "\0"s, U"\0"s, 0}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Gb18030Decoder, ACharacterCutAtTheEndIsOneReplacementOrLeftOut) {
    for (const std::string& tail : {"\x81"s, "\x81\x30"s, "\x81\x30\x81"s}) {
        std::string out;
        const Replaced replaced = append_gb18030_lossy("ab" + tail, &out);
        EXPECT_EQ(out, "ab\xEF\xBF\xBD") << ::testing::PrintToString(tail);
        EXPECT_EQ(replaced.bytes, tail.size());
        EXPECT_EQ(decoded("ab" + tail, true), "ab") << ::testing::PrintToString(tail);
    }
    // A sequence that broke before the end is a fault even when the data was cut.
    EXPECT_EQ(decoded("\xFF"
                      "ab",
                      true),
              "\xEF\xBF\xBD"
              "ab");
}

TEST(Gb18030Decoder, EveryTwoByteCodeIsTheIndexsCharacter) {
    ASSERT_EQ(two_byte_index().size(), 23940u);
    for (const auto& [pointer, code_point] : two_byte_index()) {
        const std::uint32_t trail = pointer % 190;
        const std::string bytes{static_cast<char>(0x81 + pointer / 190),
                                static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
        ASSERT_EQ(decoded(bytes), utf8_of(std::u32string(1, code_point))) << "pointer " << pointer;
    }
}

TEST(Gb18030Decoder, EveryFourByteCodeIsTheRangesCharacter) {
    ASSERT_EQ(ranges_index().size(), 207u);
    const auto bytes_of = [](std::uint32_t pointer) {
        std::string bytes(4, '\0');
        bytes[3] = static_cast<char>(0x30 + pointer % 10);
        pointer /= 10;
        bytes[2] = static_cast<char>(0x81 + pointer % 126);
        pointer /= 126;
        bytes[1] = static_cast<char>(0x30 + pointer % 10);
        bytes[0] = static_cast<char>(0x81 + pointer / 10);
        return bytes;
    };
    // Every code below U+10000, the gap after them, and every thousandth one
    // above, to the last code of all.
    std::vector<std::uint32_t> pointers;
    for (std::uint32_t pointer = 0; pointer <= 39420; ++pointer) {
        pointers.push_back(pointer);
    }
    for (std::uint32_t pointer = 39421; pointer <= 1237575 + 20; pointer += 997) {
        pointers.push_back(pointer);
    }
    for (const std::uint32_t pointer : {188999u, 189000u, 1237575u, 1237576u, 1237579u}) {
        pointers.push_back(pointer);
    }
    const std::uint32_t last_pointer = ((0xFE - 0x81) * 10 + 9) * 126 * 10 + 125 * 10 + 9;
    pointers.push_back(last_pointer);
    for (const std::uint32_t pointer : pointers) {
        const char32_t code_point = ranges_code_point(pointer);
        const std::string expected =
            code_point == 0 ? "\xEF\xBF\xBD" : utf8_of(std::u32string(1, code_point));
        ASSERT_EQ(decoded(bytes_of(pointer)), expected) << "pointer " << pointer;
    }
}

// Bytes chosen to break sequences in every place, read by both the program's
// decoder and the standard's steps written out above.
TEST(Gb18030Decoder, MatchesTheStandardsStepsOnRandomBytes) {
    const std::vector<unsigned char> interesting{0x00, 0x22, 0x30, 0x35, 0x39, 0x3F, 0x40, 0x41, 0x7E, 0x7F,
                                                 0x80, 0x81, 0x82, 0x84, 0x8F, 0x90, 0x95, 0xA0, 0xA3, 0xA8,
                                                 0xD6, 0xE3, 0xFD, 0xFE, 0xFF, 0x31, 0x32, 0xBC, 0x51, 0x9A};
    std::mt19937 random(18030);
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) {
            bytes += static_cast<char>(interesting[pick(random)]);
        }
        ASSERT_EQ(decoded(bytes), utf8_of(reference_decode(bytes))) << ::testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace tavrin::test

// The decoder of a page that arrives in pieces against one reading of the
// whole data (append_utf8_lossy, append_gb18030_lossy): the same text and
// the same count of what could not be read, however the data is cut, and
// after each piece exactly what a transfer broken off there would give.

#include "text/piece_decoder.h"
#include "support/escaped_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/gb18030_decoder.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

using namespace std::string_literals;

std::string shown_cuts(const std::vector<std::size_t>& sizes) {
    std::string out;
    for (const std::size_t size : sizes) {
        out += (out.empty() ? "" : " ") + std::to_string(size);
    }
    return "pieces of " + (out.empty() ? "nothing" : out);
}

const char* name_of(PieceEncoding encoding) {
    return encoding == PieceEncoding::gb18030 ? "GB18030" : "UTF-8";
}

struct Decoded {
    std::string text;
    Replaced replaced;
};

// One reading of the whole data.
Decoded whole_reading(std::string_view data, PieceEncoding encoding, bool cut_at_end) {
    Decoded decoded;
    decoded.replaced = encoding == PieceEncoding::gb18030
                           ? append_gb18030_lossy(data, &decoded.text, cut_at_end)
                           : append_utf8_lossy(data, &decoded.text, cut_at_end);
    return decoded;
}

// Feeds `data` cut into pieces of `sizes` (their sum is its size) and checks,
// after each piece, that the text so far is what the data so far gives when
// the transfer broke off there (a character begun at the end waits, nothing
// else does), and that `replaced` tells the end before `finish` does; then
// that the whole is read as one reading of it reads it.
void expect_pieces_read_as_the_whole(std::string_view data, const std::vector<std::size_t>& sizes,
                                     PieceEncoding encoding, bool cut_at_end, const std::string& context) {
    const std::string where = context + "\n  " + name_of(encoding) + ", cut_at_end " +
                              (cut_at_end ? "true" : "false") + ", data \"" +
                              escaped(data, std::string::npos) + "\", " + shown_cuts(sizes);
    PieceDecoder decoder(encoding);
    PieceDecoder counter(encoding);  // the same pieces, only counted
    std::string text = "kept";       // appended to, never replaced
    std::size_t fed = 0;
    for (const std::size_t size : sizes) {
        const std::string_view piece = data.substr(fed, size);
        decoder.feed(piece, &text);
        counter.feed(piece, nullptr);
        fed += size;
        const Decoded so_far = whole_reading(data.substr(0, fed), encoding, true);
        ASSERT_EQ(escaped(text, std::string::npos), escaped("kept" + so_far.text, std::string::npos))
            << "after " << fed << " bytes" << where;
    }
    ASSERT_EQ(fed, data.size()) << where;
    const Decoded whole = whole_reading(data, encoding, cut_at_end);
    const Replaced before = decoder.replaced(cut_at_end);
    const Replaced counted_before = counter.replaced(cut_at_end);
    const Replaced finished = decoder.finish(cut_at_end, &text);
    const Replaced counted = counter.finish(cut_at_end, nullptr);
    EXPECT_EQ(escaped(text, std::string::npos), escaped("kept" + whole.text, std::string::npos)) << where;
    EXPECT_EQ(finished.sequences, whole.replaced.sequences) << where;
    EXPECT_EQ(finished.bytes, whole.replaced.bytes) << where;
    EXPECT_EQ(before.sequences, whole.replaced.sequences) << "replaced() before finish" << where;
    EXPECT_EQ(before.bytes, whole.replaced.bytes) << "replaced() before finish" << where;
    EXPECT_EQ(counted_before.sequences, whole.replaced.sequences) << "counting alone, before finish" << where;
    EXPECT_EQ(counted.sequences, whole.replaced.sequences) << "counting alone" << where;
    EXPECT_EQ(counted.bytes, whole.replaced.bytes) << "counting alone" << where;
}

void expect_read_as_the_whole_both_ways(std::string_view data, const std::vector<std::size_t>& sizes,
                                        const std::string& context) {
    for (const PieceEncoding encoding : {PieceEncoding::utf8, PieceEncoding::gb18030}) {
        for (const bool cut_at_end : {false, true}) {
            expect_pieces_read_as_the_whole(data, sizes, encoding, cut_at_end, context);
        }
    }
}

// Every way to cut `data` in two, and one byte at a time.
void expect_every_simple_cut_reads_as_the_whole(std::string_view data, const std::string& context) {
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        expect_read_as_the_whole_both_ways(data, {cut, data.size() - cut}, context);
    }
    expect_read_as_the_whole_both_ways(data, std::vector<std::size_t>(data.size(), 1), context);
}

struct EdgeCase {
    const char* name;
    std::string data;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceDecoderEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PieceDecoderEdges, EveryCutReadsAsTheWhole) {
    const EdgeCase& c = GetParam();
    expect_every_simple_cut_reads_as_the_whole(c.data, c.name);
    // And every way to cut it at all, while there are few.
    if (c.data.size() <= 10) {
        for (unsigned mask = 0; mask < (1u << (c.data.size() > 0 ? c.data.size() - 1 : 0)); ++mask) {
            std::vector<std::size_t> sizes;
            std::size_t size = 1;
            for (std::size_t at = 1; at < c.data.size(); ++at) {
                if ((mask >> (at - 1) & 1u) != 0) {
                    sizes.push_back(size);
                    size = 0;
                }
                ++size;
            }
            if (!c.data.empty()) {
                sizes.push_back(size);
            }
            expect_read_as_the_whole_both_ways(c.data, sizes, c.name);
            if (HasFailure()) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PieceDecoderEdges,
    ::testing::Values(
        EdgeCase{"empty", ""}, EdgeCase{"ascii", "<a href=\"/lesson/1\">"},
        // GB18030.
        EdgeCase{"gb18030_four_byte", "a\x81\x30\x81\x30z"},
        EdgeCase{"gb18030_four_byte_at_the_end", "a\x95\x32\x90\x31"},
        EdgeCase{"gb18030_four_byte_beyond_the_last_scalar", "\xE3\x32\x9A\x36<"},
        EdgeCase{"gb18030_pairs",
                 "\xB5\xDA"
                 "1\xBF\xCE\xD6\xD0\xCE\xC4"},
        EdgeCase{"gb18030_pair_with_an_ascii_trail", "\x81\x40\x81\x5B\x81\x7E"},
        EdgeCase{"gb18030_lead_then_quote", "\x81\"\x81<"},
        EdgeCase{"gb18030_lead_digit_then_ascii", "\x81\x30\"x"},
        EdgeCase{"gb18030_third_then_ascii", "\x81\x30\x81\"z"},
        EdgeCase{"gb18030_lead_then_ff", "\x81\xFF\x81"},
        EdgeCase{"gb18030_lead_digit_ff", "\x81\x30\xFF\x30"},
        EdgeCase{"gb18030_euro_and_ff", "\x80\xFF\x80"},
        EdgeCase{"gb18030_lead_zero", "\x81"s + '\0' + "\x81\x30"s + '\0'},
        EdgeCase{"fe_run_odd", std::string(7, '\xFE')}, EdgeCase{"fe_run_even", std::string(8, '\xFE')},
        EdgeCase{"fe_run_odd_then_digit", std::string(5, '\xFE') + "0"},
        EdgeCase{"lead_digit_lead_digit_chain", "\x81\x30\x81\x30\x81\x30\x81"},
        EdgeCase{"digits_and_leads", "\x81\x39\x81\x39\xFE\x39\xFE\x30\x81"},
        EdgeCase{"lead_followed_by_ascii", "\xD6z\xE4<\xF0\""},
        // UTF-8.
        EdgeCase{"utf8_e0_80", "a\xE0\x80"}, EdgeCase{"utf8_e0_80_inside", "\xE0\x80z"},
        EdgeCase{"utf8_f0_90_80_at_the_end", "a\xF0\x90\x80"},
        EdgeCase{"utf8_f0_80_at_the_end", "a\xF0\x80\x80"}, EdgeCase{"utf8_f4_90_at_the_end", "\xF4\x90\x80"},
        EdgeCase{"utf8_ed_a0_surrogate", "\xED\xA0\x80z"}, EdgeCase{"utf8_ed_9f_at_the_end", "z\xED\x9F"},
        EdgeCase{"utf8_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        EdgeCase{"utf8_three_byte_chars", "\xE4\xB8\xAD\xE6\x96\x87"},
        EdgeCase{"utf8_lone_continuations", "\x80\xBF\x80\xBF"},
        EdgeCase{"utf8_lead_then_lead", "\xE4\xE4\xB8\xAD\xC2"},
        EdgeCase{"utf8_c0_c1_f5_ff", "\xC0\x80\xC1\xBF\xF5\x80\xFF"},
        EdgeCase{"utf8_lead_followed_by_ascii", "\xC2<\xE4\xB8\"\xF0\x90\x80z"},
        EdgeCase{"utf8_zero_inside", "\xE4"s + '\0' + "\xB8\xAD"s}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Byte alphabets that make sequences begin, finish and break everywhere.
struct Alphabet {
    const char* name;
    std::vector<unsigned char> bytes;
};

std::vector<Alphabet> alphabets() {
    return {
        {"ascii_digits_and_markup", {'<', '"', '>', 'a', 'z', '0', '5', '9', '/', ' ', '\n', 0x00, 0x7F}},
        {"utf8",
         {'a', '<', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF4,
          0xF5, 0xFF}},
        {"utf8_lead_and_continuation", {0x80, 0x90, 0xA0, 0xBF, 0xC2, 0xE0, 0xE4, 0xED, 0xF0, 0xF4}},
        {"gb18030", {0x81, 0x82, 0x84, 0x95, 0xA1, 0xB5, 0xD6, 0xE3, 0xFE, 0x30, 0x31,
                     0x35, 0x39, 0x80, 0xFF, 0x40, 0x7E, 0x7F, 0x00, '<',  '"'}},
        {"gb18030_leads_and_digits", {0x81, 0xFE, 0x84, 0x30, 0x39, 0x31}},
        {"everything", {0x00, 0x22, 0x30, 0x39, 0x3C, 0x40, 0x61, 0x7E, 0x7F, 0x80, 0x81, 0x8F, 0x90,
                        0x9F, 0xA0, 0xA1, 0xBF, 0xC2, 0xD6, 0xE0, 0xE4, 0xED, 0xF0, 0xF4, 0xFE, 0xFF}},
    };
}

// Pieces from one byte up to the whole, as a transfer may cut them.
std::vector<std::size_t> random_pieces(std::mt19937& random, std::size_t total) {
    std::vector<std::size_t> sizes;
    const int style = std::uniform_int_distribution<int>(0, 3)(random);
    std::size_t left = total;
    while (left > 0) {
        std::size_t most = left;
        if (style == 0) {
            most = 1;
        } else if (style == 1) {
            most = std::min<std::size_t>(left, 4);
        }
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, most)(random);
        sizes.push_back(size);
        left -= size;
    }
    // Empty pieces change nothing.
    if (!sizes.empty() && style == 3) {
        sizes.insert(sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), 0);
    }
    return sizes;
}

TEST(PieceDecoder, RandomBytesInRandomPiecesReadAsTheWhole) {
    constexpr unsigned kSeed = 20240917;
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> length(0, 24);
    for (const Alphabet& alphabet : alphabets()) {
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.bytes.size() - 1);
        for (int round = 0; round < 1500; ++round) {
            std::string data;
            for (int n = length(random); n > 0; --n) {
                data += static_cast<char>(alphabet.bytes[pick(random)]);
            }
            const std::vector<std::size_t> sizes = random_pieces(random, data.size());
            expect_read_as_the_whole_both_ways(data, sizes,
                                               "seed " + std::to_string(kSeed) + ", alphabet " +
                                                   alphabet.name + ", round " + std::to_string(round));
            if (HasFailure()) {
                return;
            }
        }
    }
}

// Long text of whole characters and stray bytes, cut in pieces of a few
// hundred bytes: the pieces' ends fall inside characters of every length.
TEST(PieceDecoder, LongTextInPiecesReadsAsTheWhole) {
    const std::vector<std::string> parts{"\xB5\xDA",
                                         "\xBF\xCE",
                                         "\x81\x30\x81\x30",
                                         "\x95\x32\x90\x31",
                                         "\xE4\xB8\xAD",
                                         "\xF0\x9F\x98\x80",
                                         "\xC2\xA9",
                                         "\x80",
                                         "\xFF",
                                         "\x81",
                                         "0",
                                         "<span>",
                                         "\"",
                                         "\0"s};
    std::mt19937 random(54936);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    for (int round = 0; round < 12; ++round) {
        std::string data;
        while (data.size() < 5000) {
            data += parts[pick(random)];
        }
        std::vector<std::size_t> sizes;
        std::uniform_int_distribution<std::size_t> size(1, 700);
        for (std::size_t left = data.size(); left > 0;) {
            sizes.push_back(std::min(left, size(random)));
            left -= sizes.back();
        }
        for (const PieceEncoding encoding : {PieceEncoding::utf8, PieceEncoding::gb18030}) {
            for (const bool cut_at_end : {false, true}) {
                const Decoded whole = whole_reading(data, encoding, cut_at_end);
                PieceDecoder decoder(encoding);
                std::string text;
                std::size_t fed = 0;
                for (const std::size_t piece : sizes) {
                    decoder.feed(std::string_view(data).substr(fed, piece), &text);
                    fed += piece;
                }
                const Replaced replaced = decoder.finish(cut_at_end, &text);
                ASSERT_TRUE(text == whole.text) << name_of(encoding) << " round " << round;
                EXPECT_EQ(replaced.sequences, whole.replaced.sequences)
                    << name_of(encoding) << " round " << round;
                EXPECT_EQ(replaced.bytes, whole.replaced.bytes) << name_of(encoding) << " round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::test

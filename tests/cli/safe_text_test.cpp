// Page text made harmless for a terminal, and for whoever reads a line.

#include "text/safe_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/shown_text.h"

namespace tavrin::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

struct SafeCase {
    const char* name;
    std::string utf8;
    std::string safe;            // safe_text
    std::string keeping_layout;  // safe_text_keeping_layout
};

void PrintTo(const SafeCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalSafe : public ::testing::TestWithParam<SafeCase> {};

TEST_P(TerminalSafe, ReplacesEveryControlCharacter) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(safe_text(c.utf8), c.safe);
    EXPECT_EQ(safe_text_keeping_layout(c.utf8), c.keeping_layout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSafe,
    ::testing::Values(SafeCase{"plain", "第1课 Intro", "第1课 Intro", "第1课 Intro"},
                      SafeCase{"escape_sequence", "a\x1B[2Jb", "a" + kFffd + "[2Jb", "a" + kFffd + "[2Jb"},
                      SafeCase{"bell_and_window_title", "\x1B]0;owned\x07", kFffd + "]0;owned" + kFffd,
                               kFffd + "]0;owned" + kFffd},
                      SafeCase{"zero_and_delete", std::string("a\0b\x7F", 4), "a" + kFffd + "b" + kFffd,
                               "a" + kFffd + "b" + kFffd},
                      SafeCase{"carriage_return", "50%\r100%", "50%" + kFffd + "100%",
                               "50%" + kFffd + "100%"},
                      SafeCase{"tab_and_line_feed", "a\tb\n", "a" + kFffd + "b" + kFffd, "a\tb\n"},
                      // U+0080, U+009B (a one-byte CSI) and U+009F; U+00A0 and U+00A2 stay.
                      SafeCase{"c1_controls",
                               "\xC2\x80\xC2\x9B"
                               "2J\xC2\x9F\xC2\xA0\xC2\xA2",
                               kFffd + kFffd + "2J" + kFffd + "\xC2\xA0\xC2\xA2",
                               kFffd + kFffd + "2J" + kFffd + "\xC2\xA0\xC2\xA2"},
                      SafeCase{"bytes_that_are_not_utf8",
                               "a\x9B"
                               "2J\xFF",
                               "a" + kFffd + "2J" + kFffd, "a" + kFffd + "2J" + kFffd},
                      // The invisible characters that reorder a line, and the
                      // line and paragraph separators.
                      SafeCase{"right_to_left_override", "abc\u202Etxt.exe", "abc" + kFffd + "txt.exe",
                               "abc" + kFffd + "txt.exe"},
                      SafeCase{"every_reordering_character",
                               "\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
                               repeated(kFffd, 12), repeated(kFffd, 12)},
                      SafeCase{"separators", "a\u2028b\u2029c", "a" + kFffd + "b" + kFffd + "c",
                               "a" + kFffd + "b" + kFffd + "c"},
                      // Their neighbours are ordinary characters: U+200D joins
                      // emoji, U+2027, U+202F, U+2065, U+206A, U+061B, U+060C.
                      SafeCase{"neighbours_stay", "\u200D\u2027\u202F\u2065\u206A\u061B\u060C\u2030",
                               "\u200D\u2027\u202F\u2065\u206A\u061B\u060C\u2030",
                               "\u200D\u2027\u202F\u2065\u206A\u061B\u060C\u2030"},
                      // A cut character is no control: each of its bytes is replaced.
                      SafeCase{"cut_before_its_end", "a\xE2\x80", "a" + kFffd + kFffd, "a" + kFffd + kFffd},
                      SafeCase{"empty", "", "", ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The two roads out of the command line: laid-out text keeps the tabs and
// line feeds of its layout, a JSON record escapes what it must not hold.
TEST(ShownText, KeepsTheLayoutAndReplacesThePagesControlCharacters) {
    EXPECT_EQ(shown_text("第1课\t\x1B[2J\u009B标题\n"), "第1课\t" + kFffd + "[2J" + kFffd + "标题\n");
}

// A cell of megabytes goes out in pieces: every piece ends between two
// characters, so the bytes are those of the whole cell made safe at once,
// whatever stands where a piece ends (a character of three bytes, a C1
// control of two, a stray or cut-off byte).
TEST(Utf8LineWriter, WritesALongCellAsItWouldWriteItWhole) {
    const std::vector<std::string> parts = {"课", "a", "\u0085", "\x1B", "\xE4\xB8", "\x80", "程序"};
    std::string cell;
    for (std::size_t i = 0; cell.size() < 1'000'000; ++i) {
        cell += parts[(i * 7 + i / 3) % parts.size()];
        if (i % 100'000 == 99'999) {
            cell += i % 200'000 == 99'999 ? "\r\n" : "\t";  // long runs between them
        }
    }
    std::string laid_out;  // as a cell: each line break and tab one space
    for (std::size_t at = 0; at < cell.size(); ++at) {
        if (cell.compare(at, 2, "\r\n") == 0) {
            laid_out += ' ';
            ++at;
        } else {
            laid_out += (cell[at] == '\r' || cell[at] == '\n' || cell[at] == '\t') ? ' ' : cell[at];
        }
    }

    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    {
        Utf8LineWriter out(stream);
        out.append("1\t");
        out.append_cell(cell);
        out.end_line();
    }
    std::fclose(stream);
    const std::string written(buffer, size);
    std::free(buffer);

    EXPECT_TRUE(written == shown_text("1\t" + laid_out + "\n"));
}

TEST(JsonLine, EscapesEveryControlCharacter) {
    const nlohmann::ordered_json record = {{"title", "a\x1B\x07\x7F\u009B\u0080b\u00A0"}};
    EXPECT_EQ(json_line(record), "{\"title\":\"a\\u001b\\u0007\\u007f\\u009b\\u0080b\u00A0\"}");
    EXPECT_EQ(nlohmann::json::parse(json_line(record))["title"], "a\x1B\x07\x7F\u009B\u0080b\u00A0");
}

TEST(JsonLine, EscapesTheCharactersThatReorderOrBreakALine) {
    const std::string title = "a\u202Eb\u2066c\u2069d\u200Ee\u200Ff\u061Cg\u2028h\u2029i\u202Aj\u202Fk";
    const nlohmann::ordered_json record = {{"title", title}};
    EXPECT_EQ(
        json_line(record),
        "{\"title\":\"a\\u202eb\\u2066c\\u2069d\\u200ee\\u200ff\\u061cg\\u2028h\\u2029i\\u202aj\u202Fk\"}");
    EXPECT_EQ(nlohmann::json::parse(json_line(record))["title"], title);
}

}  // namespace
}  // namespace tavrin::test

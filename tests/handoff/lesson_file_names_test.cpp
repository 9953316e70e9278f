// The names that downloaded lessons get.

#include "handoff/lesson_file_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tavrin::test {
namespace {

using ::testing::ElementsAre;

// Tests the file names that downloaded lessons get: a zero-padded position, the lesson's number
// and title cleaned, and an extension taken from the address, all within kMaxFileNameBytes. The
// LessonFileName cases all run through LessonFileNames(12).name at position 3. Other tests check
// address_extension against the kResourceTypes list, address_file_stem for addresses without a
// lesson, the extension-free stem used for playlist titles, and how UniqueFileNames.take adds a "
// (n)" count to repeated names. Each UniqueFileNames keeps the names it has handed out, so every
// test or case that needs a clean slate builds a new one.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// Cases append a path to this base; the last path segment is what the extension is read from.
const std::string kPrefix = "http://res.tavrin.com/resources/";

// One named case: number and title as the page gave them, the address that decides the extension,
// and the expected name.
struct NameCase {
    const char* name;
    std::string number;
    std::string title;
    std::string address;
    std::string file_name;  // of the third lesson of twelve
};

// Found by gtest through argument-dependent lookup, so a failing case prints only its name and not
// its megabyte-long strings.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class LessonFileName : public ::testing::TestWithParam<NameCase> {};

// Each case checks both the exact name and the byte bound, so a name that differs can still be
// seen to stay within the limit.
TEST_P(LessonFileName, IsSafeOnEveryCommonFileSystem) {
    // Twelve lessons give two-digit positions, so position 3 is written "03".
    LessonFileNames names(12);
    const std::string name = names.name(3, GetParam().number, GetParam().title, GetParam().address);
    EXPECT_EQ(name, GetParam().file_name);
    // The prefix "03 第3课 " is 11 bytes and ".mp4" 4, so a title has 185 bytes: 185 "x" fit
    // exactly, while 汉 gives 61 whole characters (183 bytes) and the 2 bytes left are dropped.
    EXPECT_LE(name.size(), kMaxFileNameBytes);
}

// "第3课 " is 8 bytes and "03 " 3, so a title after them starts at byte 11;
// each 汉 is 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LessonFileName,
    ::testing::Values(
        NameCase{"PositionNumberTitleAndExtension", "第3课", "变量与类型", kPrefix + "c/3.mp4",
                 "03 第3课 变量与类型.mp4"},
        NameCase{"ForbiddenCharactersBecomeUnderscores", "第3课", "a/b\\c:d*e?f\"g<h>i|j", kPrefix + "3.mp4",
                 "03 第3课 a_b_c_d_e_f_g_h_i_j.mp4"},
        NameCase{"MarkupAsThePageWroteIt", "第3课", "<b>总结</b>", kPrefix + "3.mp4",
                 "03 第3课 _b_总结__b_.mp4"},
        NameCase{"LineBreaksTabsAndControlCharactersBecomeOneSpace", "第3课",
                 "导数\r\n的应用\t\t习题\x01\x7f\xc2\x85x", kPrefix + "3.mp4",
                 "03 第3课 导数 的应用 习题 x.mp4"},
        NameCase{"NulBecomesASpace", "第3课", std::string("a\0b", 3), kPrefix + "3.mp4", "03 第3课 a b.mp4"},
        NameCase{"EndsOfNumberAndTitleTrimmed", " \r\n第3课 ", "  变量  与类型\n", kPrefix + "3.mp4",
                 "03 第3课 变量 与类型.mp4"},
        NameCase{"NoTrailingDotsOrSpacesBeforeBin", "第3课", "总结. . ..", kPrefix + "stream",
                 "03 第3课 总结.bin"},
        NameCase{"NoTrailingDotBeforeTheExtension", "第3课", "第三章.", kPrefix + "3.mp4",
                 "03 第3课 第三章.mp4"},
        NameCase{"EmptyNumber", "", "变量与类型", kPrefix + "3.mp4", "03 变量与类型.mp4"},
        NameCase{"EmptyTitle", "第3课", "", kPrefix + "3.mp4", "03 第3课.mp4"},
        NameCase{"NumberAndTitleOfOnlyBlanks", " ", "\r\n\t", kPrefix + "3.mp4", "03.mp4"},
        NameCase{"FullWidthCharactersStay", "第3课", "问答：为什么？", kPrefix + "3.mp4",
                 "03 第3课 问答：为什么？.mp4"},
        // Invisible characters that reorder or break a line become spaces too:
        // the name reads as it is written.
        NameCase{"RightToLeftOverrideBecomesASpace", "第3课", "abc\u202Etxt.exe", kPrefix + "3.mp4",
                 "03 第3课 abc txt.exe.mp4"},
        NameCase{"EveryReorderingMarkBecomesASpace", "第3课",
                 "a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u2066i\u2067j\u2068k\u2069l",
                 kPrefix + "3.mp4", "03 第3课 a b c d e f g h i j k l.mp4"},
        NameCase{"LineAndParagraphSeparatorsBecomeSpaces", "第3\u2028课", "上\u2029下", kPrefix + "3.mp4",
                 "03 第3 课 上 下.mp4"},
        NameCase{"NeighboursOfTheMarksStay", "第3课", "\u2010\u2027\u202F\u2065\u206A\u061B\u00A0",
                 kPrefix + "3.mp4", "03 第3课 \u2010\u2027\u202F\u2065\u206A\u061B\u00A0.mp4"},
        // The extension
        NameCase{"NoExtension", "第3课", "t", kPrefix + "stream", "03 第3课 t.bin"},
        NameCase{"QueryStringIsNotPartOfThePath", "第3课", "t", kPrefix + "3.mp4?sign=a.b&t=1.5",
                 "03 第3课 t.mp4"},
        NameCase{"QueryStringWithoutExtension", "第3课", "t", kPrefix + "play?file=3.mp4", "03 第3课 t.bin"},
        NameCase{"FragmentIsNotPartOfThePath", "第3课", "t", kPrefix + "3.flv#t=10.5", "03 第3课 t.flv"},
        NameCase{"ADotInAFolderIsNoExtension", "第3课", "t", kPrefix + "v1.2/stream", "03 第3课 t.bin"},
        NameCase{"LastExtensionOfSeveral", "第3课", "t", kPrefix + "notes.tar.gz", "03 第3课 t.gz"},
        NameCase{"ExtensionCaseKept", "第3课", "t", kPrefix + "3.MP4", "03 第3课 t.MP4"},
        NameCase{"NoFileInThePath", "第3课", "t", kPrefix, "03 第3课 t.bin"},
        NameCase{"DotsInTheHostAreNoExtension", "第3课", "t", "http://res.tavrin.com", "03 第3课 t.bin"},
        NameCase{"ExtensionWithOtherCharacters", "第3课", "t", kPrefix + "3.mp4%20x", "03 第3课 t.bin"},
        NameCase{"ExtensionOfForbiddenCharacters", "第3课", "t", kPrefix + "3.m:p", "03 第3课 t.bin"},
        NameCase{"UnknownExtension", "第3课", "t", kPrefix + "3.abcdefghijk", "03 第3课 t.bin"},
        NameCase{"EndingInADot", "第3课", "t", kPrefix + "3.", "03 第3课 t.bin"},
        NameCase{"EndingInDotSegments", "第3课", "t", kPrefix + "3.mp4/..", "03 第3课 t.bin"},
        // Only a resource's type: a page never picks what runs or configures.
        NameCase{"ScriptAfterDotSegments", "第3课", "t", kPrefix + "x.mp4/../../evil.sh", "03 第3课 t.bin"},
        NameCase{"ScriptBehindAnEncodedSlash", "第3课", "t", kPrefix + "x.mp4%2F..%2Fevil.sh",
                 "03 第3课 t.bin"},
        NameCase{"AllowedTypeBehindAnEncodedSlash", "第3课", "t", kPrefix + "evil.sh%2F.pdf",
                 "03 第3课 t.pdf"},
        NameCase{"ExtensionInCapitalsMatches", "第3课", "t", kPrefix + "notes.PdF", "03 第3课 t.PdF"},
        // The length: a stem cut at byte 196 (200 less ".mp4") or 200 falls
        // inside a 汉, which goes whole.
        NameCase{"CutInsideAChineseCharacter", "第3课", repeated("汉", 100), kPrefix + "3.mp4",
                 "03 第3课 " + repeated("汉", 61) + ".mp4"},
        NameCase{"CutInsideAChineseCharacterBeforeBin", "第3课", "a" + repeated("汉", 100), kPrefix + "3",
                 "03 第3课 a" + repeated("汉", 61) + ".bin"},
        NameCase{"CutInsideAFourByteCharacter", "第3课", "ab" + repeated("😀", 60), kPrefix + "3.mp4",
                 "03 第3课 ab" + repeated("😀", 45) + ".mp4"},
        NameCase{"CutAfterASpaceDropsTheSpace", "第3课", repeated("x", 184) + " 汉汉", kPrefix + "3.mp4",
                 "03 第3课 " + repeated("x", 184) + ".mp4"},
        NameCase{"ExactlyTwoHundredBytesStays", "第3课", repeated("x", 185), kPrefix + "3.mp4",
                 "03 第3课 " + repeated("x", 185) + ".mp4"},
        // Titles of megabytes: what a name shows of them is what a short one
        // would show.
        NameCase{"AMegabyteOfBlanksBeforeAWord", "第3课", std::string(1'000'000, ' ') + "\r\n\tx",
                 kPrefix + "3.mp4", "03 第3课 x.mp4"},
        NameCase{"AMegabyteTitleIsCut", "第3课", repeated("汉", 400'000), kPrefix + "3.mp4",
                 "03 第3课 " + repeated("汉", 61) + ".mp4"},
        NameCase{"AMegabyteNumber", repeated("9", 1'000'000), "t", kPrefix + "3.mp4",
                 "03 " + repeated("9", 193) + ".mp4"},
        NameCase{"ASpaceRightAfterTheCut", "第3课", repeated("x", 200) + " y", kPrefix + "3.mp4",
                 "03 第3课 " + repeated("x", 185) + ".mp4"}),
    [](const ::testing::TestParamInfo<NameCase>& case_info) { return std::string(case_info.param.name); });

// Each listed extension comes back with its dot, and the trailing "?x=1.exe" checks that a query
// string never supplies one.
TEST(AddressExtension, KeepsTheListedResourceTypesAndNoOther) {
    for (const ResourceTypes& types : kResourceTypes) {
        // The extensions of a type are read as words split on whitespace; kind labels a failure
        // with the group it came from.
        std::istringstream listed{std::string(types.extensions)};
        for (std::string extension; listed >> extension;) {
            EXPECT_EQ(address_extension(kPrefix + "a/b." + extension + "?x=1.exe"), "." + extension)
                << types.kind;
        }
    }
    // What opens as a program, a script, a shortcut, a setting or a page.
    for (const std::string extension :
         {"exe",      "com",      "bat",  "cmd",  "ps1",   "vbs",  "js",  "jse", "wsf",  "hta",  "msi",
          "scr",      "pif",      "cpl",  "lnk",  "url",   "reg",  "inf", "sh",  "bash", "run",  "bin",
          "desktop",  "AppImage", "deb",  "rpm",  "jar",   "apk",  "py",  "pl",  "html", "htm",  "svg",
          "xhtml",    "mht",      "chm",  "docm", "xlsm",  "pptm", "iso", "img", "m3u",  "m3u8", "torrent",
          "metalink", "meta4",    "conf", "ini",  "plist", "so",   "dll"}) {
        // Every one of these falls back to ".bin", so an address can only choose a type that the
        // list names.
        EXPECT_EQ(address_extension(kPrefix + "a." + extension), ".bin") << extension;
    }
}

// An address whose lesson is not known is named after itself.
TEST(AddressFileStem, IsTheLastSegmentCleanedAsATitleIs) {
    // The name expected from take, which joins the stem to the address's extension.
    struct Case {
        std::string address;
        std::string name;  // the stem and the address's extension
    };
    const std::vector<Case> cases = {
        {kPrefix + "c/lesson-3.mp4", "lesson-3.mp4"},
        {kPrefix + "c/Lesson.MP4?token=1#t=5", "Lesson.MP4"},
        // Escapes that give UTF-8 are decoded; others stay as they are.
        {kPrefix + "%E7%AC%AC1%E8%AF%BE.mp4", "第1课.mp4"},
        {kPrefix + "%FF%FE.mp4", "%FF%FE.mp4"},
        // A decoded slash, a control character or a bidi override is cleaned.
        {kPrefix + "a%2Fb%0Ac%E2%80%AEd.mp4", "a_b c d.mp4"},
        // An extension off the list stays in the stem, and .bin follows.
        {kPrefix + "play.php?id=3", "play.php.bin"},
        {kPrefix + "c/3/", "3.bin"},
        {"http://res.tavrin.com", "res.tavrin.com.bin"},
        {"http://res.tavrin.com/.mp4", "res.tavrin.com.mp4"},
    };
    // A new UniqueFileNames for each case, so names from earlier cases add no count.
    for (const Case& c : cases) {
        UniqueFileNames names;
        EXPECT_EQ(names.take(address_file_stem(c.address), address_extension(c.address)), c.name) << c.address;
    }
    // The stem alone is cut to the whole limit: 66 汉 are 198 bytes and a 67th would make 201, so
    // room for an extension is left for take to make.
    const std::string stem = address_file_stem(kPrefix + repeated("汉", 100) + ".mp4");
    EXPECT_LE(stem.size(), kMaxFileNameBytes);
    EXPECT_EQ(stem, repeated("汉", 66));
}

// Width is the digit count of the lesson count, with a minimum of two: 1 and 99 give "01" and
// "07", 100 gives "007", and 1000 gives "1000".
TEST(LessonFileNames, PositionHasTheDigitsOfTheLessonCountAndAtLeastTwo) {
    EXPECT_EQ(LessonFileNames(1).name(1, "1", "t", kPrefix + "1.mp4"), "01 1 t.mp4");
    EXPECT_EQ(LessonFileNames(99).name(7, "7", "t", kPrefix + "7.mp4"), "07 7 t.mp4");
    EXPECT_EQ(LessonFileNames(100).name(7, "7", "t", kPrefix + "7.mp4"), "007 7 t.mp4");
    // An empty number is left out together with its space.
    EXPECT_EQ(LessonFileNames(1000).name(1000, "", "t", kPrefix + "x.mp4"), "1000 t.mp4");
}

// A playlist's title is the name without its extension, cut at the same
// length.
TEST(LessonFileNames, StemIsTheNameWithoutItsExtension) {
    // stem takes no address, so no extension is reserved: 11 bytes of prefix plus 63 汉 (189 bytes)
    // fill 200 exactly, where name keeps 61.
    const LessonFileNames names(12);
    EXPECT_EQ(names.stem(3, "第3课", "变量\r\n与类型"), "03 第3课 变量 与类型");
    // Trailing dots and spaces are trimmed from the stem as from a full name.
    EXPECT_EQ(names.stem(3, "第3课", "总结. ."), "03 第3课 总结");
    EXPECT_EQ(names.stem(3, "第3课", repeated("汉", 400'000)), "03 第3课 " + repeated("汉", 63));
}

// Counts start at 2; the extension is part of the name, so the same stem with ".flv" is new, and
// an empty extension is counted the same way.
TEST(UniqueFileNames, NamesHandedOutAgainGetACountBeforeTheExtension) {
    UniqueFileNames names;
    std::vector<std::string> got;
    got.push_back(names.take("01 引言", ".mp4"));
    got.push_back(names.take("01 引言", ".mp4"));
    got.push_back(names.take("01 引言", ".mp4"));
    got.push_back(names.take("01 引言", ".flv"));  // another name
    got.push_back(names.take("01 引言", ""));
    got.push_back(names.take("01 引言", ""));
    EXPECT_THAT(got, ElementsAre("01 引言.mp4", "01 引言 (2).mp4", "01 引言 (3).mp4", "01 引言.flv",
                                 "01 引言", "01 引言 (2)"));
}

// "a (2)" was handed out by a count, so asking for it again gives "a (2) (2)" and no second file
// with that name.
TEST(UniqueFileNames, ANameThatACountMadeIsTakenToo) {
    UniqueFileNames names;
    EXPECT_EQ(names.take("a", ".mp4"), "a.mp4");
    EXPECT_EQ(names.take("a", ".mp4"), "a (2).mp4");
    EXPECT_EQ(names.take("a (2)", ".mp4"), "a (2) (2).mp4");
}

// Taken names are compared without the case of letters, while the returned name keeps the case
// that was asked for.
TEST(UniqueFileNames, NamesThatDifferOnlyInTheCaseOfLettersAreTheSame) {
    // Windows and macOS keep one file for both.
    UniqueFileNames names;
    EXPECT_EQ(names.take("Intro", ".mp4"), "Intro.mp4");
    EXPECT_EQ(names.take("intro", ".MP4"), "intro (2).MP4");
}

TEST(UniqueFileNames, TheCountFitsInTheLengthToo) {
    UniqueFileNames names;
    const std::string stem = "01 " + repeated("汉", 64);  // 195 bytes
    // 195 bytes plus ".mp4" make 199, so the first take keeps the stem whole.
    EXPECT_EQ(names.take(stem, ".mp4"), stem + ".mp4");
    // 200 less ".mp4" and " (2)" leaves 192 bytes: 63 whole 汉 after "01 ".
    const std::string second = names.take(stem, ".mp4");
    EXPECT_EQ(second, "01 " + repeated("汉", 63) + " (2).mp4");
    EXPECT_LE(second.size(), kMaxFileNameBytes);
}

TEST(UniqueFileNames, StemsThatTheCutMakesEqualGetACount) {
    UniqueFileNames names;
    const std::string common = repeated("x", 196);
    // 197 bytes plus ".mp4" would be 201, so the stem is cut to 196 and its last letter is lost.
    EXPECT_EQ(names.take(common + "a", ".mp4"), common + ".mp4");
    // "b" is cut off as well, leaving a name already taken; with " (2)" also reserved, 200 less 8
    // leaves 192 "x".
    EXPECT_EQ(names.take(common + "b", ".mp4"), repeated("x", 192) + " (2).mp4");
}

}  // namespace
}  // namespace tavrin::test

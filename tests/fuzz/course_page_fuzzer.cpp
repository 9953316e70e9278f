// Reading a course page: the program's reading gives the rows of the
// reference reading through GB18030, byte for byte once in GB18030; the
// search bounded by the pattern's literal pieces finds what the plain search
// finds; a page cut short lists exactly the lessons that lie whole before
// the cut; no page is refused for a stray byte: one at each end of a
// valid UTF-8 page leaves its rows as they were; and the page read as it
// arrives, in pieces cut anywhere, lists what the read of the whole lists.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "listing/course_page.h"
#include "listing/course_page_reader.h"
#include "listing/lesson_pattern.h"
#include "support/plain_search/plain_search.h"
#include "support/value_model/course_page_reference.h"
#include "text/page_text.h"

namespace tavrin::test {
namespace {

using Rows = std::vector<ReferenceRow>;

std::string shown(const Rows& rows) {
    std::string text;
    for (const ReferenceRow& row : rows) {
        text += "\n       {\"" + escaped(row.number, 60) + "\", \"" + escaped(row.title, 60) + "\", \"" +
                escaped(row.link, 60) + "\"}";
    }
    return text.empty() ? " none" : text;
}

// The program's reading, its rows put in GB18030 to be compared.
Rows program_rows(const std::string& page, CoursePageOutcome& outcome) {
    Rows rows;
    outcome = read_course_page_lessons(Bytes(page), {}, [&rows](const LessonCells& cells) {
                  rows.push_back(in_gb18030(lesson_row(cells, kTavrinSite)));
              }).outcome;
    return rows;
}

// The program's search, bounded by the pattern's pieces, or the plain search
// of the tests.
std::vector<MatchRecord> matches_of(std::string_view text, bool guarded) {
    if (!guarded) {
        static const PlainSearch plain(kLessonPattern);
        return plain.all_matches(text);
    }
    std::vector<MatchRecord> matches;
    lesson_pattern().for_each_match(text, [&matches](const MatchRecord& match) { matches.push_back(match); });
    return matches;
}

bool same_spans(const MatchRecord& a, const MatchRecord& b) {
    if (a.groups.size() != b.groups.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.groups.size(); ++i) {
        const GroupSpan& x = a.groups[i];
        const GroupSpan& y = b.groups[i];
        if (std::tie(x.offset, x.length, x.matched) != std::tie(y.offset, y.length, y.matched)) {
            return false;
        }
    }
    return true;
}

// The guarded search and the plain one over any bytes, and what every match
// of the lesson pattern is, whatever else the page holds.
void check_guard_and_shape(std::string_view text) {
    const std::vector<MatchRecord> guarded = matches_of(text, true);
    const std::vector<MatchRecord> plain = matches_of(text, false);
    bool same = guarded.size() == plain.size();
    for (std::size_t i = 0; same && i < guarded.size(); ++i) {
        same = same_spans(guarded[i], plain[i]);
    }
    FUZZ_EXPECT(same, "guarded search found " + std::to_string(guarded.size()) + " matches, plain " +
                          std::to_string(plain.size()) + ", in \"" + escaped(text) + "\"");
    const std::vector<std::string>& pieces = lesson_pattern().pieces();
    std::size_t previous_end = 0;
    for (const MatchRecord& match : plain) {
        FUZZ_EXPECT(match.groups.size() == 4, "a lesson match without its three groups");
        for (const GroupSpan& group : match.groups) {
            FUZZ_EXPECT(group.matched && group.offset >= 0 && group.length >= 0 &&
                            static_cast<std::size_t>(group.offset) + static_cast<std::size_t>(group.length) <=
                                text.size(),
                        "a group outside the page text");
        }
        const auto whole = text.substr(static_cast<std::size_t>(match.groups[0].offset),
                                       static_cast<std::size_t>(match.groups[0].length));
        FUZZ_EXPECT(static_cast<std::size_t>(match.groups[0].offset) >= previous_end, "matches overlap");
        FUZZ_EXPECT(whole.starts_with(pieces.front()) && whole.ends_with(pieces.back()),
                    "a match \"" + escaped(whole) + "\" not framed by the pattern's first and last pieces");
        const auto path = match_group_view(match, text, 2);
        FUZZ_EXPECT(path.starts_with("/lesson/"), "a lesson path \"" + escaped(path) + "\"");
        previous_end = static_cast<std::size_t>(match.groups[0].offset + match.groups[0].length);
    }
}

// A page whose reading leaves its bytes as they are (ASCII, or a page read as
// GB18030), cut anywhere, lists the lessons whose match ends before the cut,
// exactly as the whole page lists them: a longer page can only add lessons.
//
// A UTF-8 page cut inside a character lists what the same page cut at the
// start of that character lists. Each part is read as a transfer that broke
// off there.
void check_cut(const ReferenceReading& whole, const std::string& page, std::size_t cut) {
    const std::string part = page.substr(0, cut);
    const PageResponse broken{"", false};
    const ReferenceReading reading = read_course_page_through_gb18030(part, broken, kTavrinSite);
    const bool both_kept_as_they_came = whole.text == up_to_zero(page) && reading.text == up_to_zero(part);
    if (both_kept_as_they_came) {
        Rows expected;
        for (std::size_t i = 0; i < whole.rows.size(); ++i) {
            if (whole.match_ends[i] <= reading.text.size()) {
                expected.push_back(whole.rows[i]);
            }
        }
        FUZZ_EXPECT(reading.rows == expected, "cut at " + std::to_string(cut) + ", \"" + escaped(page) +
                                                  "\" lists" + shown(reading.rows) + "\n     instead of" +
                                                  shown(expected));
        return;
    }
    if (!is_utf8(page) || is_utf8(part)) {
        return;
    }
    std::size_t boundary = cut;
    while (boundary > 0 && (static_cast<unsigned char>(page[boundary]) & 0xC0) == 0x80) {
        --boundary;
    }
    const ReferenceReading at_boundary =
        read_course_page_through_gb18030(page.substr(0, boundary), broken, kTavrinSite);
    FUZZ_EXPECT(reading.rows == at_boundary.rows,
                "UTF-8 page \"" + escaped(page) + "\" cut at " + std::to_string(cut) +
                    " inside a character lists" + shown(reading.rows) + "\n     instead of what the cut at " +
                    std::to_string(boundary) + " lists:" + shown(at_boundary.rows));
}

// Both read as UTF-8 from their first byte: no mark, no UTF-16 start, no
// declaration that only counts at the very start of the page.
bool read_as_plain_utf8(std::string_view page) {
    const PageDecision decision = decide_page_encoding(page, PageResponse{});
    return decision.encoding == PageEncoding::utf8 && decision.byte_order_mark == 0;
}

// A stray byte at each end of a valid UTF-8 page costs two characters, not a
// lesson. A page whose first bytes choose its encoding is left out: a byte
// before them rightly changes the choice.
void check_stray_bytes(const std::string& page) {
    const std::string with_stray_bytes = "\xFF" + page + "\xFF";
    if (!is_utf8(page) || !read_as_plain_utf8(page) || !read_as_plain_utf8(with_stray_bytes)) {
        return;
    }
    tavrin::CoursePageOutcome outcome{};
    const Rows rows = program_rows(page, outcome);
    const Rows with_strays = program_rows(with_stray_bytes, outcome);
    FUZZ_EXPECT(with_strays == rows, "valid UTF-8 page \"" + escaped(page) + "\" lists" + shown(rows) +
                                         "\n     but with a stray byte at each end" + shown(with_strays));
}

// The Content-Types a page is read with in pieces: none, each encoding the
// program reads, and one it does not.
constexpr std::array<std::string_view, 4> kContentTypes = {
    "",
    "text/html; charset=gbk",
    "text/html; charset=utf-8",
    "text/html; charset=windows-1252",
};

// The page fed to a CoursePageReader in pieces cut where `seed` says, from
// one byte to the whole, lists the cells the read of the whole page lists,
// and says the same of the read.
void check_pieces(const std::string& page, std::string_view content_type, bool arrived_whole,
                  std::uint32_t seed) {
    using tavrin::LessonCells;
    using Cells = std::vector<std::array<std::string, 3>>;
    const auto keep = [](Cells& cells) {
        return [&cells](const LessonCells& lesson) {
            cells.push_back(
                {std::string(lesson.number), std::string(lesson.title), std::string(lesson.path)});
        };
    };
    Cells whole_cells;
    const tavrin::CoursePageRead whole = tavrin::read_course_page_lessons(
        tavrin::Bytes(page), tavrin::PageResponse{content_type, arrived_whole}, keep(whole_cells));

    Cells piece_cells;
    tavrin::CoursePageReader reader(content_type, keep(piece_cells));
    std::minstd_rand random(seed);
    std::string cuts;
    for (std::size_t at = 0; at < page.size();) {
        // Sizes on a log scale: single bytes and long stretches both come.
        const std::size_t most = std::size_t{1} << (random() % 12);
        const std::size_t size = std::min(page.size() - at, 1 + random() % most);
        reader.feed(std::string_view(page).substr(at, size));
        at += size;
        cuts += " " + std::to_string(at);
    }
    const tavrin::CoursePageRead read = reader.finish(arrived_whole);

    const std::string where = " for \"" + escaped(page) + "\", content type \"" + std::string(content_type) +
                              "\", arrived_whole " + (arrived_whole ? "true" : "false") + ", cut at" + cuts;
    FUZZ_EXPECT(piece_cells == whole_cells, "read in pieces, " + std::to_string(piece_cells.size()) +
                                                " lessons; whole, " + std::to_string(whole_cells.size()) +
                                                where);
    FUZZ_EXPECT(read.outcome == whole.outcome && read.lessons == whole.lessons &&
                    read.arrived_whole == whole.arrived_whole && read.encoding == whole.encoding,
                "the read in pieces came to another outcome, count or encoding" + where);
    FUZZ_EXPECT(
        read.replaced.sequences == whole.replaced.sequences && read.replaced.bytes == whole.replaced.bytes,
        "the read in pieces replaced " + std::to_string(read.replaced.sequences) + " sequences (" +
            std::to_string(read.replaced.bytes) + " bytes), the whole " +
            std::to_string(whole.replaced.sequences) + " (" + std::to_string(whole.replaced.bytes) +
            " bytes)" + where);
    FUZZ_EXPECT(read.unread_declaration == whole.unread_declaration,
                "the read in pieces names the unread declaration \"" + std::string(read.unread_declaration) +
                    "\", the whole \"" + std::string(whole.unread_declaration) + "\"" + where);
}

// Pieces a lesson list is made of; a tokenised input spells its page with
// them, so whole and nearly whole entries turn up at once.
constexpr std::array<std::string_view, 16> kTokens = {
    R"(<span class="kc_ls">)",
    R"(</span><a target="_blank" href="/lesson/)",
    R"(" class="f_l thumbnail">)",
    "<span>",
    "</span>",
    "/lesson/",
    R"(<a target="_blank" href=")",
    "\r\n",
    std::string_view("\0", 1),
    "\xE4\xB8\xAD",  // a CJK character in UTF-8
    "\xD6\xD0",      // the same in GB18030
    "\x81\x30\x81\x30",
    "\"",
    "<",
    R"(<span class="kc_ls">12</span><a target="_blank" href="/lesson/900" class="f_l thumbnail">Intro<span>)",
    "\xEE\xA0\xB2",  // a private-use character the system's converter lacks
};

}  // namespace
}  // namespace tavrin::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::test;
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const auto cut_at = input.ConsumeIntegral<std::uint16_t>();
    const std::string page = page_from(input.ConsumeRemainingBytesAsString(), (choice & 1) != 0, kTokens);

    const ReferenceReading reference = read_course_page_through_gb18030(page, {}, tavrin::kTavrinSite);
    check_guard_and_shape(page);
    check_guard_and_shape(reference.text);
    tavrin::CoursePageOutcome outcome{};
    const Rows rows = program_rows(page, outcome);
    FUZZ_EXPECT(outcome == reference.outcome,
                "the reading and the reference came to different outcomes for \"" + escaped(page) + "\"");
    FUZZ_EXPECT(rows == reference.rows, "the reading lists" + shown(rows) +
                                            "\n     where the reference lists" + shown(reference.rows) +
                                            "\n     for \"" + escaped(page) + "\"");
    check_cut(reference, page, cut_at % (page.size() + 1));
    check_stray_bytes(page);

    // Read as it arrives: the cuts come from the page and `cut_at`, the
    // response from the bits of `choice` the page's spelling leaves.
    const std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(page)) ^ cut_at;
    check_pieces(page, kContentTypes[(choice >> 1) % kContentTypes.size()], (choice & 0x08) == 0, seed);

    // The page kept with the places of its lessons' cells gives the same rows.
    const tavrin::CoursePageLessons kept(tavrin::Bytes(page), {});
    Rows kept_rows;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        kept_rows.push_back(in_gb18030(lesson_row(kept.cells(index), tavrin::kTavrinSite)));
    }
    FUZZ_EXPECT(kept.read().outcome == outcome && kept_rows == rows,
                "the kept page lists" + shown(kept_rows) + "\n     where the reading lists" + shown(rows) +
                    "\n     for \"" + escaped(page) + "\"");
    return 0;
}

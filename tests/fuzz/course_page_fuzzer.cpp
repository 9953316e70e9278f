// Reading a course page: every way of reading it gives the rows of the
// reference reading byte for byte, and a page cut short lists exactly the
// lessons that lie whole before the cut.
//
// The reference reading is the page converted by
// load_course_page_through_gb18030 and searched by the lesson pattern without
// its literal pieces. Another reader of course pages joins the comparison as
// one function in `kReaders`.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "listing/course_page.h"
#include "listing/pattern.h"

namespace tavrin::fuzz {
namespace {

struct Row {
    Text number;
    Text title;
    Text link;
    bool operator==(const Row&) const = default;
};

using Rows = std::vector<Row>;

std::string shown(const Rows& rows) {
    std::string text;
    for (const Row& row : rows) {
        text += "\n       {\"" + escaped(row.number, 60) + "\", \"" + escaped(row.title, 60) + "\", \"" +
                escaped(row.link, 60) + "\"}";
    }
    return text.empty() ? " none" : text;
}

Rows rows_of(const CourseListingState& state, const std::vector<MatchRecord>& matches) {
    Rows rows;
    for (const MatchRecord& match : matches) {
        const LessonRow row = lesson_row(state, match, kTavrinSite);
        rows.push_back({row.number, row.title, row.link});
    }
    return rows;
}

// What the reference reading gives: the page as
// load_course_page_through_gb18030 converts it, the matches of the plain
// search, and the rows of those matches.
struct Reading {
    CourseListingState state;
    std::vector<MatchRecord> plain_matches;
    Rows rows;
};

void read_reference(Reading& reading, const ByteSet& page, const PageResponse& response = {}) {
    load_course_page_through_gb18030(reading.state, page, response);
    reading.plain_matches = pattern_search_all(*reading.state.lesson_pattern, reading.state.course_page);
    reading.rows = rows_of(reading.state, reading.plain_matches);
}

// The reading the window uses: a UTF-8 page searched as fetched, the search bounded by the pattern's literal
// pieces, the rows converted to GB18030 one by one.
Rows rows_of_window_reading(const ByteSet& page) {
    CourseListingState state;
    load_course_page(state, page);
    return rows_of(state, state.lesson_matches);
}

// The same reading with every row converted by one converter.
Rows rows_all_at_once(const ByteSet& page) {
    CourseListingState state;
    load_course_page(state, page);
    Rows rows;
    for (const LessonRow& row : lesson_rows(state, kTavrinSite)) {
        rows.push_back({row.number, row.title, row.link});
    }
    return rows;
}

// The conversion with the search bounded by the literal pieces.
Rows rows_converted_with_pieces(const ByteSet& page) {
    CourseListingState state;
    load_course_page_through_gb18030(state, page);
    return rows_of(state, state.lesson_matches);
}

struct Reader {
    const char* name;
    Rows (*rows)(const ByteSet& page);
};

constexpr std::array kReaders = {
    Reader{"the window's reading", &rows_of_window_reading},
    Reader{"all rows at once", &rows_all_at_once},
    Reader{"the conversion with the pieces", &rows_converted_with_pieces},
};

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

void check_guard(const Reading& reading, const ByteSet& page) {
    const std::vector<MatchRecord>& guarded = reading.state.lesson_matches;
    bool same = guarded.size() == reading.plain_matches.size();
    for (std::size_t i = 0; same && i < guarded.size(); ++i) {
        same = same_spans(guarded[i], reading.plain_matches[i]);
    }
    FUZZ_EXPECT(same, "guarded search found " + std::to_string(guarded.size()) + " matches, plain " +
                          std::to_string(reading.plain_matches.size()) + ", in \"" + escaped(page) + "\"");
}

// What every match of the lesson pattern is, whatever else the page holds.
void check_match_shape(const Reading& reading) {
    const std::string_view text = reading.state.course_page;
    const std::vector<std::string_view>& pieces = lesson_pattern_pieces();
    std::size_t previous_end = 0;
    for (const MatchRecord& match : reading.plain_matches) {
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
        const auto path = text.substr(static_cast<std::size_t>(match.groups[2].offset),
                                      static_cast<std::size_t>(match.groups[2].length));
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
void check_cut(const Reading& whole, const ByteSet& page, std::size_t cut) {
    const ByteSet part = page.substr(0, cut);
    const PageResponse broken{"", false};
    Reading reading;
    read_reference(reading, part, broken);
    const bool both_kept_as_they_came =
        whole.state.course_page == up_to_zero(page) && reading.state.course_page == up_to_zero(part);
    if (both_kept_as_they_came) {
        Rows expected;
        const auto text_length = static_cast<std::int64_t>(reading.state.course_page.size());
        for (std::size_t i = 0; i < whole.plain_matches.size(); ++i) {
            const GroupSpan& span = whole.plain_matches[i].groups[0];
            if (std::int64_t{span.offset} + span.length <= text_length) {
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
    Reading at_boundary;
    read_reference(at_boundary, page.substr(0, boundary), broken);
    FUZZ_EXPECT(reading.rows == at_boundary.rows,
                "UTF-8 page \"" + escaped(page) + "\" cut at " + std::to_string(cut) +
                    " inside a character lists" + shown(reading.rows) + "\n     instead of what the cut at " +
                    std::to_string(boundary) + " lists:" + shown(at_boundary.rows));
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
}  // namespace tavrin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::fuzz;
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const auto cut_at = input.ConsumeIntegral<std::uint16_t>();
    const tavrin::ByteSet page = page_from(input.ConsumeRemainingBytesAsString(), (choice & 1) != 0, kTokens);

    Reading reading;
    read_reference(reading, page);
    check_guard(reading, page);
    check_match_shape(reading);
    for (const Reader& reader : kReaders) {
        const Rows rows = reader.rows(page);
        FUZZ_EXPECT(rows == reading.rows, std::string(reader.name) + " lists" + shown(rows) +
                                              "\n     where the reference lists" + shown(reading.rows) +
                                              "\n     for \"" + escaped(page) + "\"");
    }
    check_cut(reading, page, cut_at % (page.size() + 1));
    return 0;
}

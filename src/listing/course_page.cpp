#include "listing/course_page.h"

#include <utility>

#include "text/gb18030_bridge.h"

namespace tavrin {

static_assert(kLessonPattern.size() == 105);

FetchOptions course_page_fetch_options() {
    FetchOptions options;
    options.max_body_bytes = kCoursePageMaxBytes;
    options.time_limit = kCoursePageTimeLimit;
    return options;
}

const std::vector<std::string_view>& lesson_pattern_pieces() {
    // Between these the pattern holds only lazy ".*?" groups, and "." takes
    // every byte; so a lesson entry exists from a position exactly when the
    // four pieces follow it in this order.
    static const std::vector<std::string_view> pieces{
        R"(<span class="kc_ls">)",
        R"(</span><a target="_blank" href="/lesson/)",
        R"(" class="f_l thumbnail">)",
        "<span>",
    };
    return pieces;
}

namespace {

// Makes `page` the held page and searches it: every match is kept, or, with
// `take`, handed over as it is found and not kept. Gives the count of matches.
std::size_t hold_and_search(CourseListingState& state, ByteSet page, PageEncoding encoding,
                            const LessonTaker* take) {
    // A text ends at its first zero byte; nothing after it is ever read.
    const std::size_t zero_byte = page.find('\0');
    if (zero_byte != ByteSet::npos) {
        page.resize(zero_byte);
    }
    // Each held value is replaced by move-assignment of a value that already
    // exists, so the old one goes only once the new one is there.
    state.course_page = std::move(page);
    state.course_page_encoding = encoding;

    if (!state.lesson_pattern) {
        state.lesson_pattern = pattern_create();
    }
    pattern_compile(*state.lesson_pattern, kLessonPattern);
    std::vector<MatchRecord> matches;
    std::size_t found = 0;
    if (take != nullptr) {
        pattern_for_each_match(*state.lesson_pattern, state.course_page, lesson_pattern_pieces(),
                               [&](const MatchRecord& match) {
                                   ++found;
                                   (*take)(lesson_cells_as_held(state, match));
                               });
    } else {
        matches = pattern_search_all(*state.lesson_pattern, state.course_page, lesson_pattern_pieces());
        found = matches.size();
    }
    state.lesson_matches = std::move(matches);
    return found;
}

CoursePageRead read_of(bool fetched_nothing, bool readable, std::size_t lessons) {
    CoursePageRead read;
    if (fetched_nothing) {
        read.outcome = CoursePageOutcome::nothing_fetched;
    } else if (!readable) {
        read.outcome = CoursePageOutcome::not_convertible;
    } else {
        read.outcome = lessons == 0 ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found;
    }
    return read;
}

enum class Road {
    as_fetched,       // a UTF-8 page is searched in UTF-8
    through_gb18030,  // a UTF-8 page is converted first
};

CoursePageRead load(CourseListingState& state, ByteSet fetched, const PageResponse& response, Road road,
                    const LessonTaker* take) {
    const bool fetched_nothing = fetched.empty();
    const PageCharsetDecision decision = decide_page_charset(fetched, response);
    PageEncoding encoding = PageEncoding::gb18030;
    ByteSet page;
    bool readable = true;
    if (decision.charset == PageCharset::utf8 && road == Road::as_fetched) {
        // A character cut off by a broken transfer goes; the rest is the page.
        fetched.resize(decision.length);
        page = std::move(fetched);
        encoding = PageEncoding::utf8;
    } else if (decision.charset == PageCharset::gb18030) {
        fetched.resize(decision.length);
        page = std::move(fetched);
    } else {
        page = page_in_gb18030(fetched, decision);
        // Empty from a page that had characters: neither encoding reads it,
        // or the converter is missing.
        readable = !(page.empty() && (decision.charset == PageCharset::neither || decision.length > 0));
    }
    // The page is held once: the fetched form goes before the search.
    fetched = ByteSet{};
    const std::size_t lessons = hold_and_search(state, std::move(page), encoding, take);
    return read_of(fetched_nothing, readable, lessons);
}

}  // namespace

CoursePageRead load_course_page(CourseListingState& state, ByteSet fetched, const PageResponse& response) {
    return load(state, std::move(fetched), response, Road::as_fetched, nullptr);
}

CoursePageRead load_course_page_through_gb18030(CourseListingState& state, ByteSet fetched,
                                                const PageResponse& response) {
    return load(state, std::move(fetched), response, Road::through_gb18030, nullptr);
}

CoursePageRead read_course_page_lessons(CourseListingState& state, ByteSet fetched, const LessonTaker& take,
                                        const PageResponse& response) {
    return load(state, std::move(fetched), response, Road::as_fetched, &take);
}

void release_course_page(CourseListingState& state) {
    // Swapping with an empty value gives the storage back at once.
    std::vector<MatchRecord>().swap(state.lesson_matches);
    ByteSet().swap(state.course_page);
}

NoLessonsCause no_lessons_cause(const CoursePageRead& read, const FetchResult& fetched) {
    const bool fetch_failed = fetched.failure != FetchFailure::none;
    switch (read.outcome) {
        case CoursePageOutcome::lessons_found:
            return NoLessonsCause::none;
        case CoursePageOutcome::nothing_fetched:
            return fetch_failed ? NoLessonsCause::fetch_failed : NoLessonsCause::empty_page;
        case CoursePageOutcome::not_convertible:
            return NoLessonsCause::not_convertible;
        case CoursePageOutcome::no_lessons:
            break;
    }
    return fetch_failed ? NoLessonsCause::incomplete_page : NoLessonsCause::no_lessons;
}

namespace {

// A GB18030 row; a UTF-8 page's cells go through `to_gb18030`.
LessonRow gb18030_row(const CourseListingState& state, const MatchRecord& match, const Site& site,
                      Utf8ToGb18030& to_gb18030) {
    const HeldLessonCells cells = lesson_cells_as_held(state, match);
    LessonRow row;
    if (state.course_page_encoding == PageEncoding::gb18030) {
        row.number = Text(cells.number);
        row.title = Text(cells.title);
        row.link = text_concat({site.origin, cells.path});
    } else {
        row.number = to_gb18030.convert(cells.number);
        row.title = to_gb18030.convert(cells.title);
        row.link = text_concat({site.origin, to_gb18030.convert(cells.path)});
    }
    return row;
}

}  // namespace

LessonRow lesson_row(const CourseListingState& state, const MatchRecord& match, const Site& site) {
    Utf8ToGb18030 to_gb18030;
    return gb18030_row(state, match, site, to_gb18030);
}

std::vector<LessonRow> lesson_rows(const CourseListingState& state, const Site& site) {
    Utf8ToGb18030 to_gb18030;
    std::vector<LessonRow> rows;
    rows.reserve(state.lesson_matches.size());
    for (const MatchRecord& match : state.lesson_matches) {
        rows.push_back(gb18030_row(state, match, site, to_gb18030));
    }
    return rows;
}

HeldLessonCells lesson_cells_as_held(const CourseListingState& state, const MatchRecord& match) {
    const std::string_view page = state.course_page;
    return {match_group_view(match, page, 1), match_group_view(match, page, 3),
            match_group_view(match, page, 2), state.course_page_encoding};
}

}  // namespace tavrin

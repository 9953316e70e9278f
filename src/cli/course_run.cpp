#include "cli/course_run.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/chosen_lessons.h"
#include "cli/command_options.h"
#include "cli/course_reading.h"
#include "cli/reported_resolve.h"
#include "handoff/lesson_file_names.h"
#include "handoff/replacing_file.h"
#include "listing/course_page.h"
#include "listing/unnamed_file.h"
#include "runs/course_page_fetch.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// The lessons a run resolves, in page order: how many, and their positions
// on the course page (1-based), left out when every lesson is chosen. Their
// links are made from their cells when they are fetched: a course of many
// lessons keeps nothing more of each than its cells.
struct ChosenLessons {
    std::size_t count = 0;
    std::vector<std::size_t> positions;

    std::size_t position(std::size_t index) const { return positions.empty() ? index + 1 : positions[index]; }
};

// What resolving the chosen lessons came to.
struct Resolved {
    std::size_t unresolved = 0;
    std::vector<Aria2Lesson> for_aria2;  // with --aria2-rpc: each lesson that gave an address
};

class CourseRun {
public:
    CourseRun(const CourseRequest& request, const Site& site, Console& console)
        : request_(request),
          site_(site),
          console_(console),
          shown_url_(url_without_password(request.course_url)),
          destination_(request.output_path.empty() ? "standard output" : request.output_path) {}

    int run() {
        if (!open_destination()) {
            return kUsageError;
        }
        if (!aria2_answers_first()) {
            return 1;
        }
        const std::optional<CoursePageLessons> page = read_course_page();
        if (!page) {
            return 1;
        }
        const std::optional<ChosenLessons> chosen = choose_lessons(*page);
        if (!chosen) {
            return 1;
        }
        const std::optional<Resolved> resolved = resolve(*page, *chosen);
        if (!resolved) {
            return 1;
        }
        return write_or_hand_off(*resolved, chosen->count);
    }

private:
    bool to_file() const { return !request_.output_path.empty(); }
    // A file that is replaced keeps what it had until the end; a FIFO or a
    // device has had the records as they came, as standard output has.
    bool replaces_file() const { return file_ && !file_->writes_through(); }

    // Ends the run early: says why (unless already said), and that nothing
    // the user pointed at was changed.
    bool stop(const std::string& reason = {}) {
        if (!reason.empty()) {
            write_error_line(console_.err, reason);
        }
        if (replaces_file()) {
            write_error_line(console_.err, destination_ + " left as it was");
        }
        if (request_.aria2) {
            std::fputs("tavrin-links-cli: nothing sent to aria2\n", console_.err);
        }
        return false;
    }

    // Made first: a FILE that can be neither replaced nor written through is
    // a mistake of the command line, known before any fetch.
    bool open_destination() {
        if (!to_file()) {
            return true;
        }
        file_.emplace(request_.output_path);
        if (!file_->is_open()) {
            usage_error(destination_ + ": " + file_->open_error());
            return false;
        }
        if (request_.passed_cookies) {
            file_->make_private();
        }
        return true;
    }

    // Asked before any fetch: an aria2 that is not running or does not take
    // the secret would otherwise be found out after the whole course.
    bool aria2_answers_first() { return !request_.aria2 || aria2_answers(*request_.aria2, console_); }

    // The page is read as it arrives; only the lessons' cells are kept, for
    // the whole run: each record takes its cells from them. Past one block,
    // their text waits in an unnamed temporary file, so that the titles of a
    // large course do not stay in memory.
    std::optional<CoursePageLessons> read_course_page() {
        CoursePageLessonTaking taking;
        taking.spill_folder = temporary_folder();
        CoursePageFetch arrived =
            fetch_course_page(fetch_page, request_.course_url, request_.course_fetch, taking);
        const FetchResult& fetched = arrived.fetched;
        std::optional<CoursePageLessons> page(std::in_place, std::move(arrived.lessons), arrived.read);
        if (fetched.failure != FetchFailure::none) {
            // The lessons of a part of the page would pass for the whole
            // course: none of them is resolved.
            stop(shown_url_ + ": " + course_page_failure_reason(fetched) + ", so no lesson is resolved");
            return std::nullopt;
        }
        if (!page->failure().empty()) {
            // The lessons that were kept are not the whole course either.
            stop(shown_url_ + ": " + page->failure() + ", so no lesson is resolved");
            return std::nullopt;
        }
        report_unreadable_bytes(request_.course_url, page->read(), console_.err);
        if (page->size() == 0) {
            stop(shown_url_ + ": " +
                 no_lessons_reason(page->read(), fetched, !request_.course_fetch.cookie_lines.empty()));
            return std::nullopt;
        }
        return page;
    }

    std::optional<ChosenLessons> choose_lessons(const CoursePageLessons& page) {
        if (!report_chosen_lessons(request_.items, page.size(), console_.err)) {
            stop();
            return std::nullopt;
        }
        ChosenLessons chosen;
        chosen.count = request_.items.count_in(page.size());
        if (chosen.count != page.size()) {
            chosen.positions.reserve(chosen.count);
            for (std::size_t position = 1; position <= page.size(); ++position) {
                if (request_.items.contains(position)) {
                    chosen.positions.push_back(position);
                }
            }
        }
        return chosen;
    }

    // The cells of a lesson could not be read back: what is resolved from
    // then on would go without them, so it is not written.
    std::string lost_lessons_reason(const CoursePageLessons& page, std::size_t position) const {
        return shown_url_ + ": " + page.failure() + " (lesson " + std::to_string(position) +
               "), so the run stops";
    }

    // Names and numbers are those of the whole course, whichever lessons are
    // chosen, so that files fetched on different days sort together.
    std::optional<Resolved> resolve(const CoursePageLessons& page, const ChosenLessons& chosen) {
        Resolved resolved;
        // Lesson from which the records went without their cells; 0: none.
        std::size_t lost_at = 0;
        const auto cells_of = [&](std::size_t position, LessonCells& cells) {
            if (lost_at == 0) {
                cells = page.cells(position - 1);
                if (page.failure().empty()) {
                    return true;
                }
                lost_at = position;
            }
            return false;
        };
        Utf8LineWriter out(file_ ? file_->stream() : console_.out);
        // Made when the lesson's page is fetched, and again for what is said
        // of it; empty (nothing fetched) once the cells are lost.
        const BatchUrls links(chosen.count, [&](std::size_t index) {
            LessonCells cells;
            return cells_of(chosen.position(index), cells) ? site_.origin + std::string(cells.path)
                                                           : std::string();
        });
        const auto resolve_each = [&](const ResolvedLine& take) {
            return resolve_reported(links, request_.lessons, site_.resource_prefix, kLessonNoun, console_,
                                    take, chosen.positions);
        };
        if (request_.aria2) {
            LessonFileNames file_names(page.size());
            resolved.unresolved =
                resolve_each([&](std::size_t index, const LineAddress& line, const FetchResult&) {
                    const std::size_t position = chosen.position(index);
                    LessonCells cells;
                    if (line.address.empty() || !cells_of(position, cells)) {
                        return;
                    }
                    Aria2Download download{
                        line.address, file_names.name(position, cells.number, cells.title, line.address)};
                    if (request_.passed_cookies) {
                        download.cookie_header = cookie_header_for(*request_.passed_cookies, line.address);
                    }
                    resolved.for_aria2.push_back({position, std::move(download)});
                });
        } else {
            CourseRecordWriter records(request_.format, page.size(), out,
                                       request_.passed_cookies ? &*request_.passed_cookies : nullptr);
            resolved.unresolved =
                resolve_each([&](std::size_t index, const LineAddress& line, const FetchResult& fetched) {
                    const std::size_t position = chosen.position(index);
                    LessonCells cells;
                    if (!cells_of(position, cells)) {
                        return;
                    }
                    const std::string link = site_.origin + std::string(cells.path);
                    records.write(position - 1, cells, link, line, fetched);
                    // Each record goes out at once, so that a reader further
                    // down a pipeline can start on it.
                    out.flush();
                });
        }
        out.flush();
        if (lost_at != 0) {
            stop(lost_lessons_reason(page, lost_at));
            return std::nullopt;
        }
        if (out.failed()) {
            write_error_line(console_.err,
                             "could not write the records to " + destination_ + ": " + out.failure());
            return std::nullopt;
        }
        return resolved;
    }

    int write_or_hand_off(const Resolved& resolved, std::size_t chosen_count) {
        if (replaces_file() && resolved.unresolved == chosen_count) {
            // A list without a single address is no reason to lose the one
            // there was.
            report_unresolved_count(resolved.unresolved, chosen_count, kLessonNoun, console_);
            stop();
            return 1;
        }
        if (file_) {
            std::string error;
            if (!file_->commit(error)) {
                write_error_line(console_.err, "could not write " + destination_ + ": " + error);
                return 1;
            }
        }
        const std::size_t not_added =
            request_.aria2 ? send_to_aria2(*request_.aria2, resolved.for_aria2, console_) : 0;
        const bool some_unresolved =
            report_unresolved_count(resolved.unresolved, chosen_count, kLessonNoun, console_);
        return some_unresolved || not_added > 0 ? 1 : 0;
    }

    const CourseRequest& request_;
    const Site& site_;
    Console& console_;
    const std::string shown_url_;
    const std::string destination_;
    std::optional<ReplacingFile> file_;
};

}  // namespace

int run_course(const CourseRequest& request, const Site& site, Console& console) {
    return CourseRun(request, site, console).run();
}

}  // namespace tavrin

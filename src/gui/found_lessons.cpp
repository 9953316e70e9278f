/*
 * Remembers the lesson name stem of each found address and turns the result box's text into named
 * downloads. lesson_stems matches lines against the list's link column from the bottom row up, so
 * the latest read names a link. It builds each stem from that row's read place, number and title,
 * and it reads the number and title cells only for rows that match. result_downloads keeps each
 * line that starts with the site's resource prefix and names it from its remembered stem or,
 * lacking one, from the address itself; one UniqueFileNames per call keeps the file names
 * distinct.
 */
#include "gui/found_lessons.h"

#include <QPlainTextEdit>
#include <QTableView>

#include "gui/lesson_list.h"
#include "gui/services.h"
#include "handoff/lesson_file_names.h"
#include "text/queue_lines.h"

namespace tavrin {

namespace {

// These match the model's cell order: 0 is the number, 1 the title and 2 the link.
constexpr int kNumberColumn = 0;
constexpr int kTitleColumn = 1;
constexpr int kLinkColumn = 2;

}  // namespace

void FoundLessons::remember(std::string address, std::string stem) {
    // Remembering an address a second time replaces its earlier stem.
    stems_.insert_or_assign(std::move(address), std::move(stem));
}

const std::string* FoundLessons::stem(std::string_view address) const {
    // The map's key is std::string, so each lookup builds a string from the view. The pointer
    // returned points into the map and follows later assignments to that entry.
    const auto found = stems_.find(std::string(address));
    return found == stems_.end() ? nullptr : &found->second;
}

std::vector<std::optional<std::string>> lesson_stems(const QTableView* list,
                                                     const std::vector<std::string>& lines) {
    std::vector<std::optional<std::string>> stems(lines.size());
    // Each distinct non-empty line maps to every index holding it, so duplicate lines all get the
    // same stem. The keys view the strings in `lines`, which outlive the map. Empty lines are
    // never waited for and stay nullopt.
    std::unordered_map<std::string_view, std::vector<std::size_t>> waiting;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            waiting[lines[i]].push_back(i);
        }
    }
    // From the last row up: the latest read of a link names it. Only the
    // links are compared; the cells of a row are read once it matches.
    for (int row = list->model()->rowCount() - 1; row >= 0 && !waiting.empty(); --row) {
        const std::string link = list_get_cell_text(list, row, kLinkColumn);
        const auto match = waiting.find(link);
        if (match == waiting.end()) {
            continue;
        }
        const LessonListModel::ReadPlace* place = list_read_place(list, row);
        const LessonFileNames names(place->lessons);
        const std::string stem = names.stem(place->position, list_get_cell_text(list, row, kNumberColumn),
                                            list_get_cell_text(list, row, kTitleColumn));
        for (const std::size_t line : match->second) {
            stems[line] = stem;
        }
        // Erasing the match means an earlier row with the same link is never used: with the link
        // at rows 3 and 7, row 7 names it. The loop stops as soon as nothing is waiting.
        waiting.erase(match);
    }
    return stems;
}

std::vector<NamedDownload> result_downloads(const QPlainTextEdit* resultEdit, const Site& site,
                                            const FoundLessons& found) {
    std::vector<NamedDownload> downloads;
    UniqueFileNames names;
    const std::string text = program_text(control_text(resultEdit));
    for (const std::string& line : split_text(text, "\r\n")) {
        const std::string_view address = trim_blanks(line);
        // rfind at position 0 is a starts-with test, so blank lines and lines that do not begin
        // with the prefix are skipped.
        if (address.rfind(site.resource_prefix, 0) != 0) {
            continue;
        }
        const std::string* stem = found.stem(address);
        NamedDownload download;
        download.address = std::string(address);
        download.title = stem != nullptr ? *stem : address_file_stem(address);
        // `names` is local, so file names are unique only within this one list.
        download.file_name = names.take(download.title, address_extension(address));
        downloads.push_back(std::move(download));
    }
    return downloads;
}

}  // namespace tavrin

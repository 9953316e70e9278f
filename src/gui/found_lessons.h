#pragma once
// What the window remembers of the addresses its runs found: the lesson each
// came from, so that a list or aria2 names each file as the command line
// names it ("01 第1课 第1讲 极限.mp4"), and the addresses the result box holds.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "listing/site.h"

class QPlainTextEdit;
class QTableView;

namespace tavrin {

// For each address a run found, the name (without its extension) of the
// lesson it came from: the queued link's row, its position among the
// lessons of the read that listed it, zero-padded for that read, its 课次 and
// its title (handoff/lesson_file_names.h). Only the name is kept, never more
// than a file name holds, whatever the length of a title.
class FoundLessons {
public:
    void remember(std::string address, std::string stem);
    // Null when no run found `address` (the user typed or pasted it).
    const std::string* stem(std::string_view address) const;

private:
    std::unordered_map<std::string, std::string> stems_;
};

// The name stem of each line's lesson: for a line that is the link of a row
// of the list, that row's; none for any other line. When several rows have
// the link, the one listed last (the latest read) names it.
std::vector<std::optional<std::string>> lesson_stems(const QTableView* list,
                                                     const std::vector<std::string>& lines);

// One address of the result box, named.
struct NamedDownload {
    std::string address;
    std::string file_name;  // unique within the list
    std::string title;      // the file name without its extension, for a playlist
};

// The addresses the result box holds now, in the order they stand: each line
// that begins with the site's resource prefix (blanks around it left out).
// A found address is named after its lesson; any other after itself
// (address_file_stem). No two get the same file name.
std::vector<NamedDownload> result_downloads(const QPlainTextEdit* resultEdit, const Site& site,
                                            const FoundLessons& found);

}  // namespace tavrin

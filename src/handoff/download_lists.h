#pragma once
// The lists that hand a course's downloads to another program: an input file
// for aria2c and an M3U8 playlist. The command line writes them to its output
// and the window to the file the user chose, both with these. UTF-8, each
// line ended by a line feed.

#include <string>
#include <string_view>

namespace tavrin {

enum class DownloadList {
    // Each address, then indented lines: "out=" and the file name, and
    // "follow-metalink=false" and "follow-torrent=false".
    aria2,
    // "#EXTM3U", then for each download "#EXTINF:-1," and its title, and the
    // address on the next line.
    m3u,
};

// One download of a list, named after its lesson (handoff/lesson_file_names.h).
struct ListedDownload {
    std::string_view address;
    std::string_view file_name;  // the name aria2 saves it under
    std::string_view title;      // its title in a playlist: the file name without its extension
    // The value of the Cookie header aria2 sends for the address ("a=1; b=2"),
    // only when the user asked to pass cookies on; empty: none.
    std::string_view cookie_header{};
};

// What a list begins with: "#EXTM3U" and its line feed for a playlist,
// nothing for aria2.
std::string download_list_start(DownloadList list);

// Appends the lines of one download to `out`. An aria2 entry with a cookie
// header gets "  header=Cookie: …"; a playlist carries none. The address and the title stay
// on one line (text/one_line.h), and each character that could drive a
// terminal or reorder a line becomes U+FFFD (text/safe_text.h); the file name
// is clean already.
void append_download_entry(std::string& out, DownloadList list, const ListedDownload& download);

}  // namespace tavrin

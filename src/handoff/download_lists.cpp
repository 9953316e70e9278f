#include "handoff/download_lists.h"

#include "text/one_line.h"
#include "text/safe_text.h"

namespace tavrin {

namespace {

// A text of a page on one line of a list, made safe.
void append_line_text(std::string& out, std::string_view text) {
    out += safe_text(on_one_line(text));
}

}  // namespace

std::string download_list_start(DownloadList list) {
    return list == DownloadList::m3u ? std::string("#EXTM3U\n") : std::string();
}

void append_download_entry(std::string& out, DownloadList list, const ListedDownload& download) {
    switch (list) {
        case DownloadList::aria2:
            append_line_text(out, download.address);
            out += "\n  out=";
            out += download.file_name;
            // aria2c would otherwise read a resource answered as a metalink or
            // a torrent and download whatever that names: the download
            // server, not the course page, would choose the files and their
            // names.
            out += "\n  follow-metalink=false\n  follow-torrent=false\n";
            // A cookie line holds no control character (the cookies room
            // leaves out any cookie that would), so it stays one line.
            if (!download.cookie_header.empty()) {
                out += "  header=Cookie: ";
                append_line_text(out, download.cookie_header);
                out += '\n';
            }
            return;
        case DownloadList::m3u:
            // The title is the lesson's file name without its extension: one
            // line, cleaned as file names are, and in lesson order when sorted.
            out += "#EXTINF:-1,";
            append_line_text(out, download.title);
            out += '\n';
            append_line_text(out, download.address);
            out += '\n';
            return;
    }
}

}  // namespace tavrin

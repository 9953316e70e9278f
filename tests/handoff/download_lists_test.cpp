// The lists for aria2c and players, as both front ends write them.

#include "handoff/download_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(DownloadLists, Aria2EntryNamesTheFileAndFollowsNothing) {
    std::string list = download_list_start(DownloadList::aria2);
    append_download_entry(list, DownloadList::aria2,
                          {"http://res.tavrin.com/resources/1.mp4", "01 第1课 极限.mp4", "01 第1课 极限"});
    EXPECT_EQ(list,
              "http://res.tavrin.com/resources/1.mp4\n"
              "  out=01 第1课 极限.mp4\n"
              "  follow-metalink=false\n"
              "  follow-torrent=false\n");
}

// Only when the user passes cookies on: one header line per entry; a
// playlist has no place for one.
TEST(DownloadLists, Aria2EntryCarriesTheCookieHeaderItIsGiven) {
    std::string list;
    append_download_entry(list, DownloadList::aria2, {"http://r/1.mp4", "01.mp4", "01", "sid=m1; lang=zh"});
    append_download_entry(list, DownloadList::aria2, {"http://r/2.mp4", "02.mp4", "02", ""});
    EXPECT_EQ(list,
              "http://r/1.mp4\n  out=01.mp4\n  follow-metalink=false\n  follow-torrent=false\n"
              "  header=Cookie: sid=m1; lang=zh\n"
              "http://r/2.mp4\n  out=02.mp4\n  follow-metalink=false\n  follow-torrent=false\n");
    std::string m3u;
    append_download_entry(m3u, DownloadList::m3u, {"http://r/1.mp4", "01.mp4", "01", "sid=m1"});
    EXPECT_EQ(m3u, "#EXTINF:-1,01\nhttp://r/1.mp4\n");
}

TEST(DownloadLists, PlaylistStartsWithItsMarkAndTitlesEachAddress) {
    std::string list = download_list_start(DownloadList::m3u);
    append_download_entry(list, DownloadList::m3u, {"http://r/1.mp4", "01 a.mp4", "01 a"});
    append_download_entry(list, DownloadList::m3u, {"http://r/2.mp4", "02 b.mp4", "02 b"});
    EXPECT_EQ(list, "#EXTM3U\n#EXTINF:-1,01 a\nhttp://r/1.mp4\n#EXTINF:-1,02 b\nhttp://r/2.mp4\n");
}

// An address or a title can never start a line of its own (an "out=" or an
// "#EXTINF" that the page chose) nor drive a terminal.
TEST(DownloadLists, AddressesAndTitlesStayOnTheirLineAndSafe) {
    std::string aria2;
    append_download_entry(aria2, DownloadList::aria2,
                          {"http://r/1.mp4\r\n  out=../../.bashrc\x1B[2J", "01.mp4", "01"});
    EXPECT_EQ(aria2, "http://r/1.mp4   out=../../.bashrc" + kFffd +
                         "[2J\n  out=01.mp4\n  follow-metalink=false\n  follow-torrent=false\n");
    std::string m3u;
    append_download_entry(m3u, DownloadList::m3u, {"http://r/1.mp4\n#EXTINF", "x", "a\tb\u202Ec"});
    EXPECT_EQ(m3u, "#EXTINF:-1,a b" + kFffd + "c\nhttp://r/1.mp4 #EXTINF\n");
}

}  // namespace
}  // namespace tavrin::test

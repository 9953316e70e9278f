#pragma once
// Names for the downloaded files of a course, such as "03 第3课 变量与类型.mp4",
// that every common file system accepts (ext4, NTFS, FAT, APFS). All texts
// here are UTF-8.

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace tavrin {

// NTFS and ext4 allow 255; what is left can hold a download manager's own
// suffixes.
inline constexpr std::size_t kMaxFileNameBytes = 200;

// The types of resource a course is made of, and the extensions a file name
// may take from an address, separated by spaces. No extension of a program,
// a script, a shortcut, a web page, a playlist or a document with macros is
// among them: a page never chooses what a file does when it is opened.
struct ResourceTypes {
    std::string_view kind;
    std::string_view extensions;
};
inline constexpr std::array<ResourceTypes, 4> kResourceTypes = {{
    {"video", "mp4 m4v mkv webm flv f4v avi mov wmv mpg mpeg ts 3gp rm rmvb"},
    {"audio", "mp3 m4a aac wav flac ogg oga opus wma"},
    {"documents", "pdf txt doc docx ppt pptx xls xlsx odt odp ods epub"},
    {"archives", "zip rar 7z tar gz tgz bz2 xz"},
}};

// What a file name ends with when its address gives no extension of
// kResourceTypes.
inline constexpr std::string_view kOtherResourceExtension = ".bin";

// The extension of the last segment of the address's path, dot included
// (".mp4"), when it is one of kResourceTypes, compared without regard to the
// case of its letters and kept as the address writes it; ".bin" otherwise,
// also when the segment has none. The query and the fragment are not part of
// the path.
std::string address_extension(std::string_view address);

// The position zero-padded to `width` digits, then the lesson's number and
// title, separated by single spaces. Line breaks, tabs and other control
// characters become spaces, each of / \ : * ? " < > | becomes "_", runs of
// spaces become one, and the ends of the number and the title are trimmed;
// an empty number or title leaves no gap. A number or a title longer than
// any name is cut after kMaxFileNameBytes + 1 bytes, perhaps inside a
// character: the stem is exact as far as a name reaches.
std::string lesson_file_stem(std::size_t position, std::size_t width, std::string_view number,
                             std::string_view title);

// The stem of a name for a download whose lesson is not known (an address
// the user typed): the last segment of the address's path that is not empty,
// its %-escapes decoded when they give UTF-8, without the extension that
// address_extension keeps, cleaned as a title is (see lesson_file_stem) and
// at most kMaxFileNameBytes; the host when the path names nothing. Its name
// is this stem followed by address_extension: "第1课.mp4" for
// ".../resources/%E7%AC%AC1%E8%AF%BE.mp4", "play.php.bin" for ".../play.php?id=3".
std::string address_file_stem(std::string_view address);

// Hands out names, each different from every name handed out before, also
// where a file system ignores the case of ASCII letters.
class UniqueFileNames {
public:
    // `stem` followed by `extension`, with its stem cut at a character
    // boundary so that the whole is at most kMaxFileNameBytes, and trailing
    // dots and spaces of the stem removed (Windows drops them, so two names
    // would meet). When the name was handed out already, " (2)", " (3)" ...
    // goes between the stem and the extension.
    std::string take(std::string_view stem, std::string_view extension);

private:
    std::set<std::string> taken_;  // ASCII letters in lower case
};

// The file names of the lessons of one course.
class LessonFileNames {
public:
    explicit LessonFileNames(std::size_t lesson_count);

    // The name of the lesson at `position` (1-based, page order) whose
    // resource is at `address`.
    std::string name(std::size_t position, std::string_view number, std::string_view title,
                     std::string_view address);

    // The name of that lesson without an extension, and not made unique: its
    // title in a playlist. At most kMaxFileNameBytes, cut as `take` cuts.
    std::string stem(std::size_t position, std::string_view number, std::string_view title) const;

private:
    std::size_t width_;
    UniqueFileNames names_;
};

}  // namespace tavrin

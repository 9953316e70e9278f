#pragma once
// Names for the downloaded files of a course, such as "03 第3课 变量与类型.mp4",
// that every common file system accepts (ext4, NTFS, FAT, APFS). All texts
// here are UTF-8.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace tavrin {

// NTFS and ext4 allow 255; what is left can hold a download manager's own
// suffixes.
inline constexpr std::size_t kMaxFileNameBytes = 200;

// The extension of the last segment of the address's path, dot included
// (".mp4"); empty when it has none or it is not 1 to 10 ASCII letters and
// digits. The query and the fragment are not part of the path.
std::string address_extension(std::string_view address);

// The position zero-padded to `width` digits, then the lesson's number and
// title, separated by single spaces. Line breaks, tabs and other control
// characters become spaces, each of / \ : * ? " < > | becomes "_", runs of
// spaces become one, and the ends of the number and the title are trimmed;
// an empty number or title leaves no gap.
std::string lesson_file_stem(std::size_t position, std::size_t width, std::string_view number,
                             std::string_view title);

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
    // title in a playlist.
    std::string stem(std::size_t position, std::string_view number, std::string_view title) const;

private:
    std::size_t width_;
    UniqueFileNames names_;
};

}  // namespace tavrin

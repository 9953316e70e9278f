#include "handoff/lesson_file_names.h"

#include <algorithm>

#include "text/ascii_case.h"
#include "text/control_characters.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

bool is_resource_extension(std::string_view extension) {
    for (const ResourceTypes& types : kResourceTypes) {
        std::string_view listed = types.extensions;
        while (!listed.empty()) {
            const std::size_t space = std::min(listed.find(' '), listed.size());
            if (equals_ignoring_ascii_case(listed.substr(0, space), extension)) {
                return true;
            }
            listed.remove_prefix(std::min(space + 1, listed.size()));
        }
    }
    return false;
}

bool is_forbidden(char c) {
    return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

// `text` made safe for a name: see lesson_file_stem. Only the part's first
// kMaxFileNameBytes + 1 bytes are made: no name holds more of it, and the
// byte after a cut says where a character ends. A title of megabytes costs
// no copy of itself.
std::string name_part(std::string_view text) {
    constexpr std::size_t kEnough = kMaxFileNameBytes + 1;
    std::string part;
    part.reserve(std::min(text.size(), kEnough));
    const auto space = [&part] {
        if (!part.empty() && part.back() != ' ') {
            part.push_back(' ');
        }
    };
    for (std::size_t i = 0; i < text.size() && part.size() < kEnough; ++i) {
        // Control characters, and the invisible ones that reorder or break a
        // line: "abc<U+202E>txt.exe.mp4" would show as "abc4pm.exe.txt".
        const std::size_t control = may_begin_control_character(static_cast<unsigned char>(text[i]))
                                        ? control_character_length(text.substr(i))
                                        : 0;
        if (control != 0 || text[i] == ' ') {
            space();
            i += control == 0 ? 0 : control - 1;
        } else if (is_forbidden(text[i])) {
            part.push_back('_');
        } else {
            part.push_back(text[i]);
        }
    }
    if (part.size() < kEnough && !part.empty() && part.back() == ' ') {
        part.pop_back();
    }
    return part;
}

// `stem` cut to at most `room` bytes at a character boundary, without the
// dots and spaces a file name may not end with.
std::string_view cut_stem(std::string_view stem, std::size_t room) {
    std::string_view text = utf8_prefix(stem, room);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string in_ascii_lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ascii_lower);
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = ascii_lower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// `text` with each "%XY" made the byte it stands for, when the bytes that
// come out are UTF-8; otherwise `text` as it is.
std::string percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return check_utf8(decoded).valid(decoded) ? decoded : std::string(text);
}

// The parts of an address that name a file: its host and its path, without
// the query and the fragment.
struct AddressParts {
    std::string_view host;
    std::string_view path;
};

AddressParts address_parts(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    AddressParts parts;
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) {
        parts.path = address;
        return parts;
    }
    // The host may hold dots; only a path can name a file.
    const std::string_view rest = address.substr(scheme_end + 3);
    const std::size_t path = rest.find('/');
    parts.host = rest.substr(0, path);
    parts.path = path == std::string_view::npos ? std::string_view() : rest.substr(path);
    return parts;
}

std::size_t digit_count(std::size_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

std::string address_extension(std::string_view address) {
    const std::string_view path = address_parts(address).path;
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    const std::size_t dot = segment.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : segment.substr(dot + 1);
    if (!extension.empty() && is_resource_extension(extension)) {
        std::string suffix(".");
        suffix += extension;
        return suffix;
    }
    return std::string(kOtherResourceExtension);
}

std::string address_file_stem(std::string_view address) {
    const AddressParts parts = address_parts(address);
    std::string_view path = parts.path;
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::string_view segment = path.substr(path.rfind('/') + 1);
    const std::string extension = address_extension(address);
    if (extension != kOtherResourceExtension) {
        segment.remove_suffix(extension.size());  // the name ends with it again
    }
    const std::string stem = name_part(segment.empty() ? parts.host : percent_decoded(segment));
    return std::string(cut_stem(stem, kMaxFileNameBytes));
}

std::string lesson_file_stem(std::size_t position, std::size_t width, std::string_view number,
                             std::string_view title) {
    std::string stem = std::to_string(position);
    if (stem.size() < width) {
        stem.insert(0, width - stem.size(), '0');
    }
    for (const std::string& part : {name_part(number), name_part(title)}) {
        if (!part.empty()) {
            stem += ' ';
            stem += part;
        }
    }
    return stem;
}

std::string UniqueFileNames::take(std::string_view stem, std::string_view extension) {
    for (int copy = 1;; ++copy) {
        std::string suffix;
        if (copy > 1) {
            suffix.append(" (").append(std::to_string(copy)).append(")");
        }
        const std::size_t room =
            kMaxFileNameBytes - std::min(kMaxFileNameBytes, extension.size() + suffix.size());
        std::string name(cut_stem(stem, room));
        if (name.empty()) {
            name.assign(1, '_');  // a name of only an extension is hidden, or none at all
        }
        name += suffix;
        name += extension;
        if (taken_.insert(in_ascii_lower_case(name)).second) {
            return name;
        }
    }
}

LessonFileNames::LessonFileNames(std::size_t lesson_count)
    : width_(std::max<std::size_t>(2, digit_count(lesson_count))) {}

std::string LessonFileNames::name(std::size_t position, std::string_view number, std::string_view title,
                                  std::string_view address) {
    return names_.take(lesson_file_stem(position, width_, number, title), address_extension(address));
}

std::string LessonFileNames::stem(std::size_t position, std::string_view number,
                                  std::string_view title) const {
    const std::string stem = lesson_file_stem(position, width_, number, title);
    return std::string(cut_stem(stem, kMaxFileNameBytes));
}

}  // namespace tavrin

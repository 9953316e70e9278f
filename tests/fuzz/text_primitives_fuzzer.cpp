// The four text primitives of the value model against a plain reading of
// their rules: each reference below walks the units one at a time and builds
// its result from that list, so a faster implementation must give the very
// same bytes. And the program's own trimming and splitting of a UTF-8 queue
// against the model's walk over its GB18030 form.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "support/value_model/display_encoding.h"
#include "support/value_model/primitives.h"
#include "text/queue_lines.h"
#include "text/utf8.h"

namespace tavrin::test {
namespace {

struct Unit {
    std::size_t begin;
    std::size_t end;
};

// Where the unit that starts at `pos` ends: a byte of 0x80 or above takes the
// byte after it, when there is one.
std::size_t unit_end(std::string_view text, std::size_t pos) {
    const bool pair = static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size();
    return pos + (pair ? 2 : 1);
}

// The units of a walk that starts at `from`.
std::vector<Unit> units_from(std::string_view text, std::size_t from) {
    std::vector<Unit> units;
    for (std::size_t pos = from; pos < text.size(); pos = unit_end(text, pos)) {
        units.push_back({pos, unit_end(text, pos)});
    }
    return units;
}

bool stands_at(std::string_view text, std::size_t pos, std::string_view sought) {
    return text.size() - pos >= sought.size() && text.substr(pos, sought.size()) == sought;
}

std::int32_t reference_find(std::string_view text, std::string_view sought, std::int32_t start) {
    const std::size_t from = start >= 1 ? static_cast<std::size_t>(start) - 1 : 0;
    if (from >= text.size()) {
        return -1;
    }
    for (const Unit& unit : units_from(text, from)) {
        if (stands_at(text, unit.begin, sought)) {
            return static_cast<std::int32_t>(unit.begin + 1);
        }
    }
    return -1;
}

std::string reference_middle(std::string_view text, std::int32_t start, std::int32_t count) {
    const std::int64_t from = std::int64_t{start} - 1;
    const auto length = static_cast<std::int64_t>(text.size());
    std::string middle;
    if (from < 0 || from >= length || count <= 0) {
        return middle;
    }
    for (std::int64_t i = from; i < from + count && i < length; ++i) {
        middle += text[static_cast<std::size_t>(i)];
    }
    return middle;
}

std::string reference_trim(std::string_view text) {
    const std::vector<Unit> units = units_from(text, 0);
    auto blank = [&](const Unit& unit) {
        const std::string_view bytes = text.substr(unit.begin, unit.end - unit.begin);
        return bytes == " " || bytes == "\xA1\xA1";
    };
    std::size_t first = 0;
    while (first < units.size() && blank(units[first])) {
        ++first;
    }
    std::size_t last = units.size();
    while (last > first && blank(units[last - 1])) {
        --last;
    }
    if (first == last) {
        return {};
    }
    return std::string(text.substr(units[first].begin, units[last - 1].end - units[first].begin));
}

std::vector<std::string> reference_split(std::string_view text, std::string_view separator) {
    std::vector<std::string> members;
    if (text.empty()) {
        return members;
    }
    std::size_t member_begin = 0;
    std::size_t pos = 0;
    while (pos < text.size() && text.size() - pos >= separator.size()) {
        if (!separator.empty() && stands_at(text, pos, separator)) {
            members.emplace_back(text.substr(member_begin, pos - member_begin));
            pos += separator.size();
            member_begin = pos;
        } else {
            pos = unit_end(text, pos);
        }
    }
    if (member_begin < text.size()) {
        members.emplace_back(text.substr(member_begin));
    }
    return members;
}

std::string joined(const std::vector<std::string>& members, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += members[i];
    }
    return text;
}

// Positions near the text are where the rules have their edges; now and then
// any 32-bit value is tried too.
std::int32_t position_near(std::int32_t raw, bool anywhere, std::size_t length) {
    if (anywhere) {
        return raw;
    }
    const auto span = static_cast<std::int64_t>(length) + 5;
    const std::int64_t folded = ((std::int64_t{raw} % span) + span) % span;
    return static_cast<std::int32_t>(folded - 2);
}

void check_find(std::string_view text, std::string_view sought, std::int32_t start) {
    const std::int32_t found = text_find(text, sought, start);
    const std::int32_t expected = reference_find(text, sought, start);
    FUZZ_EXPECT(found == expected, "text_find(\"" + escaped(text) + "\", \"" + escaped(sought) + "\", " +
                                       std::to_string(start) + ") gave " + std::to_string(found) +
                                       ", the walk gives " + std::to_string(expected));
}

void check_middle(std::string_view text, std::int32_t start, std::int32_t count) {
    const std::string middle = text_middle(text, start, count);
    FUZZ_EXPECT(middle == reference_middle(text, start, count),
                "text_middle(\"" + escaped(text) + "\", " + std::to_string(start) + ", " +
                    std::to_string(count) + ") gave \"" + escaped(middle) + "\"");
}

void check_trim(std::string_view text) {
    const std::string trimmed = text_trim(text);
    const std::string expected = reference_trim(text);
    FUZZ_EXPECT(trimmed == expected, "text_trim(\"" + escaped(text) + "\") gave \"" + escaped(trimmed) +
                                         "\", the walk gives \"" + escaped(expected) + "\"");
    // A trimmed text starts and ends on a unit that is not blank.
    FUZZ_EXPECT(text_trim(trimmed) == trimmed, "trimming \"" + escaped(text) + "\" twice changed it");
}

void check_split(std::string_view text, std::string_view separator) {
    const std::vector<std::string> members = text_split(text, separator);
    const std::vector<std::string> expected = reference_split(text, separator);
    std::string shown;
    for (const std::string& member : members) {
        shown += " \"" + escaped(member) + "\"";
    }
    FUZZ_EXPECT(members == expected, "text_split(\"" + escaped(text) + "\", \"" + escaped(separator) +
                                         "\") gave" + shown + "; the walk gives " +
                                         std::to_string(expected.size()) + " members");
    // Nothing is lost: the members with the separator between them give the
    // text back, less a separator at its very end.
    const std::string rejoined = joined(members, separator);
    FUZZ_EXPECT(rejoined == text || rejoined + std::string(separator) == text,
                "the members of \"" + escaped(text) + "\" rejoin as \"" + escaped(rejoined) + "\"");
}

// The queue, trimmed and split in UTF-8, gives what the walk by units gives
// over its GB18030 form.
void check_queue_lines(std::string_view bytes) {
    const std::string text = utf8_lossy(bytes);
    const std::string gb = utf8_to_gb18030(text);
    const std::string trimmed = utf8_to_gb18030(trim_blanks(text));
    FUZZ_EXPECT(trimmed == text_trim(gb), "trim_blanks(\"" + escaped(text) + "\") differs from the walk");
    for (const std::string_view separator : {std::string_view("\r\n"), std::string_view("\n")}) {
        std::vector<std::string> pieces;
        for (const std::string& piece : split_text(text, separator)) {
            pieces.push_back(utf8_to_gb18030(piece));
        }
        FUZZ_EXPECT(pieces == text_split(gb, separator),
                    "split_text(\"" + escaped(text) + "\") differs from the walk");
    }
}

}  // namespace
}  // namespace tavrin::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::test;
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const auto raw_start = input.ConsumeIntegral<std::int32_t>();
    const auto raw_count = input.ConsumeIntegral<std::int32_t>();
    const std::string sought = input.ConsumeRandomLengthString(12);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::int32_t start = position_near(raw_start, (choice & 1) != 0, text.size());
    const std::int32_t count = position_near(raw_count, (choice & 2) != 0, text.size());

    check_find(text, sought, start);
    check_find(text, "\"", start);
    check_middle(text, start, count);
    check_trim(text);
    check_split(text, sought);
    check_split(text, "\r\n");
    check_queue_lines(text);
    return 0;
}

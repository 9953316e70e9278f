// Turns the Encoding Standard's gb18030 index and ranges index
// (third_party/whatwg-encoding) into the C++ tables of text/gb18030_index.h.
// Run by the build:
//   gb18030_index_maker INDEX RANGES OUTPUT
// Anything unexpected in the files (a malformed line, a pointer missing or
// twice, ranges out of order) stops the build with the line that broke it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kTwoBytePointers = 126 * 190;  // leads 81-FE, trails 40-7E and 80-FE
// 39420 is one past the last four-byte pointer below U+10000 (84 31 A4 39 is 39419). check_ranges
// ends the last range below U+10000 here, not at the next range's start, 189000.
constexpr std::uint32_t kFourByteBmpPointers = 39420;  // 81 30 81 30 to 84 31 A4 39

// One data line of an index file. read_index admits it only with a pointer of 0 or more and a code
// point of at most 0x10FFFF that is not a surrogate.
struct Entry {
    std::uint32_t pointer;
    std::uint32_t code_point;
};

struct IndexFile {
    std::string name;
    std::vector<std::string> header;  // the comment lines, the standard's identifier and date among them
    std::vector<Entry> entries;
};

// The lines of an index: "# ..." comments, blank lines, and "pointer<TAB>0xCODE<TAB>name".
IndexFile read_index(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path + ": cannot be read");
    }
    IndexFile file;
    // The text after the last '/'. With no '/' at all, find_last_of gives npos, npos + 1 wraps to
    // 0, and the whole path is kept.
    file.name = path.substr(path.find_last_of('/') + 1);
    std::string line;
    // Numbering starts at 1 and counts comment and blank lines too, so an error names the line as
    // an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            file.header.push_back(line);
            continue;
        }
        std::istringstream fields(line);
        // A negative pointer is read as written and rejected by pointer < 0. A missing or
        // non-numeric one fails the stream instead, which !fields catches.
        long long pointer = -1;
        std::string code_point;
        fields >> pointer >> code_point;
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            // Examples: "0x20AC" gives used 4 against a size of 6, which is accepted. "0x12G"
            // stops at the G, so used + 2 differs from the size and the line is rejected. A value
            // without "0x", or one stoul throws on, leaves used at 0, which is also rejected. The
            // name field after the code point is never read.
            value = code_point.starts_with("0x") ? std::stoul(code_point.substr(2), &used, 16) : 0;
        } catch (const std::exception&) {
            used = 0;
        }
        if (!fields || pointer < 0 || used == 0 || used + 2 != code_point.size() || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a pointer and a code point");
        }
        // Strictly rising pointers also rule out duplicates. A gap is allowed here; check_index
        // rejects one in the two-byte index.
        if (!file.entries.empty() && pointer <= file.entries.back().pointer) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": pointers out of order");
        }
        file.entries.push_back({static_cast<std::uint32_t>(pointer), static_cast<std::uint32_t>(value)});
    }
    return file;
}

// The entry at position i must have pointer i, so the 23940 entries leave no gap. Code points from
// 0x80 to 0xFFFF fit the char16_t kTwoByte and give the decoder two- or three-byte UTF-8 only.
void check_index(const IndexFile& index) {
    // Every two-byte code is a character: the decoder relies on it.
    if (index.entries.size() != kTwoBytePointers) {
        throw std::runtime_error("index-gb18030: " + std::to_string(index.entries.size()) + " pointers, not " +
                                 std::to_string(kTwoBytePointers));
    }
    for (std::uint32_t pointer = 0; pointer < kTwoBytePointers; ++pointer) {
        const Entry& entry = index.entries[pointer];
        if (entry.pointer != pointer || entry.code_point < 0x80 || entry.code_point > 0xFFFF) {
            throw std::runtime_error("index-gb18030: pointer " + std::to_string(entry.pointer) +
                                     " is not a character below U+10000 in its place");
        }
    }
}

void check_ranges(const IndexFile& ranges) {
    const std::vector<Entry>& entries = ranges.entries;
    // From 81 30 81 30 (U+0080) up; the last range runs from 90 30 81 30 (U+10000) to U+10FFFF.
    if (entries.empty() || entries.front().pointer != 0 || entries.front().code_point != 0x80 ||
        entries.back().pointer != 189000 || entries.back().code_point != 0x10000) {
        throw std::runtime_error("index-gb18030-ranges: does not run from U+0080 to the supplementary planes");
    }
    // Each range runs to the next one; the last below U+10000 to 84 31 A4 39.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Entry& range = entries[i - 1];
        // Each range ends where the next begins, capped at 39420. The cap matters for the last
        // range below U+10000, whose successor starts at 189000. The final entry is never the
        // range here, so the checks above bound it.
        const std::uint32_t end = std::min(entries[i].pointer, kFourByteBmpPointers);
        // For example, a range at pointer 0 (U+0080) followed by one at pointer 36 ends at U+0080
        // + 36 - 1 = U+00A3. That must stay below the next range's code point and within U+FFFF.
        const std::uint32_t last_code_point = range.code_point + (end - range.pointer) - 1;
        // read_index already makes pointers rise, but the cap can bring end down to or below a
        // range's start.
        if (range.pointer >= end || last_code_point >= entries[i].code_point || last_code_point > 0xFFFF) {
            throw std::runtime_error("index-gb18030-ranges: the range at pointer " + std::to_string(range.pointer) +
                                     " overlaps the next");
        }
    }
}

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    // Pads with zeros to at least `digits` upper-case hex digits. A larger value simply prints
    // more digits, and 16 bytes hold "0x", eight digits and the terminator.
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

void write_header(std::ostream& out, const IndexFile& index, const IndexFile& ranges) {
    out << "// Made at build time by src/text/gb18030_index_maker.cpp from\n"
           "// third_party/whatwg-encoding/index-gb18030.txt and index-gb18030-ranges.txt\n"
           "// (the WHATWG Encoding Standard, CC BY 4.0). Not to be edited: see\n"
           "// text/gb18030_index.h.\n";
    // Only the text after "# Identifier: " or "# Date: " is copied, appended after each file's
    // name on one comment line of the output.
    for (const IndexFile* file : {&index, &ranges}) {
        out << "// " << file->name << ":";
        for (const std::string& line : file->header) {
            for (const std::string_view field : {"# Identifier: ", "# Date: "}) {
                if (line.starts_with(field)) {
                    out << " " << line.substr(field.size());
                }
            }
        }
        out << "\n";
    }
    out << "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace tavrin::gb18030_index {\n\n";

    out << "// The code point of each two-byte pointer.\n"
        << "inline constexpr std::array<char16_t, " << index.entries.size() << "> kTwoByte{{";
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        out << (i % 12 == 0 ? "\n    " : " ") << hex(index.entries[i].code_point, 4) << ",";
    }
    out << "\n}};\n\n";

    out << "// The ranges: the first pointer of each and its code point.\n"
        << "inline constexpr std::array<std::uint32_t, " << ranges.entries.size() << "> kRangePointers{{";
    for (std::size_t i = 0; i < ranges.entries.size(); ++i) {
        out << (i % 10 == 0 ? "\n    " : " ") << ranges.entries[i].pointer << "u,";
    }
    out << "\n}};\n"
        << "inline constexpr std::array<char32_t, " << ranges.entries.size() << "> kRangeCodePoints{{";
    for (std::size_t i = 0; i < ranges.entries.size(); ++i) {
        out << (i % 10 == 0 ? "\n    " : " ") << hex(ranges.entries[i].code_point, 4) << ",";
    }
    out << "\n}};\n\n}  // namespace tavrin::gb18030_index\n";
}

}  // namespace

// Exit status: 2 for a wrong argument count, 1 for any error thrown, 0 on success. Both files are
// read and checked before any output is opened, so bad input writes nothing.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: gb18030_index_maker INDEX RANGES OUTPUT\n";
        return 2;
    }
    try {
        const IndexFile index = read_index(argv[1]);
        const IndexFile ranges = read_index(argv[2]);
        check_index(index);
        check_ranges(ranges);
        // Written aside and then moved, so that a failed run leaves no half table behind.
        const std::string output = argv[3];
        const std::string partial = output + ".part";
        {
            // trunc replaces a .part file left by an earlier failed run.
            std::ofstream out(partial, std::ios::trunc);
            write_header(out, index, ranges);
            // Checking the flush catches a write error before the rename. The inner block closes
            // the stream before the file is moved.
            if (!out.flush()) {
                throw std::runtime_error(partial + ": cannot be written");
            }
        }
        // If the move fails, the .part file stays and the output is not replaced.
        if (std::rename(partial.c_str(), output.c_str()) != 0) {
            throw std::runtime_error(output + ": cannot be written");
        }
    } catch (const std::exception& error) {
        std::cerr << "gb18030_index_maker: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

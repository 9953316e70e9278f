// The value model's GB18030 against the system's converter (glibc's iconv),
// a reading made apart from both the model and the program: they agree on
// every Unicode scalar value but the thirty where that converter is known to
// lack GB18030-2022's forms.

#include "support/value_model/desktop_gb18030.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <set>
#include <string>

namespace tavrin::test {
namespace {

// One conversion by the system's converter; nothing when it refuses.
class SystemConverter {
public:
    SystemConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~SystemConverter() { iconv_close(handle_); }
    SystemConverter(const SystemConverter&) = delete;
    SystemConverter& operator=(const SystemConverter&) = delete;

    bool is_open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> operator()(std::string_view input) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        std::string input_copy(input);
        char* in = input_copy.data();
        std::size_t in_left = input_copy.size();
        char output[16];
        char* out = output;
        std::size_t out_left = sizeof output;
        if (iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) {
            return std::nullopt;
        }
        return std::string(output, sizeof output - out_left);
    }

private:
    iconv_t handle_;
};

std::string utf32_of(char32_t c) {
    return {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
            static_cast<char>(c >> 24)};
}

// glibc refuses these private-use code points (GB18030-2022 gave them
// four-byte forms), and writes the six Extension B characters as FE51, FE52,
// FE53, FE6C, FE76 and FE91, codes that GB18030 gives to U+E816 ...
const std::set<char32_t> kKnownDifferences{
    0xE78D, 0xE78E, 0xE78F, 0xE790,  0xE791,  0xE792,  0xE793,  0xE794,  0xE795,  0xE796,
    0xE81E, 0xE826, 0xE82B, 0xE82C,  0xE832,  0xE843,  0xE854,  0xE864,  0xE816,  0xE817,
    0xE818, 0xE831, 0xE83B, 0xE855,  0x20087, 0x20089, 0x200CC, 0x215D7, 0x2298F, 0x241FE,
};

TEST(DesktopGb18030, AgreesWithTheSystemConverterButWhereItLacksForms) {
    SystemConverter to_gb18030("GB18030", "UTF-32LE");
    SystemConverter from_gb18030("UTF-32LE", "GB18030");
    ASSERT_TRUE(to_gb18030.is_open() && from_gb18030.is_open());
    std::set<char32_t> differences;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string form = desktop_gb18030_form(c);
        ASSERT_EQ(desktop_gb18030_character(form), c) << std::hex << "U+" << static_cast<unsigned long>(c);
        if (to_gb18030(utf32_of(c)) != form || from_gb18030(form) != utf32_of(c)) {
            differences.insert(c);
        }
    }
    EXPECT_EQ(differences, kKnownDifferences);
}

TEST(DesktopGb18030, ReadsOnlyWholeCodes) {
    for (const std::string& bytes : {std::string("\x80"), std::string("\xFF"), std::string("\x81"),
                                     std::string("\x81\x30"), std::string("\x81\x7F"), std::string("\x81\x30\x81"),
                                     std::string("\x84\x31\xA5\x30"), std::string("\xE3\x32\x9A\x36"),
                                     std::string("\xD6\xD0\xCE")}) {
        EXPECT_EQ(desktop_gb18030_character(bytes), std::nullopt) << ::testing::PrintToString(bytes);
    }
    EXPECT_EQ(desktop_gb18030_character("\x84\x31\xA4\x39"), U'\uFFFF');
    EXPECT_EQ(desktop_gb18030_character("\xE3\x32\x9A\x35"), U'\U0010FFFF');
}

TEST(DesktopGb18030, ConvertsUtf8WholeOrReplacesEachBadByte) {
    std::string out;
    EXPECT_TRUE(append_desktop_gb18030("a\xE4\xB8\xAD", out, false));
    EXPECT_EQ(out, "a\xD6\xD0");
    out.clear();
    EXPECT_FALSE(append_desktop_gb18030("a\xE4\xB8", out, false));
    out.clear();
    EXPECT_TRUE(append_desktop_gb18030("\xE4\xB8" "a\xED\xA0\x80", out, true));
    const std::string fffd = "\x84\x31\xA4\x37";
    EXPECT_EQ(out, fffd + fffd + "a" + fffd + fffd + fffd);
}

}  // namespace
}  // namespace tavrin::test

/*
 * Checks the value-model helpers against fixed cases: byte order with prefixes and high bytes,
 * joining with empty parts, and cutting at a zero byte.
 */
#include "support/value_model/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::test {
namespace {

struct CompareCase {
    std::string a;
    std::string b;
    int expected;
};

TEST(TextCompare, OrdersBytesUnsignedAndPrefixesFirst) {
    // "p\xFF" against "pq" gives 1 only when bytes compare unsigned: 0xFF is above 'q' (0x71), but
    // read as a signed char it would be below.
    const std::vector<CompareCase> cases = {
        {"", "", 0},                          // a missing text is the empty text
        {"", "p", -1},      {"p", "pq", -1},  // a proper beginning is the lower
        {"pq", "p", 1},     {"q", "p", 1},   {"pq", "pq", 0}, {"\x80", "p", 1},  // bytes compare unsigned
        {"p\xFF", "pq", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_compare(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST(TextConcat, JoinsPartsAndCountsTheirLengths) {
    EXPECT_EQ(text_concat({"", ""}), "");
    const Text entry = text_concat({"pq", "\r\n\r\n"});
    EXPECT_EQ(entry, "pq\r\n\r\n");
    EXPECT_EQ(text_length(entry), 6);
    EXPECT_EQ(text_concat({"a", "", "bc", "d"}), "abcd");
}

TEST(TextFromBytes, StopsAtTheFirstZeroByte) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside each std::string; a plain literal would end at the
    // first zero before the function saw it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pq\0r"s, "pq"}, {"\0p"s, ""}, {""s, ""}, {"pq"s, "pq"}, {"\xD6\xD0\0\xD6\xD0"s, "\xD6\xD0"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(text_from_bytes(bytes), expected);
    }
}

}  // namespace
}  // namespace tavrin::test

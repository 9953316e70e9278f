/*
 * Checks resolve_attribute_references against a table of attribute values and their expected
 * UTF-8, and checks each case a second time through the value model's own resolution, compared in
 * GB18030. It then checks the named-reference table: its size, how many names lack a ";", its
 * order, and how longest_named_reference picks a match.
 */
#include "text/html_character_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/value_model/display_encoding.h"
#include "support/value_model/markup_reference.h"

namespace tavrin::test {
namespace {

TEST(ResolveAttributeReferences, AsAnAttributeValueHasThem) {
    const struct {
        const char* value;
        const char* resolved;
    } cases[] = {
        {"?a=1&amp;b=2", "?a=1&b=2"},
        {"?a=1&#38;b=2", "?a=1&b=2"},
        {"?a=1&#x26;b=2", "?a=1&b=2"},
        {"?a=1&#X26;b=2", "?a=1&b=2"},
        {"&quot;&lt;&gt;&apos;", "\"<>'"},
        {"caf&eacute;.mp4", "caf\xC3\xA9.mp4"},
        {"&AMP;&Eacute;", "&\xC3\x89"},
        {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},  // two characters
        {"&nGt;", "\xE2\x89\xAB\xE2\x83\x92"},                  // longer than its name
        // Without ";": only the names the table has so, and not before
        // "=" or a letter or digit.
        {"?a=1&amp", "?a=1&"},
        {"?a=1&amp b", "?a=1& b"},
        {"?a=1&amp;", "?a=1&"},
        {"?a=1&ampb=2", "?a=1&ampb=2"},
        {"?a=1&amp=2", "?a=1&amp=2"},
        {"?x&amp1", "?x&amp1"},
        {"&eacute.mp4", "\xC3\xA9.mp4"},
        {"&eacutex", "&eacutex"},
        {"&notit;", "&notit;"},  // "&not" before a letter stays
        {"&notin;", "\xE2\x88\x89"},
        {"&not-a", "\xC2\xAC-a"},
        {"&quot", "\""},
        {"&apos", "&apos"},  // only with its ";"
        // Not a reference: stays as written.
        {"a & b", "a & b"},
        {"&", "&"},
        {"&&amp;", "&&"},
        {"&unknown;", "&unknown;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xg", "&#xg"},
        // Numbers, ";" or not.
        {"&#65", "A"},
        {"&#65x", "Ax"},
        {"&#x41;&#x4e2d;", "A\xE4\xB8\xAD"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#128;&#150;&#159;", "\xE2\x82\xAC\xE2\x80\x93\xC5\xB8"},
        {"&#129;", "\xC2\x81"},  // no windows-1252 character there: stays
        {"&#13;", "\r"},
    };
    // Each case is checked two ways. The program's result must equal the expected UTF-8. The
    // model's Walk::units result must equal that same UTF-8 turned into GB18030, so the program
    // and the model must agree on every case.
    for (const auto& c : cases) {
        const std::string resolved = resolve_attribute_references(c.value);
        EXPECT_EQ(resolved, c.resolved) << c.value;
        // The reference, written apart, in GB18030.
        EXPECT_EQ(resolved_attribute_value(c.value, Walk::units), utf8_to_gb18030(c.resolved)) << c.value;
    }
}

TEST(NamedReferences, HoldTheWholeTableInOrder) {
    const std::span<const NamedReference> table = named_references();
    EXPECT_EQ(table.size(), 2231u);
    // These 106 are the names the table also holds without a ";". They are the only ones that
    // resolve bare, as "&amp" and "&eacute" do in the cases above.
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [](const NamedReference& r) { return r.name.back() != ';'; }),
              106);
    // The order is by the names' own operator<, with no ties allowed to matter. Checking it is
    // what makes a search by name over the table valid.
    EXPECT_TRUE(
        std::is_sorted(table.begin(), table.end(),
                       [](const NamedReference& a, const NamedReference& b) { return a.name < b.name; }));
    // The longest name that is a prefix of the input wins. Here "CounterClockwiseContourIntegral;"
    // matches and the "x" after it is ignored. "ampx" gives the bare "amp" entry, and an input
    // that no name begins gives nullptr.
    EXPECT_EQ(longest_named_reference("CounterClockwiseContourIntegral;x")->text, "\xE2\x88\xB3");
    EXPECT_EQ(longest_named_reference("ampx")->name, "amp");
    EXPECT_EQ(longest_named_reference("xyzzy"), nullptr);
}

}  // namespace
}  // namespace tavrin::test

#pragma once
// The one road by which text from a page (GB18030) leaves the command line as
// UTF-8. Whatever the terminal or a reader of the output must be kept safe
// from belongs here, so that no output path can miss it.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace tavrin {

// For a line of text output (tsv, the addresses of an aria2 input file) and
// for messages on standard error.
std::string shown_text(std::string_view gb18030);

// The same for page text that already is UTF-8 (a page searched as it
// arrived): what `shown_text` gives for its GB18030 form, without the round
// trip. Whatever `shown_text` keeps out, this must keep out too.
std::string shown_utf8_text(std::string_view utf8);

// For a string value of a JSON record, which `json_line` then writes.
std::string json_text(std::string_view gb18030);

// A JSON record as one line of UTF-8 (no line break at its end): JSON's
// escapes stand for whatever a string must not hold as it is.
std::string json_line(const nlohmann::ordered_json& record);

}  // namespace tavrin

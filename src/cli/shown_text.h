#pragma once
// The one road by which text from a page leaves the command line. Whatever
// the terminal or a reader of the output must be kept safe from belongs here,
// so that no output path can miss it.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace tavrin {

// For a line of text output (tsv, the addresses of an aria2 input file) and
// for messages on standard error. The tabs and line feeds left in `text` are
// the command line's own layout and stay.
std::string shown_text(std::string_view text);
// The same, appended to `out`.
void append_shown_text(std::string& out, std::string_view text);
// Whether shown_text would give `text` back as it is.
bool shown_as_it_stands(std::string_view text);

// A JSON record as one line of UTF-8 (no line break at its end): JSON's
// escapes stand for whatever a string must not hold as it is.
std::string json_line(const nlohmann::ordered_json& record);

}  // namespace tavrin

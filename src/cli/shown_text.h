#pragma once
// The one road by which text from a page (GB18030) leaves the command line as
// UTF-8. Whatever the terminal or a reader of the output must be kept safe
// from belongs here, so that no output path can miss it.

#include <string>
#include <string_view>

namespace tavrin {

// For a line of text output (tsv, the addresses of an aria2 input file) and
// for messages on standard error.
std::string shown_text(std::string_view gb18030);

// For a string value of a JSON record; the JSON writer escapes what JSON
// requires.
std::string json_text(std::string_view gb18030);

}  // namespace tavrin

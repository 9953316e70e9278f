#pragma once
// aria2's secret in texts the program shows. Every request carries it as
// "token:SECRET", and an endpoint that quotes a request back in its error
// (or something posing as aria2 that echoes what it got) would otherwise
// put it on the screen. All texts are UTF-8; only ASCII delimiters are looked
// at, so no character is ever split.

#include <string>
#include <string_view>

namespace tavrin {

// `text` with the secret shown as "***": wherever `secret` stands as it is or
// as JSON writes it inside a string, and after every "token:" up to the end
// of its value (a quote, a comma, a bracket or brace, white space or a
// control character; a backslash takes the character after it along). An
// empty `secret` masks only what follows "token:".
std::string text_without_aria2_token(std::string_view text, std::string_view secret);

}  // namespace tavrin

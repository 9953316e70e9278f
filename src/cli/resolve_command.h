#pragma once
// `tavrin-links-cli resolve`: lesson URLs in, download addresses out.

#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/reported_resolve.h"

namespace tavrin {

// Resolves each line (taken unchanged as a URL) as 解析(&P) does,
// with `options` (pages at a time, the bounds of each fetch), and prints one
// address a line in the order of the lines; a line that gave no
// address prints an empty line and its reason goes to standard error. Returns
// the exit status: 0 when every line gave an address, 1 otherwise (no line at
// all included).
int resolve_lesson_urls(const std::vector<std::string>& lines, const BatchOptions& options, Console& console);

}  // namespace tavrin

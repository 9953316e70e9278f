#pragma once
// Where the memory of fetched pages comes from.

namespace tavrin {

// Makes every allocation of 128 KiB or more (page bodies, converted pages)
// a mapping of its own, given back to the system when freed. By default glibc
// raises that threshold each time such a block is freed, up to 32 MiB, so
// after a large course page the next pages of a few MiB come from the heap and
// stay resident after the run: 47 MB in the window after six lesson pages that
// never end. Call once, early in main(), in a program that runs many fetches.
void return_page_memory_when_freed();

}  // namespace tavrin

#pragma once
// The three standard descriptors of a program that was started with some of
// them closed (`prog >&-`, a desktop that gives none).

namespace tavrin {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// nothing the program opens later (a socket, a temporary file, a font) takes
// its number and receives what was meant for standard output or error. Each
// is opened the other way round (standard input for writing, the other two
// for reading), so that a read or write there still fails as on a closed
// descriptor (EBADF) and the program still reports it. Call first thing in
// main(), before anything opens a file.
void occupy_closed_standard_descriptors();

}  // namespace tavrin

#pragma once
// Ending a lesson page's download once its address is decided.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace tavrin {

// A watch for one lesson page that says, while the page arrives, when the
// rest of it can no longer change the address cut out of it, so that its
// transfer can stop there: called with the whole body so far, it gives how
// many leading bytes to keep once the address is decided.
//
// The address depends only on the page up to the double quote that closes it
// (or up to the first zero byte, where the page text ends). But where the
// prefix and the quote are found depends on how the page is read: as
// characters once it is decoded, or by two-byte units on its raw bytes (bytes
// that read as neither UTF-8 nor GB18030), and which reading applies is
// decided on the whole page. So the watch follows both readings and decides
// only when both found the same ASCII address, or both found none before a
// zero byte. A page where the two differ, or whose address holds other bytes,
// is read to its end.
class AddressWatch {
public:
    explicit AddressWatch(std::string_view resource_prefix);

    std::optional<std::size_t> operator()(std::string_view body);

private:
    struct Readings;
    // Shared by copies (a std::function copies what it holds); each transfer
    // makes its own watch.
    std::shared_ptr<Readings> readings_;
};

}  // namespace tavrin

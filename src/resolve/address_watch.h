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
// The address depends only on the page up to the quote that ends it (also
// as requested: whether it stands in an attribute, whose character references
// are resolved, depends on the markup before it). But
// where the prefix is found depends on how the page is read, as UTF-8 or as
// GB18030 (where the prefix's first byte may end a two-byte character), and
// which reading applies is decided on the whole page. So the watch follows
// both readings and decides only when both found the same address and it is
// ASCII, which reads the same in both. A page with another address, or none,
// or a UTF-16 page (by its byte order mark or its "<?x" in UTF-16), is read
// to its end.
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

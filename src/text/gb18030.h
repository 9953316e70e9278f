#pragma once
// GB18030, the encoding of the Chinese Windows desktop, in which a URL goes
// out on the wire.

#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

// A text in GB18030.
class Gb18030 {
public:
    Gb18030() = default;
    explicit Gb18030(std::string bytes) : bytes_(std::move(bytes)) {}

    std::string_view view() const { return bytes_; }

private:
    std::string bytes_;
};

// Every Unicode scalar value has a GB18030 form and reads back as itself
// (text/gb18030_bridge.h); a byte that is not UTF-8 becomes the form of
// U+FFFD.
Gb18030 encode_gb18030(std::string_view utf8);

}  // namespace tavrin

#include "text/gb18030_bridge.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "text/iconv_converter.h"

namespace tavrin {

namespace {

struct OwnForm {
    char32_t code_point;
    std::string_view utf8;
    std::string_view gb18030;
};

// See the header for why each is here.
constexpr std::array<OwnForm, 30> kOwnForms{{
    {0xE78D, "\xEE\x9E\x8D", "\x84\x31\x82\x36"},
    {0xE78E, "\xEE\x9E\x8E", "\x84\x31\x82\x38"},
    {0xE78F, "\xEE\x9E\x8F", "\x84\x31\x82\x37"},
    {0xE790, "\xEE\x9E\x90", "\x84\x31\x82\x39"},
    {0xE791, "\xEE\x9E\x91", "\x84\x31\x83\x30"},
    {0xE792, "\xEE\x9E\x92", "\x84\x31\x83\x31"},
    {0xE793, "\xEE\x9E\x93", "\x84\x31\x83\x32"},
    {0xE794, "\xEE\x9E\x94", "\x84\x31\x83\x33"},
    {0xE795, "\xEE\x9E\x95", "\x84\x31\x83\x34"},
    {0xE796, "\xEE\x9E\x96", "\x84\x31\x83\x35"},
    {0xE81E, "\xEE\xA0\x9E", "\x82\x35\x90\x37"},
    {0xE826, "\xEE\xA0\xA6", "\x82\x35\x90\x38"},
    {0xE82B, "\xEE\xA0\xAB", "\x82\x35\x90\x39"},
    {0xE82C, "\xEE\xA0\xAC", "\x82\x35\x91\x30"},
    {0xE832, "\xEE\xA0\xB2", "\x82\x35\x91\x31"},
    {0xE843, "\xEE\xA1\x83", "\x82\x35\x91\x32"},
    {0xE854, "\xEE\xA1\x94", "\x82\x35\x91\x33"},
    {0xE864, "\xEE\xA1\xA4", "\x82\x35\x91\x34"},
    {0xE816, "\xEE\xA0\x96", "\xFE\x51"},
    {0xE817, "\xEE\xA0\x97", "\xFE\x52"},
    {0xE818, "\xEE\xA0\x98", "\xFE\x53"},
    {0xE831, "\xEE\xA0\xB1", "\xFE\x6C"},
    {0xE83B, "\xEE\xA0\xBB", "\xFE\x76"},
    {0xE855, "\xEE\xA1\x95", "\xFE\x91"},
    {0x20087, "\xF0\xA0\x82\x87", "\x95\x32\x90\x31"},
    {0x20089, "\xF0\xA0\x82\x89", "\x95\x32\x90\x33"},
    {0x200CC, "\xF0\xA0\x83\x8C", "\x95\x32\x97\x30"},
    {0x215D7, "\xF0\xA1\x97\x97", "\x95\x36\xB9\x37"},
    {0x2298F, "\xF0\xA2\xA6\x8F", "\x96\x30\xBA\x35"},
    {0x241FE, "\xF0\xA4\x87\xBE", "\x96\x35\xB6\x30"},
}};

// One way through the bridge.
struct Direction {
    const char* from;
    const char* to;
    std::string_view OwnForm::*source;
    std::string_view OwnForm::*target;
    // Every own form that the system's converter would read as another
    // character, rather than refuse, begins with this byte in the source.
    char taken_lead;
    std::string_view replacement;  // U+FFFD in the target
    // The output most pages need, in halves of the input's length: Chinese
    // text shrinks from three bytes to two, and grows back.
    std::size_t expected_halves;
};

constexpr Direction kUtf8ToGb18030{
    .from = "UTF-8",
    .to = "GB18030",
    .source = &OwnForm::utf8,
    .target = &OwnForm::gb18030,
    .taken_lead = '\xF0',
    .replacement = "\x84\x31\xA4\x37",
    .expected_halves = 2,
};
const OwnForm* own_form_at(const Direction& direction, std::string_view input, std::size_t at) {
    const std::string_view rest = input.substr(at);
    for (const OwnForm& form : kOwnForms) {
        const std::string_view source = form.*direction.source;
        if (rest.size() >= source.size() && rest[0] == source[0] && rest.starts_with(source)) {
            return &form;
        }
    }
    return nullptr;
}

// Finds where an own form that the system's converter would misread begins
// in the bytes (whether a character begins there is for the caller to know).
// Each stretch of the input is searched once, however often it is asked.
class TakenFormFinder {
public:
    TakenFormFinder(const Direction& direction, std::string_view input)
        : direction_(direction), input_(input) {
        for (const OwnForm& form : kOwnForms) {
            const std::string_view source = form.*direction.source;
            if (source[0] == direction.taken_lead) {
                second_bytes_[static_cast<unsigned char>(source[1])] = true;
            }
        }
    }

    // The first such position at or after `from`; the input's size when none.
    std::size_t next(std::size_t from) {
        if (from >= searched_from_ && from <= found_) {
            return found_;
        }
        searched_from_ = from;
        found_ = search(from);
        return found_;
    }

private:
    std::size_t search(std::size_t from) const {
        while (from < input_.size()) {
            const void* hit = std::memchr(input_.data() + from, direction_.taken_lead, input_.size() - from);
            if (!hit) {
                break;
            }
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - input_.data());
            // Most hits (emoji after F0, GBK characters ending in FE) fail at the next byte.
            if (at + 1 < input_.size() && second_bytes_[static_cast<unsigned char>(input_[at + 1])] &&
                own_form_at(direction_, input_, at)) {
                return at;
            }
            from = at + 1;
        }
        return input_.size();
    }

    const Direction& direction_;
    std::string_view input_;
    std::array<bool, 256> second_bytes_{};
    std::size_t searched_from_ = 1;
    std::size_t found_ = 0;  // with the above: nothing searched yet
};

// Where converted bytes go: the end of the caller's string, grown ahead of
// the converter and cut to what was written at the end.
class Sink {
public:
    Sink(std::string& output, std::size_t expected) : output_(output), written_(output.size()) {
        output_.resize(written_ + expected + 16);
    }
    ~Sink() { output_.resize(written_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    char* room(std::size_t& left) {
        left = output_.size() - written_;
        return output_.data() + written_;
    }
    void wrote(std::size_t count) { written_ += count; }
    void grow(std::size_t more) { output_.resize(output_.size() + more); }
    void append(std::string_view bytes) {
        if (output_.size() - written_ < bytes.size()) {
            output_.resize(written_ + bytes.size() + 64);
        }
        std::memcpy(output_.data() + written_, bytes.data(), bytes.size());
        written_ += bytes.size();
    }

private:
    std::string& output_;
    std::size_t written_;
};

bool run_bridge(const Direction& direction, IconvConverter& converter, std::string_view input,
                std::string& output) {
    if (!converter.is_open()) {
        return false;
    }
    Sink sink(output, input.size() / 2 * direction.expected_halves);
    const std::size_t size = input.size();
    TakenFormFinder taken_forms(direction, input);
    std::size_t at = 0;
    // Past a character that runs on over the start of a form, the form is
    // that character's tail: runs end only at forms from here on.
    std::size_t forms_from = 0;
    while (at < size) {
        const std::size_t run_end = taken_forms.next(std::max(at, forms_from));
        if (run_end == at) {
            // A character begins here (the run before it ended cleanly).
            const OwnForm& form = *own_form_at(direction, input, at);
            sink.append(form.*direction.target);
            at += (form.*direction.source).size();
            continue;
        }
        // iconv takes its input through a pointer to non-const; it never writes there.
        char* in = const_cast<char*>(input.data() + at);
        std::size_t in_left = run_end - at;
        int error = 0;
        for (;;) {
            std::size_t out_left = 0;
            char* out = sink.room(out_left);
            const std::size_t room = out_left;
            const std::size_t result = converter.convert(&in, &in_left, &out, &out_left);
            error = result == IconvConverter::kFailed ? errno : 0;
            sink.wrote(room - out_left);
            if (error != E2BIG) {
                break;
            }
            sink.grow(in_left + 64);
        }
        const std::size_t stopped = static_cast<std::size_t>(in - input.data());
        if (error == 0) {
            at = run_end;
            continue;
        }
        converter.reset();
        if (const OwnForm* form = own_form_at(direction, input, stopped)) {
            // One the system's converter refuses.
            sink.append(form->*direction.target);
            at = stopped + (form->*direction.source).size();
            continue;
        }
        if (error == EINVAL && run_end < size) {
            // The character at `stopped` goes on past the run's end.
            at = stopped;
            forms_from = run_end + 1;
            continue;
        }
        sink.append(direction.replacement);
        at = stopped + 1;
        forms_from = 0;
    }
    return true;
}

}  // namespace

bool append_utf8_as_gb18030(std::string_view utf8, std::string& out) {
    IconvConverter converter(kUtf8ToGb18030.to, kUtf8ToGb18030.from);
    return run_bridge(kUtf8ToGb18030, converter, utf8, out);
}

}  // namespace tavrin

#include "listing/course_page_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "listing/lesson_pattern.h"
#include "text/gb18030_decoder.h"
#include "text/page_text.h"
#include "text/piece_decoder.h"

namespace tavrin {

namespace {

// The window is searched again once this much has arrived, or once it has
// doubled since a search that found an unfinished lesson in it, so that a
// lesson that goes on for megabytes is not searched from its start again for
// every piece.
constexpr std::size_t kSearchStep = 64 * 1024;
// The new bytes that first go to finish the window's unfinished lesson: a
// lesson is a few hundred bytes.
constexpr std::size_t kSeamBytes = 4 * 1024;

PageEncoding page_encoding(PieceEncoding encoding) {
    return encoding == PieceEncoding::gb18030 ? PageEncoding::gb18030 : PageEncoding::utf8;
}

bool plain_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

// One cell of a lesson, read as the whole page's text would have it. The
// byte after the cell ("<" or a double quote of the pattern's next piece)
// goes through the decoder with it, so that a character left unfinished at
// the cell's end becomes what it becomes before that byte in the page; it
// comes out as itself, last, and is dropped.
//
// `clean_utf8` says that the page has read as UTF-8 without a fault up to
// the cell, and that the pattern's pieces around it are ASCII: a run of
// valid UTF-8 between two ASCII bytes is valid as it stands.
std::string_view read_cell(std::string_view cell, PieceEncoding encoding, std::string& scratch,
                           bool clean_utf8) {
    if (cell.empty() || (clean_utf8 ? cell.find('\0') == std::string_view::npos : plain_ascii(cell))) {
        return cell;
    }
    if (encoding == PieceEncoding::utf8 && cell.find('\0') == std::string_view::npos &&
        check_utf8(cell).valid(cell)) {
        return cell;
    }
    const std::string_view with_end(cell.data(), cell.size() + 1);
    scratch.clear();
    if (encoding == PieceEncoding::gb18030) {
        append_gb18030_lossy(with_end, &scratch);
    } else {
        append_utf8_lossy(with_end, &scratch);
    }
    scratch.pop_back();
    show_zero_bytes(scratch);
    return scratch;
}

bool same_cells(const LessonCells& a, const LessonCells& b) {
    return a.number == b.number && a.title == b.title && a.path == b.path;
}

}  // namespace

struct CoursePageReader::State {
    enum class Mode {
        deciding,      // the first bytes cannot tell the encoding yet
        one_encoding,  // declared: UTF-8 or GB18030
        guessing,      // nothing read is declared: both, until the end decides
        whole,         // UTF-16: kept whole and read at the end
    };

    State(std::string_view type, LessonTaker taker) : content_type(type), take(std::move(taker)) {}

    void feed(std::string_view bytes) {
        fed += bytes.size();
        switch (mode) {
            case Mode::deciding:
                first_bytes.append(bytes);
                if (first_bytes.size() >= decide_at) {
                    decide(false);
                }
                break;
            case Mode::whole:
                whole.append(bytes);
                break;
            case Mode::one_encoding:
            case Mode::guessing:
                read(bytes);
                break;
        }
    }

    void decide(bool ended) {
        const PageDeclaration declared =
            declared_page_encoding(first_bytes, PageResponse{content_type, true}, ended);
        if (declared.state == DeclarationState::need_more_bytes && !ended) {
            // Asked again once they have doubled, so that a page that comes a
            // byte at a time is not read from its start for every byte.
            decide_at = 2 * first_bytes.size();
            return;
        }
        std::string bytes = std::move(first_bytes);
        first_bytes = std::string();
        if (!declared.encoding) {
            mode = Mode::guessing;
            unread_declaration = declared.unread_declaration;
            decoders[0].emplace(PieceEncoding::utf8);
            decoders[1].emplace(PieceEncoding::gb18030);
        } else if (*declared.encoding == PageEncoding::utf8 || *declared.encoding == PageEncoding::gb18030) {
            mode = Mode::one_encoding;
            encoding =
                *declared.encoding == PageEncoding::gb18030 ? PieceEncoding::gb18030 : PieceEncoding::utf8;
            decoders[0].emplace(encoding);
        } else {
            mode = Mode::whole;
            whole = std::move(bytes);
            return;
        }
        read(std::string_view(bytes).substr(std::min(declared.byte_order_mark, bytes.size())));
    }

    void read(std::string_view bytes) {
        for (std::optional<PieceDecoder>& decoder : decoders) {
            if (decoder) {
                decoder->feed(bytes, nullptr);
            }
        }
        if (search_ended) {
            return;
        }
        if (window.size() + bytes.size() < search_at || window.size() >= kSearchStep) {
            // Little has arrived yet, or a lesson goes on for long: the bytes
            // are gathered and searched together.
            window.append(bytes);
            if (window.size() >= search_at) {
                search(false);
            }
            return;
        }
        search_arriving(bytes);
    }

    void search_now() {
        if ((mode == Mode::one_encoding || mode == Mode::guessing) && !search_ended && !window.empty()) {
            search(false);
        }
    }

    // Where a search of a text left off: from where an unfinished lesson may
    // begin (`rest`), or a whole chain without a match (`broken`), an error
    // of the search, which ends the search over a whole page too.
    struct Searched {
        std::size_t rest = 0;
        bool broken = false;
    };

    // Hands over every lesson `text` holds whole.
    Searched search_in(std::string_view text) {
        std::size_t searched_to = 0;
        lesson_pattern().for_each_match(text, [&](const MatchRecord& match) {
            found(match, text);
            searched_to = static_cast<std::size_t>(match.groups[0].offset + match.groups[0].length);
        });
        const PieceChain rest = lesson_pattern().earliest_chain(text, searched_to);
        return {rest.begin, rest.complete};
    }

    // Searches the window and keeps from where an unfinished lesson may
    // begin; at the end (`last`) nothing is kept.
    void search(bool last) {
        const Searched searched = search_in(window);
        if (last || searched.broken) {
            search_ended = searched.broken;
            window = std::string();
            return;
        }
        window.erase(0, searched.rest);
        search_at = window.size() + std::max(window.size(), kSearchStep);
    }

    // Searches newly arrived `bytes` mostly where they stand: the window's
    // unfinished lesson is finished with as few of them as it takes (a
    // seam, doubled until it is enough or holds them all), and from where
    // the window's search leaves off among them, the rest are searched in
    // place. Only the bytes an unfinished lesson at their end needs are
    // copied, where gathering would have copied every byte of the page.
    void search_arriving(std::string_view bytes) {
        std::size_t taken = 0;  // the first bytes, appended to the window
        for (std::size_t seam = kSeamBytes;; seam *= 2) {
            const std::size_t upto = std::min(bytes.size(), seam);
            window.append(bytes.substr(taken, upto - taken));
            taken = upto;
            const Searched searched = search_in(window);
            if (searched.broken) {
                search_ended = true;
                window = std::string();
                return;
            }
            const std::size_t kept = window.size() - taken;  // bytes from before `bytes`
            if (searched.rest >= kept) {
                const std::string_view rest = bytes.substr(searched.rest - kept);
                const Searched in_place = search_in(rest);
                if (in_place.broken) {
                    search_ended = true;
                    window = std::string();
                    return;
                }
                window.assign(rest.substr(in_place.rest));
                break;
            }
            window.erase(0, searched.rest);
            if (taken == bytes.size()) {
                break;  // the window's lesson goes on past these bytes
            }
        }
        search_at = window.size() + std::max(window.size(), kSearchStep);
    }

    void found(const MatchRecord& match, std::string_view text) {
        ++lessons;
        const LessonCells raw{match_group_view(match, text, 1), match_group_view(match, text, 3),
                              match_group_view(match, text, 2)};
        const auto read_as = [&](PieceEncoding as, std::array<std::string, 3>& cells_scratch,
                                 bool clean_utf8) {
            return LessonCells{read_cell(raw.number, as, cells_scratch[0], clean_utf8),
                               read_cell(raw.title, as, cells_scratch[1], clean_utf8),
                               read_cell(raw.path, as, cells_scratch[2], clean_utf8)};
        };
        if (mode == Mode::one_encoding) {
            const bool clean_utf8 =
                encoding == PieceEncoding::utf8 && ascii_pieces && decoders[0]->clean_so_far();
            take(read_as(encoding, scratch[0], clean_utf8));
            return;
        }
        const LessonCells as_utf8 = read_as(PieceEncoding::utf8, scratch[0], false);
        const LessonCells as_gb18030 = read_as(PieceEncoding::gb18030, scratch[1], false);
        if (!holding && same_cells(as_utf8, as_gb18030)) {
            take(as_utf8);
            return;
        }
        holding = true;
        held[0].add(as_utf8);
        held[1].add(as_gb18030);
    }

    CoursePageRead finish(bool arrived_whole) {
        if (mode == Mode::deciding) {
            decide(true);
        }
        if (mode == Mode::whole) {
            const CoursePageRead read = read_course_page_lessons(
                Bytes(std::move(whole)), PageResponse{content_type, arrived_whole}, take);
            lessons = read.lessons;
            return read;
        }
        search(true);
        const bool cut = !arrived_whole;
        std::size_t chosen = 0;
        if (mode == Mode::guessing) {
            // As a whole page is guessed: UTF-8 when it reads without a fault
            // but a character cut off at the end, else GB18030 when that reads
            // without one, else whichever replaces fewer, UTF-8 on a tie.
            const std::size_t utf8_faults = decoders[0]->replaced(cut).sequences;
            const std::size_t gb18030_faults = decoders[1]->replaced(cut).sequences;
            const bool utf8_reads = decoders[0]->clean_so_far();
            chosen = utf8_reads || (gb18030_faults != 0 && utf8_faults <= gb18030_faults) ? 0 : 1;
            encoding = chosen == 0 ? PieceEncoding::utf8 : PieceEncoding::gb18030;
            for (std::size_t index = 0; index < held[chosen].size(); ++index) {
                take(held[chosen].cells(index));
            }
        }
        CoursePageRead read;
        read.arrived_whole = arrived_whole;
        read.encoding = page_encoding(encoding);
        read.replaced = decoders[chosen]->finish(cut, nullptr);
        read.unread_declaration = unread_declaration;
        read.lessons = lessons;
        read.outcome = fed == 0       ? CoursePageOutcome::nothing_fetched
                       : lessons == 0 ? CoursePageOutcome::no_lessons
                                      : CoursePageOutcome::lessons_found;
        return read;
    }

    std::string content_type;
    LessonTaker take;
    Mode mode = Mode::deciding;
    std::size_t fed = 0;
    std::string first_bytes;    // while deciding
    std::size_t decide_at = 1;  // the size of `first_bytes` at which to try
    std::string whole;          // UTF-16
    PieceEncoding encoding = PieceEncoding::utf8;
    std::string_view unread_declaration;
    // Counting what cannot be read: the one encoding, or UTF-8 and GB18030.
    std::array<std::optional<PieceDecoder>, 2> decoders;
    // The bytes from where an unfinished lesson may begin.
    std::string window;
    std::size_t search_at = kSearchStep;
    bool search_ended = false;
    std::size_t lessons = 0;
    bool holding = false;
    std::array<LessonCellStore, 2> held;  // while guessing: as UTF-8, as GB18030
    std::array<std::array<std::string, 3>, 2> scratch;
    const bool ascii_pieces = std::all_of(lesson_pattern().pieces().begin(), lesson_pattern().pieces().end(),
                                          [](const std::string& piece) { return plain_ascii(piece); });
};

CoursePageReader::CoursePageReader(std::string_view content_type, LessonTaker take)
    : state_(std::make_unique<State>(content_type, std::move(take))) {}

CoursePageReader::~CoursePageReader() = default;

void CoursePageReader::feed(std::string_view bytes) {
    state_->feed(bytes);
}

CoursePageRead CoursePageReader::finish(bool arrived_whole) {
    return state_->finish(arrived_whole);
}

void CoursePageReader::search_now() {
    state_->search_now();
}

std::size_t CoursePageReader::lessons_found() const {
    return state_->lessons;
}

std::size_t CoursePageReader::bytes_fed() const {
    return state_->fed;
}

}  // namespace tavrin

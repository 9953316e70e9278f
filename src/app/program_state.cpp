/*
 * Builds the empty program state and lets go of its held values one by one, telling an optional
 * observer after each.
 */
#include "app/program_state.h"

#include <utility>

namespace tavrin {

ProgramState build_program_state() {
    return ProgramState{};
}

void release_program_state(ProgramState& state, const ReleaseObserver& observer) {
    // An empty observer is simply skipped.
    const auto released = [&](ProgramValue value) {
        if (observer) {
            observer(value, state);
        }
    };
    CourseListingState& course = state.course;

    // Swapping with an empty value gives the storage back at once.
    ByteSet().swap(course.course_page);
    released(ProgramValue::course_page);
    pattern_release(course.lesson_pattern);
    released(ProgramValue::lesson_pattern);
    // Each match is released on its own before the vector's storage is given back.
    for (MatchRecord& match : course.lesson_matches) {
        match_release(match);
    }
    std::vector<MatchRecord>().swap(course.lesson_matches);
    released(ProgramValue::lesson_matches);
}

}  // namespace tavrin

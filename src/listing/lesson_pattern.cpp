/*
 * Compiles kLessonPattern once, on first call, and returns that shared Pattern.
 */
#include "listing/lesson_pattern.h"

namespace tavrin {

const Pattern& lesson_pattern() {
    static const Pattern pattern(kLessonPattern);
    return pattern;
}

}  // namespace tavrin

/*
 * Lets the user drag the last visible column open from its right-hand divider, even when that
 * column is zero wide. A left press within the style's grip margin of the divider starts a drag
 * that this header handles itself: the new width is the width at the press plus the distance
 * moved, but never less than the minimum. During such a drag, moves and the left release bypass
 * QHeaderView; all other events go to it as usual.
 */
#include "gui/lesson_list_header.h"

#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace tavrin {

LessonListHeader::LessonListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Tracking delivers moves with no button held, so the split cursor can be shown over the
    // divider.
    setMouseTracking(true);
}

int LessonListHeader::lastSection() const {
    // The scan runs in visual order from the right and returns the logical index of the first
    // section that is not hidden. It gives -1 when every section is hidden.
    for (int visual = count() - 1; visual >= 0; --visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical)) {
            return logical;
        }
    }
    return -1;
}

bool LessonListHeader::onLastDivider(int x) const {
    const int last = lastSection();
    // Only an interactive section can be dragged here.
    if (last < 0 || sectionResizeMode(last) != QHeaderView::Interactive) {
        return false;
    }
    const int divider = sectionViewportPosition(last) + sectionSize(last);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    return std::abs(x - divider) <= grip;
}

void LessonListHeader::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && onLastDivider(x)) {
        dragging_ = true;
        dragStartX_ = x;
        dragStartSize_ = sectionSize(lastSection());
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void LessonListHeader::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (dragging_) {
        resizeSection(lastSection(), std::max(minimumSectionSize(), dragStartSize_ + x - dragStartX_));
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton && onLastDivider(x)) {
        setCursor(Qt::SplitHCursor);
    }
}

void LessonListHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

}  // namespace tavrin

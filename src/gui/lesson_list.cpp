/*
 * Sets up the lesson table view and gives free functions that reach its LessonListModel through
 * any QTableView. Each helper obtains the model with qobject_cast and does nothing, or returns an
 * empty result, when the view is null or its model is another type. The view turns Delete, Copy
 * and mouse right clicks into signals in place of Qt's own handling. ListedRead wraps the model's
 * begin, append, end and drop calls for one read, so a read that never reaches end() is dropped by
 * its destructor.
 */
#include "gui/lesson_list.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "gui/lesson_list_header.h"

namespace tavrin {

namespace {

// This gives null both for a null view and for a model that is not a LessonListModel.
LessonListModel* lesson_model(const QTableView* list) {
    return list == nullptr ? nullptr : qobject_cast<LessonListModel*>(list->model());
}

}  // namespace

// The model is parented to the view, so Qt deletes it with the view.
LessonList::LessonList(QWidget* parent) : QTableView(parent), model_(new LessonListModel(this)) {
    auto* header = new LessonListHeader(this);
    setHorizontalHeader(header);
    setModel(model_);

    // A minimum of 0 lets the link column keep its starting width of 0; the last section does not
    // stretch, so it stays closed.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    for (int column = 0; column < LessonListModel::kColumnCount; ++column) {
        header->resizeSection(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }

    // One fixed height for every row keeps a long list cheap to lay out.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font's height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // The selection stays drawn as it is while another control has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // The inactive group takes the active highlight colours.
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);
}

void LessonList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The sideways position is saved and restored, so selecting a row in a list scrolled to the
    // right does not jump back left.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

void LessonList::keyPressEvent(QKeyEvent* event) {
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Only a bare Delete is taken. With Shift, Ctrl, Alt or Meta held, the key goes to the base
    // class.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & held) == Qt::NoModifier) {
        event->accept();
        emit deletePressed();
        return;
    }
    // The view's own copy would take the current cell's drawn text alone.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        emit copyPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LessonList::mousePressEvent(QMouseEvent* event) {
    // The base class runs first, so the selection is already updated when the context menu event
    // raises rightClicked. Ctrl and Shift presses extend the selection, so they are left alone.
    QTableView::mousePressEvent(event);
    // Qt keeps the selection when the right button is pressed on empty
    // space; a list clears it there, as it does for the left button.
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0;
    if (event->button() == Qt::RightButton && plain && !indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
    }
}

void LessonList::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key and Shift+F10 are not a click of the mouse.
    if (event->reason() != QContextMenuEvent::Mouse) {
        QTableView::contextMenuEvent(event);
        return;
    }
    // A mouse context menu is accepted and never reaches the base class. Only the signal is
    // raised.
    event->accept();
    emit rightClicked();
}

int list_first_selected_row(const QTableView* list) {
    int first = -1;
    if (list == nullptr || list->selectionModel() == nullptr) {
        return first;
    }
    // Ranges come in no particular order, so the smallest top of all of them is taken.
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        if (first < 0 || range.top() < first) {
            first = range.top();
        }
    }
    return first;
}

std::string list_get_cell_text(const QTableView* list, int row, int column) {
    const LessonListModel* model = lesson_model(list);
    const std::string* cell = model == nullptr ? nullptr : model->cellText(row, column);
    // The caller gets a copy of the stored bytes.
    return cell == nullptr ? std::string() : *cell;
}

std::vector<int> list_selected_rows(const QTableView* list) {
    std::vector<int> rows;
    if (list == nullptr || list->selectionModel() == nullptr) {
        return rows;
    }
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    // Ranges arrive in the order they were made and may overlap.
    std::sort(rows.begin(), rows.end());
    // For example, ranges 2–4 and 3–5 give 2,3,4,3,4,5, which become 2,3,4,5.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void list_append_rows(QTableView* list, std::vector<LessonRow> rows) {
    if (LessonListModel* model = lesson_model(list)) {
        model->appendLessonRows(std::move(rows));
    }
}

// The read starts at once, from the model's current end.
ListedRead::ListedRead(QTableView* list) : model_(lesson_model(list)) {
    if (model_ != nullptr) {
        model_->beginLessonRead();
    }
}

ListedRead::~ListedRead() {
    // A read still open when this object is destroyed takes away every row it listed.
    if (model_ != nullptr && !ended_) {
        model_->dropLessonRead();
    }
}

void ListedRead::append(std::vector<LessonRow> rows) {
    if (model_ != nullptr && !ended_) {
        model_->appendToLessonRead(std::move(rows));
        // This counts the rows the model actually took, after its cap on the number of rows.
        rows_ = model_->lessonReadRows();
    }
}

void ListedRead::end() {
    if (model_ != nullptr && !ended_) {
        model_->endLessonRead();
    }
    // ended_ is set even without a model, so later appends and the destructor do nothing.
    ended_ = true;
}

void list_remove_rows(QTableView* list, const std::vector<int>& rows) {
    LessonListModel* model = lesson_model(list);
    if (model == nullptr) {
        return;
    }
    // From the last run of neighbouring rows up, so that the rows still to
    // go keep their numbers; one notification a run.
    for (std::size_t end = rows.size(); end > 0;) {
        // The loop walks back while each row is one more than the one before it. For rows
        // {1,2,5,6,7} it calls removeRows(5,3) and then removeRows(1,2). The rows must be in
        // ascending order.
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1) {
            --begin;
        }
        model->removeRows(rows[begin], rows[end - 1] - rows[begin] + 1);
        end = begin;
    }
}

const LessonListModel::ReadPlace* list_read_place(const QTableView* list, int row) {
    const LessonListModel* model = lesson_model(list);
    // The pointer points into the model's row vector, so any later change to the rows can
    // invalidate it.
    return model == nullptr ? nullptr : model->readPlace(row);
}

}  // namespace tavrin

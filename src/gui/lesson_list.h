#pragma once
// The lesson list: a report-style table of lesson number, title and link,
// and the operations the handlers use on it. Rows are numbered from 0.

#include <QTableView>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "gui/lesson_list_model.h"

namespace tavrin {

class LessonList final : public QTableView {
    Q_OBJECT

public:
    // Width of each column when the list is first shown; the link column is
    // there but closed until the user drags its divider open.
    static constexpr std::array<int, LessonListModel::kColumnCount> kColumnWidths{80, 220, 0};

    explicit LessonList(QWidget* parent = nullptr);

    LessonListModel* lessonModel() const { return model_; }

    // Brings the row into view without scrolling sideways: a click on a row
    // selects the lesson, not one of its cells.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The list's own right click, raised once the press has updated the
    // selection: a press on a row that was not selected leaves that row
    // alone selected, a press on a selected row keeps the selection, and a
    // press on empty space leaves no row selected.
    void rightClicked();
    // Delete, and the copy key (Ctrl+C), pressed in the list.
    void deletePressed();
    void copyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    LessonListModel* model_;
};

// The lowest selected row, or -1 when no row is selected. It is neither the
// current row nor the row under the pointer.
int list_first_selected_row(const QTableView* list);

// The whole text of a cell; a cell of a row that does not exist (-1 among
// them) gives the empty text.
std::string list_get_cell_text(const QTableView* list, int row, int column = 0);

// Every selected row in ascending order, whatever order they were chosen in.
std::vector<int> list_selected_rows(const QTableView* list);

// Appends the rows of one read at once, which the view takes in one step.
void list_append_rows(QTableView* list, std::vector<LessonRow> rows);

// One read's rows, listed in batches while the read runs. Until end() it is
// open, and a read that goes out of scope still open (cancelled, or failed)
// takes its rows away again: the list is as it was before.
class ListedRead {
public:
    explicit ListedRead(QTableView* list);
    ~ListedRead();
    ListedRead(const ListedRead&) = delete;
    ListedRead& operator=(const ListedRead&) = delete;

    void append(std::vector<LessonRow> rows);
    // The rows listed so far.
    std::size_t rows() const { return rows_; }
    // Each row learns how many lessons the read listed.
    void end();

private:
    LessonListModel* model_;
    std::size_t rows_ = 0;
    bool ended_ = false;
};

// Removes the rows, given in ascending order; the rows after them move up.
void list_remove_rows(QTableView* list, const std::vector<int>& rows);

// Where the row stands in the read that listed it; null for a row that
// does not exist.
const LessonListModel::ReadPlace* list_read_place(const QTableView* list, int row);

}  // namespace tavrin

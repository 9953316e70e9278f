#pragma once
// The rows of the lesson list. Each cell keeps its text (UTF-8) exactly as it
// was given and becomes Qt's only when the view asks for what to draw, so
// filling the list with many thousands of rows stays cheap and a cell reads
// back byte for byte. What is drawn is at most kShownCharacters of a cell, on
// one line and with every character that could reorder it replaced: a title
// of megabytes costs no more to draw than a short one.

#include <QAbstractTableModel>

#include <cstddef>
#include <string>
#include <vector>

#include "listing/course_page.h"

namespace tavrin {

class LessonListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Number, title and link, as a LessonRow holds them.
    static constexpr int kColumnCount = 3;
    // The most characters of a cell that are drawn; "…" stands for the rest.
    static constexpr std::size_t kShownCharacters = 1000;

    // Where a row stands in the read that listed it: its position (1-based)
    // among that read's lessons, and how many lessons the read listed.
    struct ReadPlace {
        std::size_t position = 0;
        std::size_t lessons = 0;
    };

    explicit LessonListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends the rows of one whole read with one notification to the view.
    // Rows beyond the most a list can number are dropped.
    void appendLessonRows(std::vector<LessonRow> rows);

    // A read whose rows arrive in batches: each batch is listed at once, and
    // its rows learn how many lessons the read listed when it ends. One read
    // is open at a time; rows are not removed while it is.
    void beginLessonRead();
    void appendToLessonRead(std::vector<LessonRow> rows);
    // The rows the open read has listed so far.
    std::size_t lessonReadRows() const;
    void endLessonRead();
    // Takes away every row the open read listed, leaving the list as it was
    // before the read began.
    void dropLessonRead();
    // Removes `count` rows from `row` on.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // Null when the cell does not exist.
    const std::string* cellText(int row, int column) const;
    // Null when the row does not exist.
    const ReadPlace* readPlace(int row) const;

private:
    struct ListedRow {
        LessonRow cells;
        ReadPlace place;
    };
    std::vector<ListedRow> rows_;
    std::size_t readBegin_ = 0;  // the open read's first row
    bool readOpen_ = false;
};

}  // namespace tavrin

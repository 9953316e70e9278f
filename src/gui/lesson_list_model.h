#pragma once
// The rows of the lesson list. Each cell keeps its text (UTF-8) exactly as it
// was given and becomes Qt's only when the view asks for what to draw, so
// filling the list with many thousands of rows stays cheap and a cell reads
// back byte for byte.

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "listing/course_page.h"

namespace tavrin {

class LessonListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Number, title and link, as a LessonRow holds them.
    static constexpr int kColumnCount = 3;

    explicit LessonListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends the rows with one notification to the view. Rows beyond the
    // most a list can number are dropped.
    void appendLessonRows(std::vector<LessonRow> rows);
    // Null when the cell does not exist.
    const std::string* cellText(int row, int column) const;

private:
    std::vector<LessonRow> rows_;
};

}  // namespace tavrin

/*
 * Stores the lesson rows as UTF-8 LessonRow values, each with its place in the read that listed
 * it, and serves them to Qt views. A read runs beginLessonRead, then any number of
 * appendToLessonRead calls, then endLessonRead or dropLessonRead; readBegin_ and readOpen_ carry
 * it from call to call. Appending numbers rows from 1 within the read and leaves `lessons` at 0
 * until the end fills in the read's total. Dropping erases from readBegin_ to the end of the list.
 */
#include "gui/lesson_list_model.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

#include "gui/services.h"
#include "gui/shown_cell.h"

namespace tavrin {

namespace {

// rowCount returns int, so the list never holds more rows than int can count.
constexpr std::size_t kMostRows = static_cast<std::size_t>(std::numeric_limits<int>::max());

QString column_title(int section) {
    switch (section) {
        case 0:
            return QStringLiteral("课次");
        case 1:
            return QStringLiteral("标题");
        case 2:
            return QStringLiteral("链接");
        default:
            return {};
    }
}

}  // namespace

LessonListModel::LessonListModel(QObject* parent) : QAbstractTableModel(parent) {}

int LessonListModel::rowCount(const QModelIndex& parent) const {
    // Table rows have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LessonListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LessonListModel::data(const QModelIndex& index, int role) const {
    const std::string* cell = index.isValid() ? cellText(index.row(), index.column()) : nullptr;
    if (cell == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            // Only here does a cell become a QString, cut to kShownCharacters by shown_cell_text.
            return qt_text(shown_cell_text(*cell, kShownCharacters));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant LessonListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return column_title(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

Qt::ItemFlags LessonListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void LessonListModel::appendLessonRows(std::vector<LessonRow> rows) {
    beginLessonRead();
    appendToLessonRead(std::move(rows));
    endLessonRead();
}

void LessonListModel::beginLessonRead() {
    // A second begin while a read is open moves the read's start to the current end.
    readBegin_ = rows_.size();
    readOpen_ = true;
}

void LessonListModel::appendToLessonRead(std::vector<LessonRow> rows) {
    // The batch is cut to fit the cap: with the list 3 rows short of kMostRows and 5 rows offered,
    // only 3 are appended.
    const std::size_t room = kMostRows - rows_.size();
    if (rows.size() > room) {
        rows.resize(room);
    }
    // With no open read, nothing is appended, even within the room left.
    if (!readOpen_ || rows.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // A read listed in many batches grows the rows as a vector grows, not
    // by each batch (which would move every row again for each).
    const std::size_t needed = rows_.size() + rows.size();
    if (needed > rows_.capacity()) {
        // Capacity grows to the larger of what is needed and 1.5 times the current capacity. For
        // example, 1000 rows held at capacity 1000 with a batch of 50 reserve room for 1500.
        rows_.reserve(std::max(needed, rows_.capacity() + rows_.capacity() / 2));
    }
    // The read's total is known once it ends.
    std::size_t position = lessonReadRows();
    for (LessonRow& row : rows) {
        rows_.push_back(ListedRow{std::move(row), ReadPlace{++position, 0}});
    }
    endInsertRows();
}

std::size_t LessonListModel::lessonReadRows() const {
    // With no open read this is 0, even when rows exist.
    return readOpen_ ? rows_.size() - readBegin_ : 0;
}

void LessonListModel::endLessonRead() {
    const std::size_t lessons = lessonReadRows();
    // Every row from readBegin_ onwards receives the read's total.
    for (std::size_t row = readBegin_; row < rows_.size(); ++row) {
        rows_[row].place.lessons = lessons;
    }
    readOpen_ = false;
}

void LessonListModel::dropLessonRead() {
    // When the read listed nothing, no removal is signalled, but the read is closed either way.
    if (lessonReadRows() > 0) {
        beginRemoveRows({}, static_cast<int>(readBegin_), rowCount() - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(readBegin_), rows_.end());
        endRemoveRows();
    }
    readOpen_ = false;
}

bool LessonListModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Writing the test as row > rowCount() - count keeps row + count from overflowing. Parented or
    // empty requests are refused.
    if (parent.isValid() || row < 0 || count <= 0 || row > rowCount() - count) {
        return false;
    }
    beginRemoveRows({}, row, row + count - 1);
    const auto first = rows_.begin() + row;
    rows_.erase(first, first + count);
    endRemoveRows();
    return true;
}

const std::string* LessonListModel::cellText(int row, int column) const {
    if (row < 0 || column < 0 || column >= kColumnCount || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    const LessonRow& lesson = rows_[static_cast<std::size_t>(row)].cells;
    switch (column) {
        case 0:
            return &lesson.number;
        case 1:
            return &lesson.title;
        default:
            // The bounds check above leaves only column 2 here.
            return &lesson.link;
    }
}

const LessonListModel::ReadPlace* LessonListModel::readPlace(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(row)].place;
}

}  // namespace tavrin

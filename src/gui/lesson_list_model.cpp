#include "gui/lesson_list_model.h"

#include <iterator>
#include <limits>

#include "gui/services.h"

namespace tavrin {

namespace {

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
            return qt_text(*cell);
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
    const std::size_t room = kMostRows - rows_.size();
    if (rows.size() > room) {
        rows.resize(room);
    }
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

const std::string* LessonListModel::cellText(int row, int column) const {
    if (row < 0 || column < 0 || column >= kColumnCount || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    const LessonRow& lesson = rows_[static_cast<std::size_t>(row)];
    switch (column) {
        case 0:
            return &lesson.number;
        case 1:
            return &lesson.title;
        default:
            return &lesson.link;
    }
}

}  // namespace tavrin

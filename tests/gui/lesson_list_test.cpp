// The lesson list: its columns and selection rules, and the list operations
// the handlers use.

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "gui/lesson_list.h"
#include "gui/services.h"

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<int>)

using tavrin::LessonList;

namespace {

// A shown list with `rows` rows whose cells are "r<row>c<column>".
class FilledList {
public:
    explicit FilledList(int rows) {
        list.resize(300, 300);
        std::vector<tavrin::LessonRow> cells;
        for (int row = 0; row < rows; ++row) {
            const std::string r = "r" + std::to_string(row);
            cells.push_back({r + "c0", r + "c1", r + "c2"});
        }
        tavrin::list_append_rows(&list, std::move(cells));
        list.show();
    }

    QPoint rowCentre(int row) const { return list.visualRect(list.model()->index(row, 0)).center(); }

    void select(const std::vector<int>& rows) {
        for (const int row : rows) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(row));
        }
    }

    LessonList list;
};

std::vector<std::string> column_texts(const QTableView& list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        texts.push_back(tavrin::list_get_cell_text(&list, row, column));
    }
    return texts;
}

}  // namespace

class LessonListTest : public QObject {
    Q_OBJECT

private slots:
    void columnsAndLook();
    void linkColumnOpensByDraggingItsDivider();
    void cellsKeepTheirBytes_data();
    void cellsKeepTheirBytes();
    void absentCellsAreEmpty();
    void selectedRowsAscending();
    void rightClickSelection_data();
    void rightClickSelection();
    void keyboardContextMenuIsNoRightClick();
    void appendManyRowsAtOnce();
    void clickingARowDoesNotScrollSideways();
    void deleteAndCopyKeysAreTheListsOwn();
    void aTitleOfMillionsOfCharactersDrawsAtOnce();
    void removedRowsKeepTheOthersPlaceInTheirRead();
    void aReadListedInBatchesKnowsItsTotalWhenItEnds();
    void aReadThatDoesNotEndTakesItsRowsAway();
};

void LessonListTest::columnsAndLook() {
    LessonList list;
    const QHeaderView* header = list.horizontalHeader();
    const QStringList titles{QStringLiteral("课次"), QStringLiteral("标题"), QStringLiteral("链接")};
    const int widths[] = {80, 220, 0};
    QCOMPARE(list.model()->columnCount(), 3);
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(list.model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(header->sectionSize(column), widths[column]);
        QVERIFY(!header->isSectionHidden(column));
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);
    }
    QCOMPARE(header->minimumSectionSize(), 0);
    QVERIFY(header->defaultAlignment() & Qt::AlignLeft);
    QVERIFY(header->isVisible() || !list.isVisible());
    QVERIFY(!header->isHidden());
    QVERIFY(list.showGrid());
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list.isSortingEnabled());
    QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::Highlight),
             list.palette().color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::HighlightedText),
             list.palette().color(QPalette::Active, QPalette::HighlightedText));
    QCOMPARE(list.model()->rowCount(), 0);
}

void LessonListTest::linkColumnOpensByDraggingItsDivider() {
    FilledList filled(3);
    QVERIFY(QTest::qWaitForWindowExposed(&filled.list));
    LessonList& list = filled.list;
    QHeaderView* header = list.horizontalHeader();

    // The divider of the closed link column lies on the divider of the title
    // column; scroll until it is in view.
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    const int divider = header->sectionViewportPosition(2) + header->sectionSize(2);
    QVERIFY(divider <= header->viewport()->width());
    const int y = header->height() / 2;

    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider - 1, y));
    QTest::mouseMove(header->viewport(), QPoint(divider + 59, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 59, y));

    QCOMPARE(header->sectionSize(2), 60);
    QCOMPARE(header->sectionSize(1), 220);
    QCOMPARE(header->sectionSize(0), 80);
}

void LessonListTest::cellsKeepTheirBytes_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("shown");

    const QString longLink = QStringLiteral("http://www.tavrin.com/lesson/") + QString(571, QLatin1Char('x'));
    QTest::newRow("a link of 600 bytes") << std::string(longLink.toStdString()) << longLink;
    QTest::newRow("Chinese title") << std::string("第一课：入门") << QStringLiteral("第一课：入门");
    QTest::newRow("600 bytes of Chinese")
        << std::string(QString(300, QChar(0x8BFE)).toStdString()) << QString(300, QChar(0x8BFE));
    QTest::newRow("bytes that are not UTF-8") << std::string(
                                                     "a\xFF"
                                                     "b")
                                              << QStringLiteral("a\uFFFDb");
    // Drawn on one line, as the command line prints a cell.
    QTest::newRow("a title over a line break and a tab")
        << std::string("one\r\ntwo\tthree\nfour") << QStringLiteral("one two three four");
    // Shown as written, not reordered: "abc<U+202E>txt.exe" would read "abcexe.txt".
    QTest::newRow("a right-to-left override")
        << std::string("abc\u202Etxt.exe") << QStringLiteral("abc\uFFFDtxt.exe");
    QTest::newRow("line separators and controls") << std::string("a\u2028b\u2029c\x1B[2Jd\u2066e")
                                                  << QStringLiteral("a\uFFFDb\uFFFDc\uFFFD[2Jd\uFFFDe");
    // A cell of any length is drawn as its first 1,000 characters and "…";
    // it reads back whole.
    QTest::newRow("1,001 characters")
        << QString(1001, QChar(0x8BFE)).toStdString() << QString(1000, QChar(0x8BFE)) + QChar(0x2026);
    QTest::newRow("1,000 characters")
        << QString(1000, QChar(0x8BFE)).toStdString() << QString(1000, QChar(0x8BFE));
    QTest::newRow("empty") << std::string() << QString();
}

void LessonListTest::cellsKeepTheirBytes() {
    QFETCH(std::string, text);
    QFETCH(QString, shown);

    LessonList list;
    tavrin::list_append_rows(&list, {{"first", "", ""}, {text, "", text}});
    const int row = 1;

    QCOMPARE(tavrin::list_get_cell_text(&list, row), text);
    QCOMPARE(tavrin::list_get_cell_text(&list, row, 2), text);
    QCOMPARE(list.model()->index(row, 2).data().toString(), shown);
    QCOMPARE(tavrin::list_get_cell_text(&list, 0), std::string("first"));
}

void LessonListTest::absentCellsAreEmpty() {
    LessonList list;
    tavrin::list_append_rows(&list, {{"a", "b", "link"}});
    for (const auto& [row, column] :
         std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {100, 2}, {0, 3}, {0, -1}}) {
        QCOMPARE(tavrin::list_get_cell_text(&list, row, column), std::string());
    }
    QCOMPARE(column_texts(list, 0), std::vector<std::string>{"a"});
    QCOMPARE(column_texts(list, 2), std::vector<std::string>{"link"});
    QTableView notALessonList;
    QCOMPARE(tavrin::list_get_cell_text(&notALessonList, 0, 0), std::string());
}

void LessonListTest::selectedRowsAscending() {
    FilledList filled(12);
    QVERIFY(QTest::qWaitForWindowExposed(&filled.list));
    LessonList& list = filled.list;

    QCOMPARE(tavrin::list_selected_rows(&list), std::vector<int>{});
    QCOMPARE(tavrin::list_first_selected_row(&list), -1);

    filled.select({5, 2, 9});
    QCOMPARE(tavrin::list_selected_rows(&list), (std::vector<int>{2, 5, 9}));
    // The first selected row is the topmost one, not the current row.
    QCOMPARE(list.currentIndex().row(), 9);
    QCOMPARE(tavrin::list_first_selected_row(&list), 2);

    // Ctrl+click on a selected row takes it out again.
    filled.select({2});
    QCOMPARE(tavrin::list_selected_rows(&list), (std::vector<int>{5, 9}));
    QCOMPARE(tavrin::list_first_selected_row(&list), 5);

    // A plain click selects one row alone; Shift extends from it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, filled.rowCentre(8));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, filled.rowCentre(4));
    QCOMPARE(tavrin::list_selected_rows(&list), (std::vector<int>{4, 5, 6, 7, 8}));
    QCOMPARE(tavrin::list_first_selected_row(&list), 4);
}

void LessonListTest::rightClickSelection_data() {
    QTest::addColumn<std::vector<int>>("selectedBefore");
    QTest::addColumn<int>("pressedRow");  // -1: empty space below the rows
    QTest::addColumn<std::vector<int>>("selectedAtClick");

    QTest::newRow("unselected row, none selected") << std::vector<int>{} << 3 << std::vector<int>{3};
    QTest::newRow("unselected row, others selected") << std::vector<int>{1, 3, 5} << 4 << std::vector<int>{4};
    QTest::newRow("one of several selected rows")
        << std::vector<int>{1, 3, 5} << 3 << std::vector<int>{1, 3, 5};
    QTest::newRow("the one selected row") << std::vector<int>{2} << 2 << std::vector<int>{2};
    QTest::newRow("empty space") << std::vector<int>{2, 4} << -1 << std::vector<int>{};
}

void LessonListTest::rightClickSelection() {
    QFETCH(std::vector<int>, selectedBefore);
    QFETCH(int, pressedRow);
    QFETCH(std::vector<int>, selectedAtClick);

    FilledList filled(6);
    QVERIFY(QTest::qWaitForWindowExposed(&filled.list));
    LessonList& list = filled.list;
    filled.select(selectedBefore);
    QCOMPARE(tavrin::list_selected_rows(&list), selectedBefore);

    std::vector<std::vector<int>> seenByHandler;
    connect(&list, &LessonList::rightClicked, &list,
            [&] { seenByHandler.push_back(tavrin::list_selected_rows(&list)); });

    const QPoint at =
        pressedRow >= 0 ? filled.rowCentre(pressedRow) : QPoint(20, list.viewport()->height() - 5);
    QVERIFY(pressedRow >= 0 || !list.indexAt(at).isValid());
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
    QVERIFY(seenByHandler.empty());
    // A desktop follows the right press with a context-menu request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &request);
    QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at);

    QCOMPARE(seenByHandler.size(), std::size_t{1});
    QCOMPARE(seenByHandler[0], selectedAtClick);
    QCOMPARE(tavrin::list_selected_rows(&list), selectedAtClick);
}

void LessonListTest::keyboardContextMenuIsNoRightClick() {
    FilledList filled(3);
    QVERIFY(QTest::qWaitForWindowExposed(&filled.list));
    QSignalSpy rightClicks(&filled.list, &LessonList::rightClicked);

    const QPoint at = filled.rowCentre(1);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, filled.list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(filled.list.viewport(), &request);

    QCOMPARE(rightClicks.count(), 0);
}

void LessonListTest::appendManyRowsAtOnce() {
    LessonList list;
    tavrin::list_append_rows(&list, {{"before", "", ""}});
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);

    constexpr int kRows = 20000;
    std::vector<tavrin::LessonRow> rows;
    for (int row = 0; row < kRows; ++row) {
        rows.push_back({std::to_string(row), std::string("标题") + std::to_string(row),
                        "http://www.tavrin.com/lesson/" + std::to_string(row)});
    }
    tavrin::list_append_rows(&list, rows);

    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 1);
    QCOMPARE(inserted[0][2].toInt(), kRows);
    QCOMPARE(list.model()->rowCount(), kRows + 1);
    QCOMPARE(tavrin::list_get_cell_text(&list, kRows, 0), std::string("19999"));
    QCOMPARE(tavrin::list_get_cell_text(&list, kRows, 1), std::string("标题19999"));
    QCOMPARE(tavrin::list_get_cell_text(&list, kRows, 2), std::string("http://www.tavrin.com/lesson/19999"));

    tavrin::list_append_rows(&list, {});
    QCOMPARE(inserted.count(), 1);
}

void LessonListTest::clickingARowDoesNotScrollSideways() {
    FilledList filled(30);
    LessonList& list = filled.list;
    list.resize(300, 150);  // the columns are wider than the list, as in the window
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.horizontalScrollBar()->maximum() > 0);
    list.horizontalScrollBar()->setValue(0);

    const QPoint titleCell = list.visualRect(list.model()->index(1, 1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, titleCell);
    QCOMPARE(tavrin::list_first_selected_row(&list), 1);
    QCOMPARE(list.horizontalScrollBar()->value(), 0);

    // Moving down the list still brings the current row into view.
    for (int step = 0; step < 25; ++step) {
        QTest::keyClick(list.viewport(), Qt::Key_Down);
    }
    QVERIFY(list.verticalScrollBar()->value() > 0);
    QCOMPARE(list.horizontalScrollBar()->value(), 0);
}

void LessonListTest::deleteAndCopyKeysAreTheListsOwn() {
    FilledList filled(3);
    QSignalSpy deleted(&filled.list, &LessonList::deletePressed);
    QSignalSpy copied(&filled.list, &LessonList::copyPressed);
    QTest::keyClick(&filled.list, Qt::Key_Delete);
    QTest::keyClick(&filled.list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(copied.count(), 1);
    // Other keys keep moving through the list.
    filled.list.setCurrentIndex(filled.list.model()->index(0, 0));
    QTest::keyClick(&filled.list, Qt::Key_Down);
    QCOMPARE(filled.list.currentIndex().row(), 1);
    QCOMPARE(deleted.count(), 1);
}

// 20 million characters in one title: drawing the list takes what a short
// title takes, and the cell still reads back whole.
void LessonListTest::aTitleOfMillionsOfCharactersDrawsAtOnce() {
    LessonList list;
    list.resize(300, 150);
    const std::string title(20'000'000, 'x');
    tavrin::list_append_rows(&list, {{"1", title, "http://www.tavrin.com/lesson/1"}});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.viewport()->repaint();
    QCOMPARE(list.model()->index(0, 1).data().toString().size(), qsizetype{1001});
    QCOMPARE(tavrin::list_get_cell_text(&list, 0, 1).size(), title.size());
}

void LessonListTest::removedRowsKeepTheOthersPlaceInTheirRead() {
    LessonList list;
    tavrin::list_append_rows(&list, {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}, {"d", "", ""}});
    tavrin::list_append_rows(&list, {{"e", "", ""}, {"f", "", ""}});
    tavrin::list_remove_rows(&list, {0, 2, 3, 4});
    QCOMPARE(column_texts(list, 0), (std::vector<std::string>{"b", "f"}));
    QCOMPARE(tavrin::list_read_place(&list, 0)->position, std::size_t{2});
    QCOMPARE(tavrin::list_read_place(&list, 0)->lessons, std::size_t{4});
    QCOMPARE(tavrin::list_read_place(&list, 1)->position, std::size_t{2});
    QCOMPARE(tavrin::list_read_place(&list, 1)->lessons, std::size_t{2});
    QVERIFY(tavrin::list_read_place(&list, 2) == nullptr);
}

namespace {

std::vector<tavrin::LessonRow> lettered_rows(const std::string& letters) {
    std::vector<tavrin::LessonRow> rows;
    for (const char letter : letters) {
        rows.push_back({std::string(1, letter), "", ""});
    }
    return rows;
}

// Each row's place in its read, as "position/lessons".
std::vector<std::string> read_places(const QTableView& list) {
    std::vector<std::string> places;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const auto* place = tavrin::list_read_place(&list, row);
        places.push_back(std::to_string(place->position) + "/" + std::to_string(place->lessons));
    }
    return places;
}

}  // namespace

// Batches of one read number on from each other; the rows learn the read's
// total only when it ends, and a read after it numbers from 1 again.
void LessonListTest::aReadListedInBatchesKnowsItsTotalWhenItEnds() {
    LessonList list;
    tavrin::list_append_rows(&list, lettered_rows("ab"));
    {
        tavrin::ListedRead read(&list);
        read.append(lettered_rows("cd"));
        read.append({});
        QCOMPARE(list.model()->rowCount(), 4);  // listed before the read ends
        read.append(lettered_rows("e"));
        QCOMPARE(read.rows(), std::size_t{3});
        read.end();
        QCOMPARE(read.rows(), std::size_t{3});
    }
    tavrin::list_append_rows(&list, lettered_rows("f"));
    QCOMPARE(column_texts(list, 0), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    QCOMPARE(read_places(list), (std::vector<std::string>{"1/2", "2/2", "1/3", "2/3", "3/3", "1/1"}));
}

// A cancelled read: the list, its selection and the places of the rows
// before it are as they were, and the next read lists as if it never was.
void LessonListTest::aReadThatDoesNotEndTakesItsRowsAway() {
    FilledList filled(3);
    filled.select({1});
    {
        tavrin::ListedRead read(&filled.list);
        read.append(lettered_rows("xy"));
        read.append(lettered_rows("z"));
        QCOMPARE(filled.list.model()->rowCount(), 6);
    }
    QCOMPARE(column_texts(filled.list, 0), (std::vector<std::string>{"r0c0", "r1c0", "r2c0"}));
    QCOMPARE(read_places(filled.list), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    QCOMPARE(tavrin::list_selected_rows(&filled.list), std::vector<int>{1});
    {
        tavrin::ListedRead empty(&filled.list);  // nothing listed, nothing to take away
    }
    tavrin::list_append_rows(&filled.list, lettered_rows("q"));
    QCOMPARE(read_places(filled.list), (std::vector<std::string>{"1/3", "2/3", "3/3", "1/1"}));
}

QTEST_MAIN(LessonListTest)
#include "lesson_list_test.moc"

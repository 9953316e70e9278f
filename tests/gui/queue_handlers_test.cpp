// Filling the queue from the lesson list, and opening a lesson.

#include <QItemSelectionModel>
#include <QTest>

#include <string>

#include "gui/queue_handlers.h"
#include "support/handler_form.h"

using namespace tavrin;
using tavrin::test::HandlerForm;

namespace {

// link_of gives each row a link of its own, for example row 3 gives ".../lesson/903", so a test
// can name the link it expects by row number alone.
std::string link_of(int row) {
    return "http://www.tavrin.com/lesson/" + std::to_string(900 + row);
}

// Each row's first column is its index as text and its third is link_of(row), so the tests can
// check cells and queued lines against link_of. All rows are appended in one call.
void fill_rows(HandlerForm& form, int count) {
    std::vector<LessonRow> rows;
    for (int row = 0; row < count; ++row) {
        rows.push_back({std::to_string(row), "title", link_of(row)});
    }
    list_append_rows(form.lessonList, std::move(rows));
}

// Selects the rows one after another, each added to the selection.
void select_rows(HandlerForm& form, std::initializer_list<int> rows) {
    // Each call selects the whole row from its column-0 index. The order of the calls is the click
    // order, not the row order, which lets the tests below show that the handlers sort by row.
    auto* selection = form.lessonList->selectionModel();
    for (const int row : rows) {
        selection->select(form.lessonList->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace

class QueueHandlersTest : public QObject {
    Q_OBJECT

private slots:
    // The rows are selected as 7, 3, 5, yet only row 3's link is appended: the right-click takes
    // the lowest selected row. It follows the hand-typed text, which already ends in CRLF, and
    // gets its own CRLF.
    void rightClickQueuesTheTopmostSelectedRow() {
        HandlerForm form;
        fill_rows(form, 10);
        form.setQueue("typed by hand\r\n");
        select_rows(form, {7, 3, 5});
        queue_clicked_lesson(form.context);
        QCOMPARE(form.queue(), "typed by hand\r\n" + link_of(3) + "\r\n");
    }

    // The queue keeps "x" byte for byte, so with no selection not even a line break is added.
    void rightClickWithNothingSelectedQueuesNothing() {
        HandlerForm form;
        fill_rows(form, 3);
        form.setQueue("x");
        queue_clicked_lesson(form.context);
        QCOMPARE(form.queue(), std::string("x"));
    }

    // The rows are selected as 5, 2, 9 but queued as 2, 5, 9: every selected row goes in, sorted
    // by row index, each on its own CRLF-ended line.
    void addQueuesEverySelectedRowInAscendingOrder() {
        HandlerForm form;
        fill_rows(form, 10);
        select_rows(form, {5, 2, 9});
        queue_selected_lessons(form.context);
        QCOMPARE(form.queue(), link_of(2) + "\r\n" + link_of(5) + "\r\n" + link_of(9) + "\r\n");
    }

    // An empty selection leaves the queue empty and shows no message box either.
    void addWithNothingSelectedChangesNothing() {
        HandlerForm form;
        fill_rows(form, 3);
        queue_selected_lessons(form.context);
        QCOMPARE(form.queue(), std::string());
        QVERIFY(form.desktop.messages.empty());
    }

    // Queuing the same row twice is not deduplicated: each call appends its own line.
    void theSameRowTwiceGivesTwoLines() {
        HandlerForm form;
        fill_rows(form, 2);
        select_rows(form, {1});
        queue_clicked_lesson(form.context);
        queue_clicked_lesson(form.context);
        QCOMPARE(form.queue(), link_of(1) + "\r\n" + link_of(1) + "\r\n");
    }

    // A 600-character tail checks that the queued line is not cut to any length.
    void aLongLinkIsQueuedWhole() {
        HandlerForm form;
        const std::string long_link = "http://www.tavrin.com/lesson/" + std::string(600, 'x');
        list_append_rows(form.lessonList, {{"1", "long", long_link}});
        select_rows(form, {0});
        queue_selected_lessons(form.context);
        QCOMPARE(form.queue(), long_link + "\r\n");
    }

    // Opening goes to the desktop's opened-URL list and never touches the queue text. With nothing
    // selected no URL is opened; with row 2 selected exactly one is.
    void doubleClickOpensTheSelectedLessonOnceAndLeavesTheQueue() {
        HandlerForm form;
        fill_rows(form, 4);
        form.setQueue("q\r\n");
        open_selected_lesson(form.context);  // nothing selected: nothing opens
        QVERIFY(form.desktop.openedUrls.isEmpty());
        select_rows(form, {2});
        open_selected_lesson(form.context);
        QCOMPARE(form.desktop.openedUrls, QStringList{QString::fromStdString(link_of(2))});
        QCOMPARE(form.queue(), std::string("q\r\n"));
    }

    // Delete and Ctrl+C in the list, through its own keys.
    void deleteRemovesTheSelectedRowsAndSelectsTheNext() {
        HandlerForm form;
        fill_rows(form, 6);
        // The handler is reached only through the list's deletePressed signal, so the key click
        // below tests the list's own key handling as well as the removal.
        QObject::connect(form.lessonList, &LessonList::deletePressed, [&] { remove_selected_lessons(form.context); });
        select_rows(form, {4, 1, 2});
        // Removing rows 1, 2 and 4 out of 0 to 5 leaves old rows 0, 3 and 5. Old row 3 is now at
        // row 1 and becomes the selection, the row after the first one removed.
        QTest::keyClick(form.lessonList, Qt::Key_Delete);
        QCOMPARE(form.lessonList->model()->rowCount(), 3);
        QCOMPARE(list_get_cell_text(form.lessonList, 1, 2), link_of(3));
        QCOMPARE(list_selected_rows(form.lessonList), std::vector<int>{1});
        // The second Delete removes the newly selected old row 3, so old row 5 moves up to row 1.
        QTest::keyClick(form.lessonList, Qt::Key_Delete);
        QCOMPARE(list_get_cell_text(form.lessonList, 1, 2), link_of(5));
        // Nothing selected: nothing goes.
        form.lessonList->clearSelection();
        QTest::keyClick(form.lessonList, Qt::Key_Delete);
        // Old rows 0 and 5 remain, and deleting never writes to the queue.
        QCOMPARE(form.lessonList->model()->rowCount(), 2);
        QCOMPARE(form.queue(), std::string());
    }

    void ctrlCCopiesTheSelectedLinksOneALine() {
        HandlerForm form;
        fill_rows(form, 6);
        // As with Delete, the copy handler runs only through the list's copyPressed signal.
        QObject::connect(form.lessonList, &LessonList::copyPressed, [&] { copy_selected_links(form.context); });
        select_rows(form, {5, 0, 3});
        QTest::keyClick(form.lessonList, Qt::Key_C, Qt::ControlModifier);
        // Rows selected as 5, 0, 3 are copied in one clipboard write, sorted by row and each ended
        // by CRLF.
        QCOMPARE(form.desktop.clipboardTexts,
                 QStringList{QString::fromStdString(link_of(0) + "\r\n" + link_of(3) + "\r\n" + link_of(5) + "\r\n")});
        QVERIFY(form.desktop.messages.empty());
        form.lessonList->clearSelection();
        QTest::keyClick(form.lessonList, Qt::Key_C, Qt::ControlModifier);
        // With nothing selected, no second clipboard write is made and no message appears.
        QCOMPARE(form.desktop.clipboardTexts.size(), 1);
    }
};

QTEST_MAIN(QueueHandlersTest)
#include "queue_handlers_test.moc"

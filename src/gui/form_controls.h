#pragma once
// The controls of the main window that handlers read and write, and what a
// handler is given to do its work. Every handler takes a HandlerContext, so
// none of them needs to know the window itself, and each effect outside the
// process (desktop, network) goes through a seam that tests can replace.

#include "gui/found_lessons.h"
#include "net/fetch_batch.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace tavrin {

class Desktop;

struct FormControls {
    QWidget* window = nullptr;
    QLineEdit* courseUrlEdit = nullptr;    // 编辑框1
    QTableView* lessonList = nullptr;      // 超级列表框1
    QPlainTextEdit* queueEdit = nullptr;   // 编辑框2
    QPlainTextEdit* resultEdit = nullptr;  // 编辑框3
    QPushButton* readButton = nullptr;     // 按钮_读取
    QPushButton* addButton = nullptr;      // 按钮_读取1
    QPushButton* parseButton = nullptr;    // 按钮_解析
    QPushButton* copyButton = nullptr;     // 按钮_解析1
};

// How the handlers reach the website.
struct PageFetchers {
    PageFetch course_page = fetch_page;
    BatchFetch lesson_pages = fetch_batch;
};

struct HandlerContext {
    FormControls controls;
    Desktop& desktop;
    PageFetchers fetchers{};
    // The lessons of the addresses the runs found.
    FoundLessons found{};
};

}  // namespace tavrin

#pragma once
// The controls that the handlers work on, without the main window around
// them: the course URL box, the lesson list, the queue and the result box.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "gui/form_controls.h"
#include "gui/lesson_list.h"
#include "gui/services.h"
#include "support/recording_desktop.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

class HandlerForm {
public:
    HandlerForm()
        : courseUrlEdit(new QLineEdit(&window)),
          lessonList(new LessonList(&window)),
          queueEdit(new QPlainTextEdit(&window)),
          resultEdit(new QPlainTextEdit(&window)),
          context{FormControls{&window, courseUrlEdit, lessonList, queueEdit, resultEdit}, desktop} {
        window.setWindowTitle(QStringLiteral("Tavrin -> 课程地址解析"));
        lessonList->setGeometry(0, 0, 300, 150);
        queueEdit->setGeometry(0, 160, 300, 100);
        resultEdit->setGeometry(310, 0, 300, 260);
        courseUrlEdit->setGeometry(310, 270, 300, 20);
        window.resize(620, 300);
    }

    // Texts of the controls, as the program reads them.
    std::string queue() const { return program_text(control_text(queueEdit)); }
    std::string results() const { return program_text(control_text(resultEdit)); }
    void setQueue(std::string_view text) { set_control_text(queueEdit, text); }
    void setCourseUrl(std::string_view text) { set_control_text(courseUrlEdit, text); }

    // Retries wait `pause` where the window waits a second or more (a server's
    // Retry-After still holds), so that a test of a failing server does not
    // wait; everything else is fetched as the window fetches it.
    void shortenRetryPauses(std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
        context.fetchers.course_page = [pause](std::string_view url, const FetchOptions& options,
                                               const FetchCancellation* cancellation,
                                               const RetryNotices& notices) {
            FetchOptions quick = options;
            quick.retry_pause = pause;
            quick.least_busy_pause = pause;
            return fetch_page(url, quick, cancellation, notices);
        };
        context.fetchers.lesson_pages = [pause](const std::vector<std::string>& urls,
                                                const BatchOptions& options, const BatchCallbacks& callbacks,
                                                const FetchCancellation* cancellation) {
            BatchOptions quick = options;
            quick.fetch.retry_pause = pause;
            quick.fetch.least_busy_pause = pause;
            fetch_batch(urls, quick, callbacks, cancellation);
        };
    }

    // The texts of the messages shown so far.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : desktop.messages) {
            texts.push_back(program_text(message.text));
        }
        return texts;
    }

    RecordingDesktop desktop;
    QWidget window;
    QLineEdit* courseUrlEdit;
    LessonList* lessonList;
    QPlainTextEdit* queueEdit;
    QPlainTextEdit* resultEdit;
    HandlerContext context;
};

}  // namespace tavrin::test

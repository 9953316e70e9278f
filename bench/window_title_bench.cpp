// The window against a course page whose one lesson has a title of 60 MB
// (bench/page_server's /big/title): the real 读取(&R) handler reads it into
// the real lesson list of a shown form (offscreen), and the list is drawn.
// It prints the peak resident memory (VmHWM) of the process, the longest
// time the window's thread did not get to a timer that asks every 5 ms (how
// long the window was frozen), the time one full drawing of the list takes,
// and what the list shows of the title.
//
// `uncut` draws the same title as the list drew it before titles were cut
// (the whole text handed to the view), in a plain table of its own, for a
// comparison in one run; it may take minutes and gigabytes on 60 MB.
//
//   window_title_bench ORIGIN [uncut]    (ORIGIN: a running bench/page_server)

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/read_course_page.h"
#include "net/page_memory.h"
#include "offscreen_loopback.h"
#include "process_memory.h"
#include "support/handler_form.h"

namespace {

using tavrin::test::HandlerForm;
using tavrin::test::mb;
using tavrin::test::reset_peak;
using tavrin::test::status_kb;

// The longest wait between two ticks of a timer on the window's thread.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 stop() {
        timer_.stop();
        return std::max(longest_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

qint64 time_of_drawing(QWidget* view) {
    QElapsedTimer clock;
    clock.start();
    view->repaint();
    QCoreApplication::processEvents();
    return clock.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    tavrin::test::prepare_offscreen_loopback();
    tavrin::return_page_memory_when_freed();  // as the window's main() does
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_title_bench ORIGIN [uncut]\n");
        return 2;
    }
    const std::string origin = argv[1];
    const bool uncut = argc > 2 && std::string(argv[2]) == "uncut";
    const tavrin::Site site{origin, "http://res.tavrin.com/resources/"};

    HandlerForm form;
    form.window.show();
    QCoreApplication::processEvents();
    const long before = status_kb("VmRSS");
    reset_peak();
    Heartbeat heartbeat;
    heartbeat.start();
    QElapsedTimer wall;
    wall.start();
    form.setCourseUrl(origin + "/big/title");
    tavrin::read_course_page(form.context, site);
    const qint64 drawing = time_of_drawing(form.lessonList->viewport());
    const qint64 frozen = heartbeat.stop();
    const qint64 whole = wall.elapsed();
    const long peak = status_kb("VmHWM");
    const std::size_t title = tavrin::list_get_cell_text(form.lessonList, 0, 1).size();
    const QString shown = form.lessonList->model()->index(0, 1).data().toString();
    std::printf("cut:   rss before %.0f MB, peak %.0f MB; longest block of the window's thread %lld ms; "
                "read and drawn in %lld ms; a drawing of the list %lld ms; %d rows, a title of %zu bytes "
                "shown as %lld characters; %zu messages\n",
                mb(before), mb(peak), static_cast<long long>(frozen), static_cast<long long>(whole),
                static_cast<long long>(drawing), form.lessonList->model()->rowCount(), title,
                static_cast<long long>(shown.size()), form.desktop.messages.size());

    if (uncut && title > 0) {
        // The title as the view got it before: whole.
        QStandardItemModel model(1, 3);
        model.setItem(0, 1, new QStandardItem(QString::fromStdString(
                                tavrin::list_get_cell_text(form.lessonList, 0, 1))));
        QTableView view;
        view.setModel(&model);
        view.setWordWrap(false);
        view.resize(300, 150);
        view.setColumnWidth(1, 220);
        reset_peak();
        heartbeat.start();
        view.show();
        const qint64 uncutDrawing = time_of_drawing(view.viewport());
        const qint64 uncutFrozen = heartbeat.stop();
        std::printf("uncut: peak %.0f MB; longest block of the window's thread %lld ms; a drawing %lld ms\n",
                    mb(status_kb("VmHWM")), static_cast<long long>(uncutFrozen),
                    static_cast<long long>(uncutDrawing));
    }
    return 0;
}

/*
 * Builds a MainWindow for the local test site with a RecordingDesktop, replaces each of its
 * handlers with a counter keyed by a name, and shows it. Tests then activate the window, look up
 * controls by their form names, and read how often each handler ran.
 */
#pragma once
// A main window shown for a test, with handlers that count their calls.

#include <QApplication>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "support/recording_desktop.h"

namespace tavrin::test {

inline const Site kLocalSite{"http://127.0.0.1:8080", "http://127.0.0.1:8081/resources/"};

class ShownWindow {
public:
    ShownWindow() : window(std::make_unique<MainWindow>(kLocalSite, desktop)) {
        // count returns a closure that increments calls[name]. A handler that never ran has no
        // entry, and callsOf reports 0 for it.
        const auto count = [this](const std::string& name) {
            return [this, name] {
                ++calls[name];
            };
        };
        window->setHandlers(WindowHandlers{count("read"), count("add"), count("parse"), count("copy"),
                                           count("listRightClicked"), count("listDoubleClicked"),
                                           count("listDelete"), count("listCopy"), count("sendToAria2"),
                                           count("saveAria2List"), count("saveM3u")});
        window->show();
    }

    bool activate() {
        QApplication::setActiveWindow(window.get());
        // Returns false if the window does not become active within QTest's default wait.
        return QTest::qWaitForWindowActive(window.get());
    }

    template <typename Control = QWidget>
    Control* control(const char* formName) const {
        return window->findChild<Control*>(QString::fromUtf8(formName));
    }

    int callsOf(const std::string& name) const {
        const auto found = calls.find(name);
        return found == calls.end() ? 0 : found->second;
    }
    int totalCalls() const {
        int total = 0;
        for (const auto& [name, count] : calls) {
            total += count;
        }
        return total;
    }

    // Members are built in declaration order, so desktop and calls exist before window is
    // constructed with a reference to desktop. window is destroyed first.
    RecordingDesktop desktop;
    std::map<std::string, int> calls;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tavrin::test

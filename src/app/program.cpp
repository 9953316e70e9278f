/*
 * Creates the main window, hands it the handlers built from its own context, shows it and runs the
 * Qt event loop until the loop ends.
 */
#include "app/program.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "app/fatal_error.h"
#include "app/handler_wiring.h"
#include "app/main_window.h"

namespace tavrin {

namespace {

std::unique_ptr<MainWindow> create_main_window(const Site& site, Desktop& desktop) {
    try {
        auto window = std::make_unique<MainWindow>(site, desktop);
        // The handlers can only be made once the window exists, since they are built from the
        // window's handler context.
        window->setHandlers(make_window_handlers(window->handlerContext(), site));
        return window;
    } catch (const std::bad_alloc&) {
        fatal_value_error("storage is exhausted");
    } catch (const std::exception& error) {
        fatal_value_error(std::string("the main window cannot be created: ") + error.what());
    }
}

}  // namespace

int run_program(const Site& site, Desktop& desktop) {
    const std::unique_ptr<MainWindow> window = create_main_window(site, desktop);
    window->show();
    return QApplication::exec();
}

}  // namespace tavrin

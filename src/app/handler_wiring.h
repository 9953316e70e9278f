#pragma once
// Which handler of the listing and resolve folders answers each event of the
// main window.

#include "app/window_handlers.h"
#include "gui/form_controls.h"
#include "listing/site.h"

namespace tavrin {

// The context and site must outlive the handlers.
WindowHandlers make_window_handlers(HandlerContext& context, const Site& site);

}  // namespace tavrin

#pragma once
// The result box's own menu: its addresses handed on to aria2 or saved as a
// list, each file named after its lesson (gui/found_lessons.h).

#include "gui/form_controls.h"
#include "handoff/download_lists.h"
#include "listing/site.h"

namespace tavrin {

// 保存为 aria2 列表 / 保存为 M3U 播放列表: asks for a file with the save
// dialog and writes the addresses of the result box to it, as
// `tavrin-links-cli course --format aria2` or `--format m3u` writes them. A
// file that is there already is replaced whole at the end (its permissions
// kept; a symbolic link's target replaced), and kept as it was when anything
// fails.
void save_result_list(HandlerContext& context, const Site& site, DownloadList list);

// 发送到 aria2: asks where aria2 listens, then hands it the addresses of the
// result box off the window's thread, as `tavrin-links-cli course
// --aria2-rpc` does, and says how many aria2 took and why it refused any.
void send_results_to_aria2(HandlerContext& context, const Site& site);

}  // namespace tavrin

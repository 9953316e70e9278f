#pragma once
// The handlers the main window raises. An empty one does nothing.

#include <functional>

namespace tavrin {

struct WindowHandlers {
    std::function<void()> read;               // 读取(&R) clicked
    std::function<void()> add;                // 添加(&A) clicked
    std::function<void()> parse;              // 解析(&P) clicked
    std::function<void()> copy;               // 复制(&C) clicked
    std::function<void()> listRightClicked;   // the lesson list's right click
    std::function<void()> listDoubleClicked;  // a double-click into the lesson list
    std::function<void()> listDelete;         // Delete in the lesson list
    std::function<void()> listCopy;           // Ctrl+C in the lesson list
    std::function<void()> sendToAria2;        // the result box's menu: 发送到 aria2(&S)…
    std::function<void()> saveAria2List;      // the result box's menu: 保存为 aria2 列表(&L)…
    std::function<void()> saveM3u;            // the result box's menu: 保存为 M3U 播放列表(&M)…
};

}  // namespace tavrin

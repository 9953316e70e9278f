#pragma once
// Why a fetch failed, in the words the user reads (Chinese).

#include <QString>

#include "net/fetch_result.h"

namespace tavrin {

// A short reason for a failed fetch, such as "找不到服务器", followed by how
// many attempts were made when there were several ("服务器拒绝连接，已尝试 3
// 次"); the empty text when the fetch did not fail.
QString fetch_failure_reason(const FetchResult& result);

}  // namespace tavrin

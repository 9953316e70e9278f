#pragma once
// Why aria2 was not reached or took nothing, in the words the user reads.

#include <QString>

#include "handoff/aria2_rpc.h"

namespace tavrin {

// A sentence for `status` (not ok) of the aria2 at `endpoint`, naming its
// host and port and what the connection or aria2 said.
QString aria2_failure_reason(const Aria2Status& status, const Aria2Endpoint& endpoint);

}  // namespace tavrin

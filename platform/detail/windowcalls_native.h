// What each windowing system does for windowcalls.h; one source file per system implements it.
#pragma once

#include "windowcalls.h"

namespace WindowCalls::native {

// `window` is never null.
bool setTopmost(QWindow *window, bool topmost);
std::optional<QMargins> frameExtents(QWindow *window, int timeoutMs);

} // namespace WindowCalls::native

// Window-manager requests that Qt has no call for.
#pragma once

#include <functional>

class QWindow;

namespace WindowCalls {

// Asks the window manager to keep `window` above other windows, or to stop doing so, leaving
// its position, size and focus alone. False where the platform has no way to (pure Wayland,
// offscreen) or the window has no native window yet.
bool setTopmost(QWindow *window, bool topmost);

// Tests replace the platform call to see what was asked; an empty function restores it.
using TopmostCall = std::function<bool(QWindow *, bool)>;
void setTopmostCall(TopmostCall call);

} // namespace WindowCalls

// Always on top: puts a window into the desktop's topmost band or takes it out, without moving,
// resizing or re-creating it.
#pragma once

#include <QtGlobal>

class QWidget;

namespace FormTop {

// Flag 1 sets the topmost state, 0 clears it. Returns non-zero when the platform took the
// request, 0 when it failed or the flag is neither 0 nor 1 (then nothing is asked of it).
qint32 SetFormTop(QWidget *window, qint16 flag);

} // namespace FormTop

/*
 * Checks the window and the flag, then asks the platform layer to set or clear the window's
 * topmost state.
 */
#include "formtop.h"
#include "windowcalls.h"

#include <QWidget>

namespace FormTop {

qint32 SetFormTop(QWidget *window, qint16 flag)
{
    if (!window || (flag != 0 && flag != 1))
        return 0;
    return WindowCalls::setTopmost(window->windowHandle() ? window->windowHandle() : nullptr, flag == 1) ? 1 : 0;
}

} // namespace FormTop

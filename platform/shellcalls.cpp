/*
 * Opens an address through QDesktopServices, unless a replacement opener has been set; the
 * replacement then receives the address and its result is returned instead.
 */
#include "shellcalls.h"

#include <QDesktopServices>

namespace {
ShellCalls::Opener &replacement()
{
    static ShellCalls::Opener opener;
    return opener;
}
} // namespace

namespace ShellCalls {

bool open(const QUrl &url)
{
    // An empty function tests false, so setting an empty opener sends calls back to the desktop.
    if (replacement())
        return replacement()(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener opener)
{
    replacement() = std::move(opener);
}

} // namespace ShellCalls

// The desktop's "open" for an address: the user's default browser for a web page.
#pragma once

#include <QUrl>

#include <functional>

namespace ShellCalls {

bool open(const QUrl &url);

// Tests replace the desktop call to see what would be opened; an empty function restores it.
using Opener = std::function<bool(const QUrl &)>;
void setOpener(Opener opener);

} // namespace ShellCalls

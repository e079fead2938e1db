// Opens the About box's link through the desktop's default handler.
#pragma once

#include <QString>

namespace ExcURL {

// Hands `address` to the desktop's handler if it is an http or https address; anything else
// (a file, a command, another scheme) is refused. Failures are not reported.
bool openLink(const QString &address);

} // namespace ExcURL

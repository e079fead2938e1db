// Text for the terminal the program was started from: --help, --version and the messages
// before the window opens.
#pragma once

#include <QString>

#include <cstdio>

namespace console {

// Writes `text` to `stream` (stdout or stderr) as the terminal reads it. A Windows program
// with a window has no console of its own: it writes into the one it was started from, if any.
void write(std::FILE *stream, const QString &text);

} // namespace console

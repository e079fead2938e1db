// Writing a whole buffer to a file descriptor, for the reader's answer and pipe-db's files.
#pragma once

#include <QtGlobal>

namespace fdwrite {

// Writes all of it, going on after signals and short writes; false with errno set on failure
// (EIO when the system took nothing without saying why).
bool all(int fd, const char *data, qsizetype size);

} // namespace fdwrite

#include "fdwrite.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fdwrite {

bool all(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // The C runtime's _write takes an unsigned int; a pipe takes a megabyte at a time anyway.
        const qsizetype chunk = std::min<qsizetype>(size, 1 << 20);
#ifdef _WIN32
        const int n = ::_write(fd, data, unsigned(chunk));
#else
        const ssize_t n = ::write(fd, data, std::size_t(chunk));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace fdwrite

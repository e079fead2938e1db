#include "readerfile.h"
#include "nativepath.h"

#include <QString>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <utility>

namespace readerfile {

void prepareProcess()
{
    // CRLF translation would corrupt every frame.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    // A crash ends the process at once instead of waiting on a dialog nobody sees; the window
    // then tells what happened. Inherited by nothing: the reader starts no process.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void leaveWorkingFolder()
{
    // A folder that a process works in cannot be removed or renamed on Windows.
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || !::SetCurrentDirectoryW(system))
        std::fputs("pipe-mdb-reader: cannot leave the working folder\n", stderr);
}

File::~File()
{
    if (m_handle)
        std::fclose(static_cast<std::FILE *>(m_handle));
}

// No mapping here: libmdb reads through the stream, opened by its UTF-16 name.
ReadError File::open(const QByteArray &path)
{
    const ReadError pathError = checkDatabasePath(path);
    if (pathError != ReadError::None)
        return pathError;
    std::FILE *stream = ::_wfopen(nativepath::wide(path).c_str(), L"rb");
    if (!stream)
        return openFailure(errno);
    struct _stat64 st;
    // The path may have changed since it was looked at: what counts is what was opened.
    if (::_fstat64(::_fileno(stream), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size <= 0) {
        std::fclose(stream);
        return ReadError::NotDatabase;
    }
    m_handle = stream;
    m_size = st.st_size;
    return ReadError::None;
}

std::unique_ptr<AccessFile> File::read(ReadError *error)
{
    auto *stream = static_cast<std::FILE *>(std::exchange(m_handle, nullptr));
    return AccessFile::openStream(stream, error);
}

} // namespace readerfile

#include "nativepath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <cstdlib>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

// Length of the valid UTF-8 sequence at `p`, or 0 when the byte there does not start one.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int len;
    unsigned lowest; // smallest code point this length may encode (no overlong forms)
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (end - p < len)
        return 0;
    unsigned cp = c & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

namespace nativepath {

QString display(const QByteArray &native)
{
    QString text;
    text.reserve(native.size());
    const auto *p = reinterpret_cast<const unsigned char *>(native.constData());
    const auto *end = p + native.size();
    const auto escape = [&text](unsigned char byte) {
        text += QLatin1String("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    while (p < end) {
        const int len = sequenceLength(p, end);
        // Control characters too: a line break or an escape sequence in a name would split a
        // message or take over the terminal.
        const bool control = (len == 1 && (*p < 0x20 || *p == 0x7F)) || (len == 2 && p[0] == 0xC2 && p[1] < 0xA0);
        if (len == 0 || control) {
            for (int i = 0; i < std::max(len, 1); ++i)
                escape(*p++);
            continue;
        }
        text += QString::fromUtf8(reinterpret_cast<const char *>(p), len);
        p += len;
    }
#ifdef _WIN32
    // Names are joined with '/' inside the program; a Windows user reads them with '\'.
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
#endif
    return text;
}

#ifdef _WIN32
// Windows names are UTF-16; the bytes are their UTF-8, whatever the ANSI code page, and turn
// back into UTF-16 only at the system call.
QByteArray workingDirectory()
{
    wchar_t *cwd = ::_wgetcwd(nullptr, 0);
    if (!cwd)
        return {};
    const QByteArray native = QString::fromWCharArray(cwd).toUtf8();
    std::free(cwd);
    return native;
}

std::wstring wide(const QByteArray &native)
{
    return QString::fromUtf8(native).toStdWString();
}

// argv is in the ANSI code page, which cannot hold every name.
QList<QByteArray> arguments(int, char **)
{
    QList<QByteArray> out;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return out;
    for (int i = 0; i < count; ++i)
        out << QString::fromWCharArray(wide[i]).toUtf8();
    ::LocalFree(wide);
    return out;
}
#else
QList<QByteArray> arguments(int argc, char **argv)
{
    QList<QByteArray> out;
    for (int i = 0; i < argc; ++i)
        out << QByteArray(argv[i]);
    return out;
}

QByteArray workingDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return QByteArray(buffer.data());
        if (errno != ERANGE)
            return {}; // ENOENT: the folder was removed after we entered it
        buffer.resize(buffer.size() * 2);
    }
}
#endif

QByteArray join(const QByteArray &dir, const QByteArray &name)
{
    return dir + '/' + name;
}

} // namespace nativepath

// File paths as the operating system gives them. On Linux a path is a string of bytes that need
// not be valid text (a folder unzipped from a Windows archive keeps its code page 932 name), so
// paths travel as bytes and turn into text only where a person reads them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#ifdef _WIN32
#include <string>
#endif

namespace nativepath {

// The text shown in messages: the bytes read as UTF-8, every byte that is not part of valid
// UTF-8 written as \xHH so that the name stays recognisable instead of turning into U+FFFD, and
// so is every byte of a control character, so that a message stays one line. On Windows the
// folders are separated by '\\'.
QString display(const QByteArray &native);

// The process's working directory as the system names it; empty when it no longer exists (or
// cannot be named at all).
QByteArray workingDirectory();

// The program's arguments, its name first, as the system names them: argv's bytes, or on Windows
// the UTF-8 of the UTF-16 command line.
QList<QByteArray> arguments(int argc, char **argv);

// `dir`, one "/", then `name`, joined as they stand.
QByteArray join(const QByteArray &dir, const QByteArray &name);

#ifdef _WIN32
// On Windows the bytes are the UTF-8 of the UTF-16 name; this is the name to hand to the wide
// system calls.
std::wstring wide(const QByteArray &native);
#endif

} // namespace nativepath

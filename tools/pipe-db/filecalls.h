// The system's calls under files.h's PendingFile, one set per system (files.cpp for POSIX,
// files_win.cpp for Windows); each sets errno where it fails.
#pragma once

#include <QByteArray>

namespace files::calls {

// A new file beside `path`, named so that no other writer picks the same, with the mode the
// target has; -1 where it cannot be made, and then nothing is left behind.
int createTemporary(const QByteArray &path, QByteArray *temp);
// Replaces bytes already written, the writing going on where it was.
bool writeAt(int fd, qint64 offset, const QByteArray &data);
bool sync(int fd);
bool close(int fd);
// Puts `from` in place of `to` in one step.
bool replace(const QByteArray &from, const QByteArray &to);
void remove(const QByteArray &path);

} // namespace files::calls

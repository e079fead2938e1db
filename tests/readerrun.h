// Runs a DatabaseReader to its end in a local event loop, as the window's own loop would.
#pragma once

#include "databasereader.h"

#include <QSignalSpy>

namespace readerrun {

// Starts `reader` on `nativePath` and waits until every table has been read; false when that
// takes longer than `timeoutMs`.
inline bool run(DatabaseReader &reader, const QByteArray &nativePath, int timeoutMs = 60000)
{
    QSignalSpy done(&reader, &DatabaseReader::finished);
    reader.start(nativePath);
    return !done.isEmpty() || done.wait(timeoutMs);
}

} // namespace readerrun

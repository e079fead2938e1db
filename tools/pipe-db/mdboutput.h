// libmdb writes its own warnings to standard output and standard error ("offset 4096 is beyond
// EOF"). pipe-db speaks to its user in its own words, so while libmdb works its output goes
// here instead, and what matters in it becomes one of pipe-db's messages.
#pragma once

#include <QByteArray>
#include <QString>

#include <thread>

class LibmdbOutput
{
public:
    LibmdbOutput();  // starts holding file descriptors 1 and 2
    ~LibmdbOutput(); // gives them back
    LibmdbOutput(const LibmdbOutput &) = delete;
    LibmdbOutput &operator=(const LibmdbOutput &) = delete;

    // Gives the descriptors back and returns what was written meanwhile (the first 64 KiB).
    QByteArray finish();

    // What the captured lines say about the file, in Japanese, or an empty string when there
    // were none.
    static QString trouble(const QByteArray &captured);

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
    int m_readEnd = -1;
    QByteArray m_text;
    std::thread m_drain;
    bool m_finished = false;
};

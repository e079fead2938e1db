// What pipe-db tells its user: one line per message, the place first ("file:line:" for a CSV
// file, "file: table.column row N" for a database), then the kind, then the text, in Japanese.
#pragma once

#include <QString>

#include <functional>

namespace pipedb {

// Past this many, the rest of a column's bad cells are counted rather than listed.
constexpr int listedPerColumn = 10;

enum class Severity {
    Progress, // what was read or written
    Note,     // something pipe-db did on its own (a name normalised, blank rows dropped)
    Warning,  // the data is usable but probably not what was meant
    Error,    // nothing is written
};

struct Message {
    Severity severity = Severity::Error;
    QString where; // empty: the program itself ("pipe-db")
    QString text;

    QString line() const;
};

class Diagnostics
{
public:
    using Sink = std::function<void(const Message &)>;
    explicit Diagnostics(Sink sink = {}) : m_sink(std::move(sink)) {}

    void report(Severity severity, const QString &where, const QString &text);
    void progress(const QString &where, const QString &text) { report(Severity::Progress, where, text); }
    void note(const QString &where, const QString &text) { report(Severity::Note, where, text); }
    void warning(const QString &where, const QString &text) { report(Severity::Warning, where, text); }
    void error(const QString &where, const QString &text) { report(Severity::Error, where, text); }

    int errors() const { return m_errors; }
    int warnings() const { return m_warnings; }
    // Findings so far: warnings and errors.
    int problems() const { return m_errors + m_warnings; }

private:
    Sink m_sink;
    int m_errors = 0;
    int m_warnings = 0;
};

// "path:line" (line 0: the file as a whole).
QString csvPlace(const QString &path, int line);

} // namespace pipedb

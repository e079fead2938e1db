/*
 * Formats and counts pipe-db's messages: report() tallies errors and warnings whether or not there
 * is a sink, then passes the Message on, and line() renders it as "place: kind text".
 */
#include "diagnostics.h"

namespace pipedb {

QString Message::line() const
{
    QString kind;
    switch (severity) {
    case Severity::Progress:
        break;
    case Severity::Note:
        kind = QStringLiteral("注: ");
        break;
    case Severity::Warning:
        kind = QStringLiteral("警告: ");
        break;
    case Severity::Error:
        kind = QStringLiteral("エラー: ");
        break;
    }
    // An empty place becomes "pipe-db"; Progress has no kind, so it reads "place: text".
    return (where.isEmpty() ? QStringLiteral("pipe-db") : where) + QStringLiteral(": ") + kind + text;
}

void Diagnostics::report(Severity severity, const QString &where, const QString &text)
{
    if (severity == Severity::Error)
        ++m_errors;
    else if (severity == Severity::Warning)
        ++m_warnings;
    if (m_sink)
        m_sink(Message{severity, where, text});
}

QString csvPlace(const QString &path, int line)
{
    return line > 0 ? QStringLiteral("%1:%2").arg(path).arg(line) : path;
}

} // namespace pipedb

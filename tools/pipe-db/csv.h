// CSV as pipe-db reads and writes it: RFC 4180 fields in UTF-8, one record per row.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

struct Record {
    int line = 0; // line on which the record starts, from 1
    QStringList fields;
};

struct ParseError {
    int line = 0;
    QString message;
};

// Parses a whole file. Accepts LF and CRLF endings, quoted fields spanning lines, a leading
// UTF-8 byte order mark and a missing final line end; rejects invalid UTF-8 and misplaced quotes.
bool parse(const QByteArray &data, QList<Record> *records, ParseError *error);

// One record with its line end; a null string is written as an empty field.
QByteArray formatRecord(const QStringList &fields);

// The line of the first byte that is not well-formed UTF-8, or 0 when all is well.
int firstInvalidUtf8Line(const QByteArray &data);

} // namespace csv

// CSV as spreadsheets write it and as pipe-db writes it: RFC 4180 fields, one record per row.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

enum class Encoding { Utf8, Utf8WithBom, Cp932 };

struct Record {
    int line = 0; // line on which the record starts, from 1
    QStringList fields;
};

struct ParseError {
    int line = 0;
    QString message; // Japanese
};

// The text of a file. Valid UTF-8 (with or without a byte order mark) is UTF-8; anything else is
// read as code page 932, what Japanese spreadsheets save by default, unless it looks like UTF-8
// with a damaged byte, which is reported rather than guessed.
bool decode(const QByteArray &data, QString *text, Encoding *encoding, ParseError *error);
// Records end at CR LF, LF or a lone CR; quoted fields keep their line breaks as written.
bool parseText(const QString &text, QList<Record> *records, ParseError *error);
// decode, then parseText.
bool parse(const QByteArray &data, QList<Record> *records, ParseError *error, Encoding *encoding = nullptr);

// "UTF-8", "UTF-8（BOM 付き）", "CP932".
QString encodingName(Encoding encoding);

// One record with its line end (LF); a null string is written as an empty field.
QByteArray formatRecord(const QStringList &fields);

} // namespace csv

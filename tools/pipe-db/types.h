// Column types as pipe-db states them: the names used in types.csv, how a cell's text becomes a
// value of each type, and what a column holds when types.csv says nothing about it.
#pragma once

#include "jetwriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace pipedb {

class Diagnostics;

struct TypeSpec {
    jet::ColumnType type = jet::ColumnType::Text;
    int textLength = 255; // Text only

    bool operator==(const TypeSpec &other) const = default;
};

// "Text(50)", "Double", "YesNo", ...
QString typeName(const TypeSpec &spec);
// Accepts the names typeName gives (any letter case) and "Text" alone for Text(255).
bool parseTypeName(const QString &text, TypeSpec *spec);
// All the names, for messages.
QString typeNameList();

// A decimal number as pipe-db accepts it: "12", "-0.5", ".5", "1E-08". No blanks, thousands
// separators, full-width digits, "inf" or hex.
bool parseNumber(const QString &text, double *value);
// Why `text` is not a number, as a hint the user can act on ("全角の文字が…"), or empty.
QString numberHint(const QString &text);

// The value of a cell of the given type, or false with the reason. An empty cell is NULL
// (for Yes/No: No). Text length and code page are checked by the writer's rules.
bool convertCell(const QString &text, const TypeSpec &spec, const jet::WriteOptions &options, QVariant *value,
                 QString *why);

// Columns holding nominal sizes ("15", "1/2", "20x15"): text even when every value looks like a
// number.
bool isNominalSize(const QString &column);

// types.csv: for each table, its columns' stated types.
using ColumnTypes = QHash<QString, TypeSpec>;
struct TypeFile {
    QHash<QString, ColumnTypes> tables;
    QHash<QString, QHash<QString, int>> lines; // where each entry stands, for messages
};
inline const QByteArray typeFileName = "types.csv";
bool readTypeFile(const QString &path, const QByteArray &data, TypeFile *out, Diagnostics *d);
QByteArray typeFileHeader();

// What export states for a column of an Access file, given libmdb's type code and size. Types
// that build cannot write become the nearest one it can, with the reason in `note`; where no
// value can be written, `valuesKept` is false and the note says what is lost.
TypeSpec typeOfJetColumn(int jetType, int size, bool jet4, QString *note, bool *valuesKept);

} // namespace pipedb

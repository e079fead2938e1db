// How names and text values become bytes in a Jet file, and the limits a value must keep to be
// stored at all. Shared by the writer and by pipe-db, which checks its input against the same
// rules so that it can name the file and line of an offending cell. Messages are Japanese: they
// reach pipe-db's users as they stand.
#pragma once

#include "jetwriter.h"

#include <QByteArray>
#include <QString>

namespace jet {

constexpr int maxNameLength = 64;  // characters, tables and columns alike
constexpr int maxTextLength = 255; // characters (Jet 4) or bytes in the code page (Jet 3)
constexpr int maxMemoLength = 65535;
constexpr int maxColumns = 255;

// Encodes text in a Jet 3 code page (932 or 1252). Returns false when a character has no
// encoding there, or one that reads back as another character (code page 932 writes "¥" as the
// byte of "\", and "〜" reads back as "～").
bool encodeCodePage(const QString &text, int codePage, QByteArray *out);
// Decodes bytes of a Jet 3 code page. Returns -1, or the offset of the first byte that is not
// text in that code page.
qsizetype decodeCodePage(const QByteArray &bytes, int codePage, QString *out);
// Why the text cannot be kept in the code page, naming the first character at fault; empty
// when it can.
QString codePageProblem(const QString &text, int codePage);

// Why a table or column name cannot be used, or an empty string.
QString nameProblem(const QString &name, const WriteOptions &options);
// Why a value cannot be stored in a Text column of the given length (a Memo column when
// `textLength` is maxMemoLength), or an empty string.
QString textProblem(const QString &text, int textLength, const WriteOptions &options);

} // namespace jet

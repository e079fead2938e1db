// How names and text values become bytes in a Jet file, and the limits a value must keep to be
// stored at all. Shared by the writer and by pipe-db, which checks its input against the same
// rules so that it can name the file and line of an offending cell.
#pragma once

#include "jetwriter.h"

#include <QByteArray>
#include <QString>

namespace jet {

constexpr int maxNameLength = 64;  // characters, tables and columns alike
constexpr int maxTextLength = 255; // characters (Jet 4) or bytes in the code page (Jet 3)
constexpr int maxColumns = 255;

// Encodes text in a Jet 3 code page (932 or 1252). Returns false when a character has no
// encoding there.
bool encodeCodePage(const QString &text, int codePage, QByteArray *out);

// Why a table or column name cannot be used, or an empty string.
QString nameProblem(const QString &name, const WriteOptions &options);
// Why a value cannot be stored in a Text column of the given length, or an empty string.
QString textProblem(const QString &text, int textLength, const WriteOptions &options);

} // namespace jet

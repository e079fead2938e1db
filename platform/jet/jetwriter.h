// Writes new Microsoft Access (Jet 3 and Jet 4) database files holding plain tables of text and
// numbers: what the pipe-db tool builds the sample database with and what tests make fixtures with.
// Reading stays with libmdb (see platform/accessfile.h).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace jet {

enum class Version { Jet3, Jet4 };
enum class ColumnType { Text, Double, Long };

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int textLength = 255;
};

struct Table {
    QString name;
    QList<Column> columns;
    // QVariant() = NULL; Double cells hold double, Long hold int, Text hold QString
    QList<QList<QVariant>> rows;
};

struct WriteOptions {
    Version version = Version::Jet4;
    bool compressText = true;
    int codePage = 932; /* Jet 3 text code page: 932 or 1252 */
};

// Writes a new file (temp file beside the target, then rename). Returns false with a message on
// error; never leaves a partial file.
bool writeDatabase(const QString &path, const QList<Table> &tables, const WriteOptions &options, QString *error);

} // namespace jet

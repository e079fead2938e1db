// CSV as spreadsheets write it and as pipe-db writes it: RFC 4180 fields, one record per row.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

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

// A file too large to hold, read a piece at a time. Each piece ends just after a line end that
// lies outside quotes; as neither CR, LF nor '"' occurs inside a multi-byte character of UTF-8
// or code page 932, every piece decodes and parses on its own just as it does within the whole.
struct Pieces {
    QByteArray path;
    QList<qint64> ends; // where each piece ends in the file
    Encoding encoding = Encoding::Utf8;
    QByteArray head; // the first 4,096 bytes, and on to the first LF unless there is a zero byte among the first 256
    QByteArray stamp; // the file's identity, size and time of change when it was scanned
};
// Finds the pieces, of about `pieceSize` bytes, and the encoding decode() would choose. False
// with `error` set when the file cannot be read; false with `error` empty when it would not
// decode as a whole: read it whole then, for decode()'s exact message.
bool scanPieces(const QByteArray &path, qint64 pieceSize, Pieces *out, QString *error);

// The records of a scanned file, one at a time, with their lines in the whole file.
class PieceReader
{
public:
    explicit PieceReader(std::shared_ptr<const Pieces> pieces);
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    // False at the end, or when a piece no longer reads or parses (the file changed): failed().
    bool next(Record *record);
    bool failed() const { return m_failed; }

private:
    bool load();

    std::shared_ptr<const Pieces> m_pieces;
    int m_fd = -1;
    qsizetype m_piece = 0;
    QList<Record> m_records;
    qsizetype m_at = 0;
    int m_lineBase = 0;
    bool m_failed = false;
};

// "UTF-8", "UTF-8（BOM 付き）", "CP932".
QString encodingName(Encoding encoding);

// One record with its line end (LF); a null string is written as an empty field.
QByteArray formatRecord(const QStringList &fields);

} // namespace csv

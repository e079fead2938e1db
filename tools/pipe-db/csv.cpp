/*
 * Reads and writes CSV text. decode() picks UTF-8, with or without BOM, or code page 932 for a
 * whole file held in memory; parseText() splits the decoded text into records with RFC 4180
 * quoting; formatRecord() writes one record back as UTF-8. For a file read in parts, scanPieces()
 * reads it once in 1 MiB blocks, marks cut points at line ends outside quotes, settles the
 * encoding and keeps a stamp of the file. PieceReader then reopens the file, fails if the stamp
 * differs, and decodes and parses one piece at a time in order, carrying the line count from each
 * piece into the next.
 */
#include "csv.h"
#include "files.h"
#include "jettext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include "nativepath.h"
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace csv {
namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// Length of the well-formed UTF-8 sequence at p[0], or 0.
int utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    // The lead byte fixes how many continuation bytes follow and the smallest code point that
    // length may carry. For example, C0 80 decodes to 0, which is below 0x80, so it is rejected as
    // overlong.
    int extra;
    char32_t min;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        min = 0x80;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        min = 0x800;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        min = 0x10000;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // `left` counts p[0] too, so a full sequence needs left > extra. A sequence cut short by the
    // end of the data gives 0.
    if (left <= extra)
        return 0;
    for (int k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return extra + 1;
}

// Line of byte `offset`, counting CR LF, LF and lone CR as line ends. Neither byte occurs inside
// a multi-byte character of UTF-8 or code page 932.
int lineAt(const QByteArray &data, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < data.size(); ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n')))
            ++line;
    return line;
}

// The valid multi-byte sequences and the bytes that begin no valid sequence in `data`.
void countUtf8(const QByteArray &data, qsizetype from, qsizetype *multiByte, qsizetype *bad)
{
    // The counts are added to, not reset, so scanPieces can total them over all pieces. Pieces end
    // only just after an LF or a lone CR, so no sequence is split between two calls.
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    for (qsizetype i = from; i < data.size();) {
        const int len = utf8SequenceLength(p + i, data.size() - i);
        if (len == 0) {
            ++*bad;
            ++i;
        } else {
            *multiByte += len > 1;
            i += len;
        }
    }
}

#ifdef _WIN32
int openForReading(const QByteArray &path)
{
    // _O_BINARY keeps CR LF bytes as they are, so offsets match the scan, and _O_NOINHERIT keeps
    // the descriptor out of child processes.
    return ::_wopen(nativepath::wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void closeFile(int fd)
{
    ::_close(fd);
}

// Each descriptor has one reader, so a seek and a read stand in for pread.
int readAtOnce(int fd, char *data, qint64 size, qint64 offset)
{
    if (::_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    // _read takes an unsigned count, so one call asks for at most 1 GiB; readAt loops for the
    // rest.
    return ::_read(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

// What tells that a file is still the one scanned: a rewrite changes at least its time of change.
QByteArray fileStamp(int fd)
{
    // Volume serial number, file index, size and last write time, joined into one string. A
    // different string after reopening means another file or a rewritten one.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(HANDLE(::_get_osfhandle(fd)), &info))
        return {};
    const auto join = [](DWORD high, DWORD low) { return QByteArray::number((quint64(high) << 32) | low); };
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':' + join(info.nFileIndexHigh, info.nFileIndexLow)
           + ':' + join(info.nFileSizeHigh, info.nFileSizeLow) + ':'
           + join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
}
#else
int openForReading(const QByteArray &path)
{
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

void closeFile(int fd)
{
    ::close(fd);
}

ssize_t readAtOnce(int fd, char *data, qint64 size, qint64 offset)
{
    return ::pread(fd, data, size_t(size), off_t(offset));
}

// What tells that a file is still the one scanned: a rewrite changes at least its time of change.
QByteArray fileStamp(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    // Device, inode, size and the change time with nanoseconds; an empty stamp when fstat fails.
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
           + QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}
#endif

// Reads up to `size` bytes at `offset`; false with errno set on a read error.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray *out)
{
    // A partial read continues from where it stopped, and EINTR is retried. At end of file the
    // buffer is cut to what was read, so `out` can be shorter than `size`.
    out->resize(size);
    qint64 done = 0;
    while (done < size) {
        const auto n = readAtOnce(fd, out->data() + done, size - done, offset + done);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    out->truncate(done);
    return true;
}

} // namespace

// Returns false with `error` set when the file cannot be opened or read. It also returns false
// with `error` left empty when the bytes are mostly UTF-8 but damaged, so that decode() can name
// the bad byte.
bool scanPieces(const QByteArray &path, qint64 pieceSize, Pieces *out, QString *error)
{
    error->clear();
    *out = Pieces();
    out->path = path;
    const int fd = openForReading(path);
    if (fd < 0) {
        *error = files::errorText(errno);
        return false;
    }
    // Taken before the first read, so PieceReader compares against the file as it was when the
    // scan began.
    out->stamp = fileStamp(fd);
    QByteArray pending; // the bytes since the last cut
    qint64 pendingAt = 0;
    qint64 cut = -1; // the latest place to cut, in the file
    bool inQuotes = false, afterCr = false, first = true, bom = false, headDone = false;
    qsizetype multiByte = 0, bad = 0;
    // Ends a piece at file offset `at`. It counts the piece's UTF-8, skipping the BOM only in the
    // first piece, records the end offset and drops the piece's bytes from `pending`.
    const auto endPiece = [&](qint64 at) {
        const QByteArray piece = pending.left(at - pendingAt);
        if (first)
            bom = piece.startsWith(utf8Bom);
        countUtf8(piece, first && bom ? 3 : 0, &multiByte, &bad);
        first = false;
        out->ends << at;
        pending.remove(0, piece.size());
        pendingAt = at;
    };
    QByteArray block;
    for (qint64 offset = 0;; offset += block.size()) {
        // At end of file readAt gives an empty block, which ends the loop.
        if (!readAt(fd, offset, 1 << 20, &block)) {
            *error = files::errorText(errno);
            closeFile(fd);
            return false;
        }
        if (block.isEmpty())
            break;
        pending += block;
        // Keeps the start of the file: at least 4096 bytes, extended to the end of the first line
        // when that line is longer. When a NUL appears in the first 256 bytes, the head is cut to
        // exactly 4096.
        if (!headDone) {
            out->head += block;
            const bool wide = out->head.left(256).contains('\0');
            headDone = out->head.size() >= 4096 && (wide || out->head.contains('\n'));
            if (headDone)
                out->head.truncate(wide ? 4096 : std::max<qsizetype>(4096, out->head.indexOf('\n') + 1));
        }
        // Quote state flips on every quote, which also leaves a doubled quote inside a field
        // balanced. A cut is allowed only at a line end outside quotes: just after an LF, or at
        // the byte after a lone CR. afterCr carries over from one block to the next.
        for (qsizetype i = 0; i < block.size(); ++i) {
            const char c = block[i];
            if (afterCr && c != '\n' && !inQuotes)
                cut = offset + i;
            if (c == '"')
                inQuotes = !inQuotes;
            else if (c == '\n' && !inQuotes)
                cut = offset + i + 1;
            afterCr = c == '\r';
            // A piece ends at the latest cut once that cut is at least pieceSize bytes past the
            // last one. With pieceSize 100 and the next line end at 120, the piece is 120 bytes. A
            // long quoted field only makes a piece longer.
            if (cut > pendingAt && cut - pendingAt >= pieceSize)
                endPiece(cut);
        }
    }
    closeFile(fd);
    // The remaining bytes form the last piece, even without a final line end.
    if (!pending.isEmpty())
        endPiece(pendingAt + pending.size());
    if (bad == 0) {
        out->encoding = bom ? Encoding::Utf8WithBom : Encoding::Utf8;
        return true;
    }
    // As decode(): mostly UTF-8 is damaged UTF-8, to be named, not read as code page 932.
    if (bom || (multiByte > 0 && multiByte >= bad))
        return false;
    out->encoding = Encoding::Cp932;
    return true;
}

// A failed open or a stamp that differs from the scan marks the reader failed before any read, so
// next() returns false at once.
PieceReader::PieceReader(std::shared_ptr<const Pieces> pieces) : m_pieces(std::move(pieces))
{
    m_fd = openForReading(m_pieces->path);
    m_failed = m_fd < 0 || fileStamp(m_fd) != m_pieces->stamp;
}

PieceReader::~PieceReader()
{
    if (m_fd >= 0)
        closeFile(m_fd);
}

bool PieceReader::load()
{
    m_records.clear();
    m_at = 0;
    const qint64 start = m_piece > 0 ? m_pieces->ends[m_piece - 1] : 0;
    const qint64 size = m_pieces->ends[m_piece] - start;
    QByteArray bytes;
    // A short read means the file has shrunk since the scan.
    if (!readAt(m_fd, start, size, &bytes) || bytes.size() != size)
        return false;
    QString text;
    if (m_pieces->encoding == Encoding::Cp932) {
        // decodeCodePage gives the offset of a byte it cannot decode, which fails the piece.
        if (jet::decodeCodePage(bytes, 932, &text) >= 0)
            return false;
    } else {
        // Only the first piece can begin with the BOM.
        const bool bom = m_piece == 0 && m_pieces->encoding == Encoding::Utf8WithBom;
        text = QString::fromUtf8(bom ? bytes.mid(3) : bytes);
    }
    ParseError error;
    if (!parseText(text, &m_records, &error))
        return false;
    // parseText numbers lines from 1 within each piece. Adding m_lineBase, which grows by each
    // loaded piece's line ends counted just below, turns those numbers into lines of the file.
    for (Record &r : m_records)
        r.line += m_lineBase;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++m_lineBase;
    // The piece index moves on only after a piece has loaded, which is why pieces are read
    // strictly in order.
    ++m_piece;
    return true;
}

bool PieceReader::next(Record *record)
{
    // Loads the next piece whenever the current records are used up. A failure clears the records
    // and stays set, so this call and every later one return false.
    while (!m_failed && m_at >= m_records.size()) {
        if (m_piece >= m_pieces->ends.size())
            return false;
        if (!load()) {
            m_failed = true;
            m_records.clear();
        }
    }
    if (m_failed)
        return false;
    *record = std::move(m_records[m_at++]);
    return true;
}

// Returns false with `error` holding the line and the byte value when the data cannot be read.
bool decode(const QByteArray &data, QString *text, Encoding *encoding, ParseError *error)
{
    const bool bom = data.startsWith(utf8Bom);
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    qsizetype firstBad = -1;
    int multiByte = 0;
    int bad = 0;
    // Counts valid multi-byte sequences and invalid bytes after any BOM, and remembers the first
    // invalid byte for the message.
    for (qsizetype i = bom ? 3 : 0; i < data.size();) {
        const int len = utf8SequenceLength(p + i, data.size() - i);
        if (len == 0) {
            if (firstBad < 0)
                firstBad = i;
            ++bad;
            ++i;
        } else {
            multiByte += len > 1;
            i += len;
        }
    }
    if (firstBad < 0) {
        *text = QString::fromUtf8(bom ? data.mid(3) : data);
        *encoding = bom ? Encoding::Utf8WithBom : Encoding::Utf8;
        return true;
    }
    // Code page 932 text seldom forms long runs of valid UTF-8; text that mostly does is UTF-8
    // with a damaged byte, and reading it as 932 would turn every Japanese name into nonsense.
    if (bom || (multiByte > 0 && multiByte >= bad)) {
        *error = {lineAt(data, firstBad), QStringLiteral("UTF-8 として読めないバイト（0x%1）があります。ファイルを UTF-8 で保存し直してください")
                                              .arg(p[firstBad], 2, 16, QLatin1Char('0'))};
        return false;
    }
    // Only then is the whole data read as code page 932. decodeCodePage gives the offset of the
    // first byte it cannot decode, or a negative value.
    const qsizetype undecodable = jet::decodeCodePage(data, 932, text);
    if (undecodable >= 0) {
        *error = {lineAt(data, undecodable), QStringLiteral("UTF-8 としてもコードページ 932（Shift_JIS）としても読めないバイト（0x%1）があります")
                                                 .arg(p[undecodable], 2, 16, QLatin1Char('0'))};
        return false;
    }
    *encoding = Encoding::Cp932;
    return true;
}

// Each record gets the line it begins on. A quoted field that spans lines keeps its line ends as
// written and advances the count.
bool parseText(const QString &text, QList<Record> *records, ParseError *error)
{
    records->clear();
    const qsizetype n = text.size();
    const QChar quote = QLatin1Char('"');
    const QChar comma = QLatin1Char(',');
    const QChar cr = QLatin1Char('\r');
    const QChar lf = QLatin1Char('\n');
    // Length of the line end at i (CR LF, LF or CR), or 0.
    auto lineEnd = [&](qsizetype i) -> int {
        if (i >= n)
            return 0;
        if (text[i] == lf)
            return 1;
        if (text[i] == cr)
            return i + 1 < n && text[i + 1] == lf ? 2 : 1;
        return 0;
    };
    qsizetype i = 0;
    int line = 1;

    // Text that ends in a line end adds no empty record after it, and empty text gives no records
    // at all.
    while (i < n) {
        Record record;
        record.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            if (i < n && text[i] == quote) {
                const int openedOn = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = {openedOn, QStringLiteral("引用符で始まるフィールドが閉じていません")};
                        return false;
                    }
                    if (text[i] == quote) {
                        // A doubled quote inside a quoted field stands for one quote; a single
                        // quote closes the field.
                        if (i + 1 < n && text[i + 1] == quote) {
                            field += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (const int end = lineEnd(i)) {
                        ++line;
                        field += text.mid(i, end);
                        i += end;
                        continue;
                    }
                    field += text[i];
                    ++i;
                }
            } else {
                const qsizetype start = i;
                // An unquoted field runs to the next comma or line end, and a quote inside it is
                // an error.
                while (i < n && text[i] != comma && !lineEnd(i)) {
                    if (text[i] == quote) {
                        *error = {line, QStringLiteral("引用符で囲まれていないフィールドに引用符があります（フィールド全体を \" で囲み、中の \" は二つ重ねてください）")};
                        return false;
                    }
                    ++i;
                }
                field = text.mid(start, i - start);
            }
            // An empty field, quoted or not, is NULL: readers return empty text as NULL anyway.
            record.fields << (field.isEmpty() ? QString() : field);

            // After a field only end of text, a comma or a line end may follow. For example,
            // "x,\n" gives "x" and then an empty field that stops at the line end, so the fields
            // are "x" and null.
            if (i >= n) {
                endOfRecord = true;
            } else if (text[i] == comma) {
                ++i;
                if (i >= n) { // a trailing comma at the end of the file still opens a field
                    record.fields << QString();
                    endOfRecord = true;
                }
            } else if (const int end = lineEnd(i)) {
                i += end;
                ++line;
                endOfRecord = true;
            } else {
                *error = {line, QStringLiteral("閉じる引用符のあとに文字が続いています")};
                return false;
            }
        }
        *records << record;
    }
    return true;
}

bool parse(const QByteArray &data, QList<Record> *records, ParseError *error, Encoding *encoding)
{
    QString text;
    Encoding found;
    records->clear();
    if (!decode(data, &text, &found, error))
        return false;
    // `encoding` may be null when the caller does not need it.
    if (encoding)
        *encoding = found;
    return parseText(text, records, error);
}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8WithBom:
        return QStringLiteral("UTF-8（BOM 付き）");
    case Encoding::Cp932:
        return QStringLiteral("CP932");
    }
    return {};
}

// A field is quoted only when it holds a comma, a quote, a CR or an LF, and inner quotes are
// doubled. A null or empty field is written as nothing, which parseText reads back as null. Each
// record ends in a lone LF.
QByteArray formatRecord(const QStringList &fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        const QString &f = fields[i];
        const bool quote = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"'))
                           || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'));
        if (quote) {
            QString escaped = f;
            escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out += '"' + escaped.toUtf8() + '"';
        } else {
            out += f.toUtf8();
        }
    }
    out += '\n';
    return out;
}

} // namespace csv

#include "csv.h"

namespace csv {

int firstInvalidUtf8Line(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    int line = 1;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            ++i;
            continue;
        }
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
            return line;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return line;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return line;
        i += extra + 1;
    }
    return 0;
}

bool parse(const QByteArray &data, QList<Record> *records, ParseError *error)
{
    records->clear();
    if (const int bad = firstInvalidUtf8Line(data)) {
        *error = {bad, QStringLiteral("the text is not valid UTF-8")};
        return false;
    }
    const QString text = QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data);
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;

    while (i < n) {
        Record record;
        record.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            if (i < n && text[i] == QLatin1Char('"')) {
                const int openedOn = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = {openedOn, QStringLiteral("a quoted field is not closed")};
                        return false;
                    }
                    const QChar c = text[i];
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
            } else {
                const qsizetype start = i;
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n')
                       && !(text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
                    if (text[i] == QLatin1Char('"')) {
                        *error = {line, QStringLiteral("a quote inside an unquoted field (quote the whole field and double the quote)")};
                        return false;
                    }
                    ++i;
                }
                field = text.mid(start, i - start);
            }
            // An empty field, quoted or not, is NULL: readers return empty text as NULL anyway.
            record.fields << (field.isEmpty() ? QString() : field);

            if (i >= n) {
                endOfRecord = true;
            } else if (text[i] == QLatin1Char(',')) {
                ++i;
                if (i >= n) { // a trailing comma at the end of the file still opens a field
                    record.fields << QString();
                    endOfRecord = true;
                }
            } else if (text[i] == QLatin1Char('\n')) {
                ++i;
                ++line;
                endOfRecord = true;
            } else if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
                i += 2;
                ++line;
                endOfRecord = true;
            } else {
                *error = {line, QStringLiteral("text follows the closing quote of a field")};
                return false;
            }
        }
        *records << record;
    }
    return true;
}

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

#include "jettext.h"


#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace jet {
namespace {

// iconv descriptors are costly to open and the writer converts every cell: keep one per code
// page and thread.
class CodePageEncoder
{
public:
    explicit CodePageEncoder(int codePage)
    {
        const char *name = codePage == 932 ? "CP932" : codePage == 1252 ? "CP1252" : nullptr;
        m_cd = name ? iconv_open(name, "UTF-8") : iconv_t(-1);
    }
    ~CodePageEncoder()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    CodePageEncoder(const CodePageEncoder &) = delete;
    CodePageEncoder &operator=(const CodePageEncoder &) = delete;

    bool encode(const QString &text, QByteArray *out)
    {
        if (m_cd == iconv_t(-1))
            return false;
        QByteArray in = text.toUtf8();
        out->resize(in.size() * 2 + 8);
        char *src = in.data();
        size_t srcLeft = size_t(in.size());
        char *dst = out->data();
        size_t dstLeft = size_t(out->size());
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        if (r == size_t(-1) || r != 0) // r > 0: glibc substituted an approximation
            return false;
        out->resize(out->size() - int(dstLeft));
        return true;
    }

private:
    iconv_t m_cd;
};

} // namespace

bool encodeCodePage(const QString &text, int codePage, QByteArray *out)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) { // both code pages are ASCII supersets
        *out = text.toLatin1();
        return true;
    }
    thread_local std::map<int, std::unique_ptr<CodePageEncoder>> encoders;
    std::unique_ptr<CodePageEncoder> &encoder = encoders[codePage];
    if (!encoder)
        encoder = std::make_unique<CodePageEncoder>(codePage);
    return encoder->encode(text, out);
}

QString nameProblem(const QString &name, const WriteOptions &options)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name.size() > maxNameLength)
        return QStringLiteral("the name has %1 characters; at most %2 are allowed").arg(name.size()).arg(maxNameLength);
    if (name.front() == QLatin1Char(' '))
        return QStringLiteral("the name begins with a space");
    for (QChar c : name) {
        // Access refuses these in object names; readers that quote names in SQL trip on them.
        if (c.unicode() < 0x20 || c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('`')
            || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return QStringLiteral("the name contains '%1', which Access does not allow in names")
                .arg(c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c));
        if (c.isSurrogate())
            return QStringLiteral("the name contains a character outside the Basic Multilingual Plane");
    }
    if (options.version == Version::Jet3) {
        QByteArray bytes;
        if (!encodeCodePage(name, options.codePage, &bytes))
            return QStringLiteral("the name has a character that code page %1 cannot hold").arg(options.codePage);
    }
    return {};
}

QString textProblem(const QString &text, int textLength, const WriteOptions &options)
{
    // libmdb's decoder drops it, and in Jet 4 its bytes are those of the compression marker.
    if (text.startsWith(QChar(0xFEFF)))
        return QStringLiteral("the text begins with U+FEFF, which readers take for a byte order mark");
    for (QChar c : text) {
        if (c.unicode() == 0)
            return QStringLiteral("the text contains a NUL character");
        if (c.isSurrogate())
            return QStringLiteral("the text contains a character outside the Basic Multilingual Plane");
    }
    if (options.version == Version::Jet4) {
        if (text.size() > textLength)
            return QStringLiteral("the text has %1 characters; the column holds at most %2").arg(text.size()).arg(textLength);
        return {};
    }
    QByteArray bytes;
    if (!encodeCodePage(text, options.codePage, &bytes))
        return QStringLiteral("the text has a character that code page %1 cannot hold").arg(options.codePage);
    if (bytes.size() > textLength)
        return QStringLiteral("the text takes %1 bytes in code page %2; the column holds at most %3")
            .arg(bytes.size()).arg(options.codePage).arg(textLength);
    return {};
}

} // namespace jet

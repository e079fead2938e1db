/*
 * Converts names and text values between Qt strings and the two Jet 3 code pages, 932 and 1252,
 * and explains in Japanese why a name or value cannot be stored. Each platform has its own
 * CodePage class with the same encode and decode pair: on Windows the system conversion calls run
 * with best-fit and invalid-character checks, elsewhere iconv converts through UTF-8. codePageFor
 * keeps one converter per code page per thread. encodeCodePage accepts text only if it encodes and
 * then decodes back to itself, and codePageProblem walks the text one character at a time to name
 * the culprit. nameProblem and textProblem add the length and character rules on top.
 */
#include "jettext.h"

#include <algorithm>
#include <map>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace jet {
namespace {

#ifdef _WIN32
// The system's own code pages: the ones Access itself wrote with. No best fit either way: a
// character the code page lacks is an error, never a look-alike.
class CodePage
{
public:
    // Only 932 and 1252 are known; for any other code page encode fails and decode reports offset
    // 0.
    explicit CodePage(int codePage) : m_codePage(UINT(codePage)), m_known(codePage == 932 || codePage == 1252) {}

    bool encode(const QString &text, QByteArray *out)
    {
        if (!m_known)
            return false;
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        const int length = int(text.size());
        if (length == 0) {
            out->clear();
            return true;
        }
        BOOL defaulted = FALSE;
        const int n = ::WideCharToMultiByte(m_codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &defaulted);
        // defaulted is set when some character had no mapping and the default character stood in,
        // so the text cannot round-trip.
        if (n <= 0 || defaulted)
            return false;
        out->resize(n);
        ::WideCharToMultiByte(m_codePage, WC_NO_BEST_FIT_CHARS, wide, length, out->data(), n, nullptr, &defaulted);
        return !defaulted;
    }

    // -1, or the offset of the first byte that does not decode.
    qsizetype decode(const QByteArray &bytes, QString *out)
    {
        if (!m_known)
            return 0;
        // Empty input is valid text; returning here also keeps a zero-length buffer away from the
        // system call, which treats it as an error.
        if (bytes.isEmpty()) {
            *out = QString();
            return -1;
        }
        if (const int n = toWide(bytes.constData(), int(bytes.size()), nullptr, 0); n > 0) {
            QString text(n, Qt::Uninitialized);
            toWide(bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(text.data()), n);
            *out = text;
            return -1;
        }
        // The system does not say where: one character at a time finds it.
        for (qsizetype i = 0; i < bytes.size();) {
            // A lead byte and the byte after it are tried as one character; a lead byte at the
            // very end is tried alone.
            const int step = ::IsDBCSLeadByteEx(m_codePage, BYTE(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
            if (toWide(bytes.constData() + i, step, nullptr, 0) <= 0)
                return i;
            i += step;
        }
        // When every character converts on its own but the whole did not, the last byte is blamed:
        // 5 bytes give offset 4, a single byte gives 0.
        return std::max<qsizetype>(0, bytes.size() - 1);
    }

private:
    int toWide(const char *bytes, int size, wchar_t *out, int room) const
    {
        return ::MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes, size, out, room);
    }

    UINT m_codePage;
    bool m_known;
};
#else

// A pair of iconv descriptors for the code page.
class CodePage
{
public:
    explicit CodePage(int codePage)
    {
        // Other code pages get no descriptors, and convert then reports offset 0 for any input.
        const char *name = codePage == 932 ? "CP932" : codePage == 1252 ? "CP1252" : nullptr;
        m_encoder = name ? iconv_open(name, "UTF-8") : iconv_t(-1);
        m_decoder = name ? iconv_open("UTF-8", name) : iconv_t(-1);
    }
    ~CodePage()
    {
        for (iconv_t cd : {m_encoder, m_decoder})
            if (cd != iconv_t(-1))
                iconv_close(cd);
    }
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

    // convert returns -1 on success, so a negative result means the text encoded.
    bool encode(const QString &text, QByteArray *out) { return convert(m_encoder, text.toUtf8(), out) < 0; }
    // -1, or the offset of the first byte that does not decode.
    qsizetype decode(const QByteArray &bytes, QString *out)
    {
        QByteArray utf8;
        const qsizetype bad = convert(m_decoder, bytes, &utf8);
        if (bad < 0)
            *out = QString::fromUtf8(utf8);
        return bad;
    }

private:
    static qsizetype convert(iconv_t cd, QByteArray in, QByteArray *out)
    {
        if (cd == iconv_t(-1))
            return 0;
        // Decoding these code pages yields at most three UTF-8 bytes per input byte, so three
        // times the input plus eight leaves room: 10 bytes get 38.
        out->resize(in.size() * 3 + 8);
        char *src = in.data();
        size_t srcLeft = size_t(in.size());
        char *dst = out->data();
        size_t dstLeft = size_t(out->size());
        // Resets the shift state, since a cached descriptor is reused from call to call.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != 0) // -1: no such character; > 0: glibc substituted an approximation
            return std::min<qsizetype>(src - in.data(), in.size() - 1);
        out->resize(out->size() - qsizetype(dstLeft));
        return -1;
    }

    iconv_t m_encoder;
    iconv_t m_decoder;
};
#endif

// The writer converts every cell, and a converter is costly to set up: one per code page and
// thread, kept.
CodePage &codePageFor(int codePage)
{
    // thread_local gives each thread its own map, so no converter state is shared between threads;
    // operator[] creates the empty slot that the next line fills.
    thread_local std::map<int, std::unique_ptr<CodePage>> all;
    std::unique_ptr<CodePage> &cp = all[codePage];
    if (!cp)
        cp = std::make_unique<CodePage>(codePage);
    return *cp;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString described(const QString &character)
{
    const QString code = QStringLiteral("%1").arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("「%1」（U+%2）").arg(character, code);
}

} // namespace

bool encodeCodePage(const QString &text, int codePage, QByteArray *out)
{
    // toLatin1 of pure ASCII gives the same bytes either code page would, so ASCII text never
    // creates a converter.
    if (isAscii(text)) { // both code pages are ASCII supersets
        *out = text.toLatin1();
        return true;
    }
    CodePage &cp = codePageFor(codePage);
    QString back;
    // Decoding back and comparing catches characters that do encode but read back as another
    // character.
    return cp.encode(text, out) && cp.decode(*out, &back) < 0 && back == text;
}

qsizetype decodeCodePage(const QByteArray &bytes, int codePage, QString *out)
{
    return codePageFor(codePage).decode(bytes, out);
}

QString codePageProblem(const QString &text, int codePage)
{
    QByteArray bytes;
    if (encodeCodePage(text, codePage, &bytes))
        return {};
    CodePage &cp = codePageFor(codePage);
    // A surrogate pair is stepped over as one unit, so a character outside the BMP is tried whole.
    for (qsizetype i = 0; i < text.size(); i += text[i].isHighSurrogate() ? 2 : 1) {
        const QString c = text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
        QString back;
        if (!cp.encode(c, &bytes) || cp.decode(bytes, &back) >= 0)
            return QStringLiteral("%1はコードページ %2 にない文字です").arg(described(c)).arg(codePage);
        if (back != c)
            return QStringLiteral("%1はコードページ %2 では%3として読み戻されます").arg(described(c)).arg(codePage).arg(described(back));
    }
    // Reached when each character converts on its own but the whole text does not; the message
    // then names no character.
    return QStringLiteral("コードページ %1 で表せない文字があります").arg(codePage);
}

QString nameProblem(const QString &name, const WriteOptions &options)
{
    if (name.isEmpty())
        return QStringLiteral("名前が空です");
    // Length counts UTF-16 units: a name of 64 BMP characters passes, one of 65 fails.
    if (name.size() > maxNameLength)
        return QStringLiteral("名前が %1 文字あります（%2 文字まで）").arg(name.size()).arg(maxNameLength);
    // Only a leading space is refused; inner and trailing spaces pass.
    if (name.front() == QLatin1Char(' '))
        return QStringLiteral("名前が空白で始まっています");
    // Characters are checked in order and the first offender is reported; a control character is
    // shown as an escape such as \x09 instead of raw.
    for (QChar c : name) {
        // Access refuses these in object names; readers that quote names in SQL trip on them.
        if (c.unicode() < 0x20 || c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('`')
            || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return QStringLiteral("名前に Access が認めない文字「%1」があります")
                .arg(c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c));
        if (c.isSurrogate())
            return QStringLiteral("名前に基本多言語面の外の文字があります");
    }
    // Jet 3 stores names in the code page, so a name must also survive the round trip there; Jet 4
    // stores UTF-16 and needs no such check.
    if (options.version == Version::Jet3)
        return codePageProblem(name, options.codePage);
    return {};
}

QString textProblem(const QString &text, int textLength, const WriteOptions &options)
{
    // libmdb's decoder drops it, and in Jet 4 its bytes are those of the compression marker.
    if (text.startsWith(QChar(0xFEFF)))
        return QStringLiteral("値が U+FEFF で始まっています（読み手はバイト順マークと見なします）");
    // Any surrogate is refused, so a stored value holds only BMP characters and text.size() counts
    // its characters.
    for (QChar c : text) {
        if (c.unicode() == 0)
            return QStringLiteral("値に NUL 文字があります");
        if (c.isSurrogate())
            return QStringLiteral("値に基本多言語面の外の文字があります");
    }
    // In Jet 4 the column length counts characters; in Jet 3 it counts bytes after encoding,
    // checked below.
    if (options.version == Version::Jet4) {
        if (text.size() > textLength)
            return QStringLiteral("値が %1 文字あります（この列は %2 文字まで）").arg(text.size()).arg(textLength);
        return {};
    }
    QByteArray bytes;
    if (!encodeCodePage(text, options.codePage, &bytes))
        return codePageProblem(text, options.codePage);
    // In code page 932, 100 double-byte characters make 200 bytes and fit a 255-byte column; 130
    // of them make 260 bytes and do not.
    if (bytes.size() > textLength)
        return QStringLiteral("値がコードページ %1 で %2 バイトになります（この列は %3 バイトまで）")
            .arg(options.codePage).arg(bytes.size()).arg(textLength);
    return {};
}

} // namespace jet

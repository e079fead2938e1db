/* iconv_open/iconv/iconv_close for libmdb on Windows.
 *
 * libmdb converts every name and text through iconv: Jet 4 text from UCS-2LE, Jet 3 text from
 * the code page in the file's header (CP932 for a Japanese Access 97 file), both to UTF-8.
 * The Unicode forms are converted here; code pages go through the system's tables one
 * character at a time, so that an unconvertible byte stops the call where glibc would stop
 * it and libmdb's own "?" substitution behaves the same on both systems. */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum codec { UTF8, UTF16LE, UCS2LE, CODEPAGE };

struct side {
    enum codec codec;
    UINT cp;
    int dbcs;
};

struct pipe_iconv {
    struct side from, to;
};

static const struct {
    const char *name;
    UINT cp;
} named[] = {
    {"SHIFTJIS", 932}, {"SJIS", 932}, {"MSKANJI", 932}, {"WINDOWS31J", 932}, {"CSSHIFTJIS", 932},
    {"BIG5", 950}, {"GBK", 936}, {"GB2312", 936}, {"EUCCN", 936}, {"EUCKR", 949},
    {"EUCJP", 20932}, {"KOI8R", 20866}, {"KOI8U", 21866}, {"ASCII", 20127}, {"USASCII", 20127},
    {"LATIN1", 28591}, {"ISO885913", 28603}, {"ISO885915", 28605},
};

/* "Shift_JIS", "shift-jis" and "SHIFTJIS" name the same charset. */
static void normalise(const char *name, char *out, size_t size)
{
    size_t n = 0;
    for (; *name && n + 1 < size; ++name) {
        if (*name == '-' || *name == '_' || *name == ' ')
            continue;
        out[n++] = (char)toupper((unsigned char)*name);
    }
    out[n] = '\0';
}

static int numbered(const char *key, const char *prefix, UINT *cp)
{
    size_t len = strlen(prefix);
    if (strncmp(key, prefix, len) != 0 || !key[len])
        return 0;
    char *end;
    unsigned long n = strtoul(key + len, &end, 10);
    if (*end || n == 0 || n > 65535)
        return 0;
    *cp = (UINT)n;
    return 1;
}

static int lookup(const char *name, struct side *side)
{
    char key[64];
    UINT cp = 0;
    normalise(name, key, sizeof key);
    side->dbcs = 0;
    if (!strcmp(key, "UTF8")) {
        side->codec = UTF8;
        return 1;
    }
    if (!strcmp(key, "UTF16LE")) {
        side->codec = UTF16LE;
        return 1;
    }
    if (!strcmp(key, "UCS2LE") || !strcmp(key, "UNICODELITTLE")) {
        side->codec = UCS2LE;
        return 1;
    }
    for (size_t i = 0; i < sizeof named / sizeof named[0] && !cp; ++i)
        if (!strcmp(key, named[i].name))
            cp = named[i].cp;
    if (!cp && !strncmp(key, "ISO8859", 7) && key[7] >= '1' && key[7] <= '9' && !key[8])
        cp = 28590 + (UINT)(key[7] - '0');
    if (!cp && !numbered(key, "CP", &cp) && !numbered(key, "WINDOWS", &cp) && !numbered(key, "IBM", &cp))
        return 0;
    if (cp == CP_UTF8) {
        side->codec = UTF8;
        return 1;
    }
    if (cp == 1200) {
        side->codec = UTF16LE;
        return 1;
    }
    /* Stateful and multi-byte-beyond-two code pages (ISO-2022, UTF-7, GB18030) cannot be
       taken one character at a time. */
    CPINFO info;
    if (!IsValidCodePage(cp) || !GetCPInfo(cp, &info) || info.MaxCharSize > 2)
        return 0;
    side->codec = CODEPAGE;
    side->cp = cp;
    side->dbcs = info.MaxCharSize == 2;
    return 1;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    struct pipe_iconv c;
    if (!tocode || !fromcode || !lookup(tocode, &c.to) || !lookup(fromcode, &c.from)) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct pipe_iconv *cd = malloc(sizeof *cd);
    if (!cd) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    *cd = c;
    return cd;
}

int iconv_close(iconv_t cd)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return -1;
    }
    free(cd);
    return 0;
}

static int isSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

/* One character from p: its code point and length, or 0 with errno set. */
static size_t decode(const struct side *s, const unsigned char *p, size_t n, uint32_t *u)
{
    switch (s->codec) {
    case UTF8: {
        size_t len = p[0] < 0x80 ? 1 : p[0] < 0xC2 ? 0 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : p[0] < 0xF5 ? 4 : 0;
        if (!len)
            break;
        if (len == 1) {
            *u = p[0];
            return 1;
        }
        uint32_t v = p[0] & (0x7F >> len);
        for (size_t i = 1; i < len; ++i) {
            if (i >= n) {
                errno = EINVAL;
                return 0;
            }
            if ((p[i] & 0xC0) != 0x80)
                goto bad;
            v = (v << 6) | (p[i] & 0x3F);
        }
        if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || isSurrogate(v))
            break;
        *u = v;
        return len;
    }
    case UCS2LE:
    case UTF16LE: {
        if (n < 2) {
            errno = EINVAL;
            return 0;
        }
        uint32_t v = p[0] | (uint32_t)p[1] << 8;
        if (!isSurrogate(v)) {
            *u = v;
            return 2;
        }
        /* UCS-2 has no surrogates, as glibc's UCS-2LE also holds. */
        if (s->codec == UCS2LE || v >= 0xDC00)
            break;
        if (n < 4) {
            errno = EINVAL;
            return 0;
        }
        uint32_t w = p[2] | (uint32_t)p[3] << 8;
        if (w < 0xDC00 || w > 0xDFFF)
            break;
        *u = 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00);
        return 4;
    }
    case CODEPAGE: {
        int len = s->dbcs && IsDBCSLeadByteEx(s->cp, p[0]) ? 2 : 1;
        if ((size_t)len > n) {
            errno = EINVAL;
            return 0;
        }
        WCHAR w[2];
        int got = MultiByteToWideChar(s->cp, MB_ERR_INVALID_CHARS, (LPCCH)p, len, w, 2);
        /* Windows gives the bytes a code page leaves undefined (0x81 in 1252, 0x80 in 932)
           the C1 control of the same value; glibc, and so libmdb on Linux, refuses them. */
        int isoLatin = s->cp >= 28591 && s->cp <= 28605;
        if (got == 1 && len == 1 && w[0] == p[0] && p[0] >= 0x80 && p[0] <= 0x9F && !isoLatin)
            break;
        if (got == 1 && !isSurrogate(w[0]))
            *u = w[0];
        else if (got == 2 && w[0] >= 0xD800 && w[0] < 0xDC00 && w[1] >= 0xDC00 && w[1] <= 0xDFFF)
            *u = 0x10000 + ((uint32_t)(w[0] - 0xD800) << 10) + (w[1] - 0xDC00);
        else
            break;
        return (size_t)len;
    }
    }
bad:
    errno = EILSEQ;
    return 0;
}

/* One code point into out: its length, or 0 with errno set (EILSEQ: not in the charset). */
static size_t encode(const struct side *s, uint32_t u, unsigned char *out)
{
    switch (s->codec) {
    case UTF8:
        if (u < 0x80) {
            out[0] = (unsigned char)u;
            return 1;
        }
        if (u < 0x800) {
            out[0] = (unsigned char)(0xC0 | u >> 6);
            out[1] = (unsigned char)(0x80 | (u & 0x3F));
            return 2;
        }
        if (u < 0x10000) {
            out[0] = (unsigned char)(0xE0 | u >> 12);
            out[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            out[2] = (unsigned char)(0x80 | (u & 0x3F));
            return 3;
        }
        out[0] = (unsigned char)(0xF0 | u >> 18);
        out[1] = (unsigned char)(0x80 | ((u >> 12) & 0x3F));
        out[2] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
        out[3] = (unsigned char)(0x80 | (u & 0x3F));
        return 4;
    case UCS2LE:
    case UTF16LE:
        if (u < 0x10000) {
            out[0] = (unsigned char)u;
            out[1] = (unsigned char)(u >> 8);
            return 2;
        }
        if (s->codec == UCS2LE)
            break;
        u -= 0x10000;
        out[0] = (unsigned char)(0xD800 + (u >> 10));
        out[1] = (unsigned char)((0xD800 + (u >> 10)) >> 8);
        out[2] = (unsigned char)(0xDC00 + (u & 0x3FF));
        out[3] = (unsigned char)((0xDC00 + (u & 0x3FF)) >> 8);
        return 4;
    case CODEPAGE: {
        WCHAR w[2];
        int wn = 1;
        if (u < 0x10000) {
            w[0] = (WCHAR)u;
        } else {
            w[0] = (WCHAR)(0xD800 + ((u - 0x10000) >> 10));
            w[1] = (WCHAR)(0xDC00 + ((u - 0x10000) & 0x3FF));
            wn = 2;
        }
        BOOL lossy = FALSE;
        int got = WideCharToMultiByte(s->cp, WC_NO_BEST_FIT_CHARS, w, wn, (LPSTR)out, 4, NULL, &lossy);
        if (got > 0 && !lossy)
            return (size_t)got;
        break;
    }
    }
    errno = EILSEQ;
    return 0;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    /* No shift states to reset. */
    if (!inbuf || !*inbuf)
        return 0;
    const unsigned char *in = (const unsigned char *)*inbuf;
    size_t inLeft = *inbytesleft;
    size_t result = 0;
    while (inLeft) {
        uint32_t u;
        size_t used = decode(&cd->from, in, inLeft, &u);
        unsigned char bytes[4];
        size_t made = used ? encode(&cd->to, u, bytes) : 0;
        if (made && made > *outbytesleft) {
            errno = E2BIG;
            made = 0;
        }
        if (!made) {
            result = (size_t)-1;
            break;
        }
        memcpy(*outbuf, bytes, made);
        *outbuf += made;
        *outbytesleft -= made;
        in += used;
        inLeft -= used;
    }
    *inbuf = (char *)in;
    *inbytesleft = inLeft;
    return result;
}

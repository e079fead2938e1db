/* Runs every one- and two-byte input of a charset (every code unit for UCS-2LE, every code point
 * for UTF-8) through iconv to UTF-8 (or from UTF-8) and prints what each call did: result or
 * errno, bytes taken, bytes made. Built natively against glibc and for Windows against our
 * iconv, the two outputs show where the conversions libmdb relies on differ.
 *   iconvcompare TO FROM */
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static void one(iconv_t cd, const unsigned char *bytes, size_t n)
{
    char in[8], out[16];
    memcpy(in, bytes, n);
    char *ip = in, *op = out;
    size_t il = n, ol = sizeof out;
    iconv(cd, NULL, NULL, NULL, NULL);
    errno = 0;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    for (size_t i = 0; i < n; ++i)
        printf("%02X", bytes[i]);
    if (r == (size_t)-1)
        printf(" %s", errno == EILSEQ ? "EILSEQ" : errno == EINVAL ? "EINVAL" : errno == E2BIG ? "E2BIG" : "other");
    else
        printf(" ok");
    printf(" took %u made", (unsigned)(n - il));
    for (char *p = out; p < op; ++p)
        printf(" %02X", (unsigned char)*p);
    printf("\n");
}

static void utf8(unsigned long u, unsigned char *b, size_t *n)
{
    if (u < 0x80) {
        b[0] = (unsigned char)u;
        *n = 1;
    } else if (u < 0x800) {
        b[0] = (unsigned char)(0xC0 | u >> 6);
        b[1] = (unsigned char)(0x80 | (u & 0x3F));
        *n = 2;
    } else {
        b[0] = (unsigned char)(0xE0 | u >> 12);
        b[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
        b[2] = (unsigned char)(0x80 | (u & 0x3F));
        *n = 3;
    }
}

int main(int argc, char **argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 3) {
        fprintf(stderr, "usage: iconvcompare TO FROM\n");
        return 2;
    }
    iconv_t cd = iconv_open(argv[1], argv[2]);
    if (cd == (iconv_t)-1) {
        printf("iconv_open %s %s: %s\n", argv[1], argv[2], errno == EINVAL ? "EINVAL" : "other");
        return 1;
    }
    unsigned char b[4];
    size_t n;
    if (!strcmp(argv[2], "UTF-8")) {
        for (unsigned long u = 0; u < 0x10000; ++u) {
            utf8(u, b, &n);
            one(cd, b, n);
        }
    } else if (!strcmp(argv[2], "UCS-2LE") || !strcmp(argv[2], "UTF-16LE")) {
        for (unsigned long u = 0; u < 0x10000; ++u) {
            b[0] = (unsigned char)u;
            b[1] = (unsigned char)(u >> 8);
            one(cd, b, 2);
        }
        b[0] = 0x3D, b[1] = 0xD8, b[2] = 0x00, b[3] = 0xDE; /* U+1F600 as a pair */
        one(cd, b, 4);
        one(cd, b, 1);
    } else {
        for (unsigned int i = 0; i < 256; ++i) {
            b[0] = (unsigned char)i;
            one(cd, b, 1);
            for (unsigned int j = 0; j < 256; ++j) {
                b[1] = (unsigned char)j;
                one(cd, b, 2);
            }
        }
    }
    iconv_close(cd);
    return 0;
}

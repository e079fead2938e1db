/* iconv for libmdb on Windows, where the C runtime has none: the three POSIX calls over
   the system's code-page conversions. Stateless charsets only (no ISO-2022, no UTF-7). */
#ifndef PIPE_WINDOWS_ICONV_H
#define PIPE_WINDOWS_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pipe_iconv *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif

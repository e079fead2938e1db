/*
 * Sends text to a stdio stream as bytes in the local 8-bit encoding.
 */
#include "console.h"

#include <QByteArray>

namespace console {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace console

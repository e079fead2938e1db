/*
 * Accepts an address only if it parses strictly as an http or https URL with a host, then passes
 * it to ShellCalls::open.
 */
#include "excurl.h"
#include "shellcalls.h"

#include <QUrl>

namespace ExcURL {

bool openLink(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return ShellCalls::open(url);
}

} // namespace ExcURL

/*
 * Builds a server web page's address: a set override is returned unchanged; otherwise only a CCM
 * server with a pages folder gets scheme, host, port, suffix and page name, with the token and
 * meeting number in the query.
 */
#include "cwebpageaddress.h"

#include <QUrl>

#include "models/cservername.h"

namespace kd_app {
namespace models {

bool CWebPageAddress::exists() const
{
    return !overrideAddress.isEmpty() || (serverType == QLatin1String("CCM") && !urlSuffix.isEmpty());
}

QString CWebPageAddress::compose() const
{
    if (!overrideAddress.isEmpty()) {
        return overrideAddress;
    }
    if (!exists()) {
        return QString();
    }
    QUrl address = CServerName::url(https, host, port);
    if (address.isEmpty()) {
        return QString();
    }
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    address.setPath(urlSuffix + pageName, QUrl::TolerantMode);
    // Each value is encoded on its own, so a token holding "&" (which becomes "%26") cannot split
    // the query.
    address.setQuery(QStringLiteral("token=%1&numericId=%2").arg(encoded(token), encoded(meetingNumber)));
    return address.toString(QUrl::FullyEncoded);
}

} // namespace models
} // namespace kd_app

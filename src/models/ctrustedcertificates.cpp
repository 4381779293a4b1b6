#include "ctrustedcertificates.h"

#include <QCoreApplication>
#include <QSslCertificate>

#include "helpers/clogformat.h"
#include "helpers/ctrustedauthorities.h"

namespace kd_app {
namespace models {

QString CTrustedCertificates::rootCaPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/rootca.pem");
}

QSslConfiguration CTrustedCertificates::sslConfiguration()
{
    static const QSslConfiguration configuration = [] {
        // The whole set, never added to the default configuration's: that
        // one is empty until the network layer looks the system's up for a
        // connection, which it stops doing once authorities are set.
        QList<QSslCertificate> authorities;
        for (const QByteArray &der : helpers::CTrustedAuthorities::certificates(rootCaPath())) {
            authorities.append(QSslCertificate(der, QSsl::Der));
        }
        KD_LOG << "trusted authorities:" << authorities.size() << "rootca:" << rootCaPath()
               << "certificates:" << QSslCertificate::fromPath(rootCaPath(), QSsl::Pem).size();
        QSslConfiguration made = QSslConfiguration::defaultConfiguration();
        made.setCaCertificates(authorities);
        made.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return made;
    }();
    return configuration;
}

} // namespace models
} // namespace kd_app

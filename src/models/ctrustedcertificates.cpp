#include "ctrustedcertificates.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSslError>
#include <QStringList>

#include "models/ccertificatechain.h"

namespace kd_app {
namespace models {

namespace {

// What was wrong with the certificate of a reply's server that was refused.
const char kRefusalProperty[] = "kdCertificateRefusal";

} // namespace

QString CTrustedCertificates::rootCaPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/rootca.pem");
}

QSslConfiguration CTrustedCertificates::sslConfiguration()
{
    static const QSslConfiguration configuration = [] {
        QSslConfiguration made = QSslConfiguration::defaultConfiguration();
        // Set, even empty, the list also keeps the network layer from
        // looking authorities up in its own folders.
        made.setCaCertificates({});
        made.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return made;
    }();
    return configuration;
}

void CTrustedCertificates::checkServer(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        const QString host = reply->url().host();
        if (CCertificateChain::verifies(reply->sslConfiguration().peerCertificateChain(), host)) {
            reply->ignoreSslErrors(errors);
            return;
        }
        QStringList problems;
        for (const QSslError &error : errors) {
            problems << error.errorString();
        }
        const QString said = problems.join(QStringLiteral("; "));
        reply->setProperty(kRefusalProperty, said.isEmpty() ? QStringLiteral("not trusted") : said);
    });
}

QString CTrustedCertificates::refusal(const QNetworkReply *reply)
{
    return reply->property(kRefusalProperty).toString();
}

} // namespace models
} // namespace kd_app

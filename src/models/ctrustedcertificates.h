#pragma once

#include <QSslConfiguration>
#include <QString>

class QNetworkReply;

namespace kd_app {
namespace models {

// The TLS check of our own HTTPS requests: the server's chain must lead to
// the system's authorities or to "rootca.pem" of the application folder, the
// authority of the organisation's own servers, and name the server
// (CCertificateChain; the engine and the web pages trust the same set).
//
// The network layer of Qt knows the system's authorities only from folders
// of its own, not where the system's OpenSSL looks (SSL_CERT_FILE and
// SSL_CERT_DIR included). So it is given none: every server's certificate
// is reported to the request, whose check then lets the connection go on
// when the set vouches for the server, and refuses it otherwise.
class CTrustedCertificates
{
public:
    CTrustedCertificates() = delete;

    // The settings of every request: the peer verified, no authority of the
    // network layer's own. Safe from any thread.
    static QSslConfiguration sslConfiguration();
    static QString rootCaPath();

    // Checks the reply's server when its TLS handshake reports it; without
    // this the request is refused. Call it at once after the request was
    // made, in the reply's thread.
    static void checkServer(QNetworkReply *reply);
    // What was wrong with the certificate of the reply's server when the
    // set does not vouch for it (the reply then ends with a handshake
    // error); empty when it was not refused.
    static QString refusal(const QNetworkReply *reply);
};

} // namespace models
} // namespace kd_app

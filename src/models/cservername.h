#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kd_app {
namespace models {

// The name of the server the client signs in to: the engine is given it
// with a domain of the client's own when it has fewer than two dots and is
// not an address; the addresses of the server's services are made of it;
// and
// which of a certificate's names the client on the server's own machine
// signs in to (tools/run.sh --tls asks kd_signin_name, which asks this).
class CServerName
{
public:
    static const char *domainSuffix();
    // True when server is an address as written (IPv4, or IPv6 bare or in
    // brackets), which is used as it is.
    static bool isAddressLiteral(const QString &server);
    // True when the engine looks server up in the client's own domain.
    static bool takesDomainSuffix(const QString &server);
    // What the engine is given for server: an IPv6 address without its
    // brackets, since the engine looks the text up as it is.
    static QString forEngine(const QString &server);
    // The address of the server at host (a name, an IPv4 address, an IPv6
    // address bare or in brackets) and port, which the addresses of its
    // services start with; empty when host is none a URL can hold (a port, a
    // path or a blank in it, a bracket left open).
    static QUrl url(bool https, const QString &host, int port);
    // What the server's answers name by a path on the server (a picture's
    // "/userFiles/avatar/1.jpg"), at serverUrl; empty when the text names a
    // server or a scheme of its own, which no path on this server does.
    static QString onServer(const QString &serverUrl, const QString &path);
    // Whether the client can sign in to server as the user typed it.
    static bool isUsable(const QString &server);
    // A server and maybe its port as a guest types them ("host:port"), as
    // an address or a dial string's "@server" holds them: a bare IPv6
    // address, which can carry no port, in brackets.
    static QString authority(const QString &server);

    // What a machine says of itself.
    struct Machine
    {
        QStringList names;     // its own (hostname, hostname -f)
        QStringList addresses; // its own, but loopback's
        std::function<QStringList(const QString &name)> resolve;
    };
    struct Choice
    {
        QString name;    // what the client signs in to: host when nothing better
        QString warning; // why the client will refuse the server; empty when it will not
    };
    // The name among host, the machine's names and those of the certificate
    // (PEM file) that the certificate names, that leads to the front
    // (listening on listenHost, the client reaching it at host) and that the
    // engine takes as it is; host first, then the machine's own.
    static Choice forCertificate(const QString &certificateFile, const QString &host, const QString &listenHost,
                                 const Machine &machine);
};

} // namespace models
} // namespace kd_app

/*
 * Turns a server as the user typed it into what the engine and URLs take, and picks which of a
 * certificate's names the client on the front's own machine can sign in to. forCertificate reads
 * the PEM file, lists its DNS and IP names, and keeps those that OpenSSL's own check matches and
 * that resolve to the listening front. It prefers the first one that takes no domain suffix.
 * Addresses are normalized through QHostAddress throughout, so texts of the same address compare
 * equal.
 */
#include "models/cservername.h"

#include <memory>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <QtEndian>

namespace kd_app {
namespace models {

namespace {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// Null when the file cannot be opened or holds no PEM certificate; the BIO is freed on return
// either way.
X509Ptr readCertificate(const QString &file)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.toLocal8Bit().constData(), "r"), &BIO_free);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
}

// The names and addresses the certificate names, in its order.
QStringList namesOf(X509 *certificate)
{
    QStringList found;
    std::unique_ptr<GENERAL_NAMES, void (*)(GENERAL_NAMES *)> names(
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)),
        [](GENERAL_NAMES *all) { GENERAL_NAMES_free(all); });
    // A certificate without a subject-alternative-name extension leaves names null and the list
    // empty; entries other than DNS names and IP addresses are skipped.
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names.get(), i);
        if (name->type != GEN_DNS && name->type != GEN_IPADD) {
            continue;
        }
        const ASN1_STRING *value = name->type == GEN_DNS ? name->d.dNSName : name->d.iPAddress;
        const QByteArray bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
        if (name->type == GEN_DNS) {
            found << QString::fromLatin1(bytes);
        } else if (bytes.size() == 4 || bytes.size() == 16) {
            QHostAddress address;
            if (bytes.size() == 4) {
                address.setAddress(qFromBigEndian<quint32>(bytes.constData()));
            } else {
                address.setAddress(reinterpret_cast<const quint8 *>(bytes.constData()));
            }
            found << address.toString();
        }
    }
    return found;
}

bool isAddress(const QString &name)
{
    return !QHostAddress(name).isNull();
}

// True when the certificate names name as the engine checks it.
bool names(X509 *certificate, const QString &name)
{
    const QByteArray text = name.toUtf8();
    // Addresses go to the IP check and anything else to the host check, with no flags; only a
    // return of 1 is a match, so an error counts as no match.
    return isAddress(name) ? X509_check_ip_asc(certificate, text.constData(), 0) == 1
                           : X509_check_host(certificate, text.constData(), size_t(text.size()), 0, nullptr) == 1;
}

// An address comes back as itself in QHostAddress's form; a name is resolved by the machine, and
// its addresses are normalized, deduplicated and sorted.
QStringList addressesOf(const QString &name, const CServerName::Machine &machine)
{
    if (isAddress(name)) {
        return {QHostAddress(name).toString()};
    }
    QStringList addresses;
    for (const QString &address : machine.resolve(name)) {
        addresses << QHostAddress(address).toString();
    }
    addresses.removeDuplicates();
    addresses.sort();
    return addresses;
}

// True when the client here, given name, reaches the front on listenHost,
// which it reaches at host.
bool leadsToFront(const QString &name, const QString &host, const QString &listenHost,
                  const CServerName::Machine &machine)
{
    const QStringList own = QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")} + machine.addresses;
    const QStringList front = addressesOf(host, machine);
    for (const QString &address : addressesOf(name, machine)) {
        const bool ipv4 = QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol;
        // A front on every IPv4 address is reached by any 127.x.x.x address or any IPv4 address of
        // the machine's own. A front on every IPv6 address is reached by ::1 or the machine's own
        // IPv6 addresses. A front on one host only is reached by an address that host resolves to.
        // A name that resolves to nothing leads nowhere.
        if (listenHost == QLatin1String("0.0.0.0")) {
            if (ipv4 && (address.startsWith(QLatin1String("127.")) || own.contains(address))) {
                return true;
            }
        } else if (listenHost == QLatin1String("[::]")) {
            if (!ipv4 && own.contains(address)) {
                return true;
            }
        } else if (front.contains(address)) {
            return true;
        }
    }
    return false;
}

} // namespace

const char *CServerName::domainSuffix()
{
    return ".parvela.net";
}

bool CServerName::isAddressLiteral(const QString &server)
{
    const bool bracketed = server.startsWith(QLatin1Char('[')) && server.endsWith(QLatin1Char(']'));
    const QHostAddress address(bracketed ? server.mid(1, server.size() - 2) : server);
    if (address.isNull()) {
        return false;
    }
    return !bracketed || address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool CServerName::takesDomainSuffix(const QString &server)
{
    // An address names no host to look up in a domain: "::1" has no dot at
    // all, and a suffix would turn it into a name that nothing resolves.
    return !isAddressLiteral(server) && server.count(QLatin1Char('.')) < 2;
}

QString CServerName::forEngine(const QString &server)
{
    // Brackets come off only a bracketed IPv6 literal, which then needs no suffix: "[::1]" gives
    // "::1", and "meet" gives "meet" followed by domainSuffix().
    if (isAddressLiteral(server) && server.startsWith(QLatin1Char('['))) {
        return server.mid(1, server.size() - 2);
    }
    return takesDomainSuffix(server) ? server + QLatin1String(domainSuffix()) : server;
}

QUrl CServerName::url(bool https, const QString &host, int port)
{
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    // QUrl takes an IPv6 address bare or in brackets and writes it in
    // brackets; what is no host it refuses, leaving none.
    url.setHost(host);
    if (url.host().isEmpty()) {
        return QUrl();
    }
    // A port of zero or below leaves the URL without one, so the scheme's default applies.
    if (port > 0) {
        url.setPort(port);
    }
    return url;
}

QString CServerName::onServer(const QString &serverUrl, const QString &path)
{
    // Joined as text, "@elsewhere/x" would make the server's address the
    // user name of another host.
    const QUrl reference(path);
    // A relative path passes. A reference with a scheme or an authority of its own (such as
    // "//other/x") gives empty text, and so does one that does not parse, an empty one included.
    if (!reference.isValid() || !reference.scheme().isEmpty() || !reference.authority().isEmpty()) {
        return QString();
    }
    return QUrl(serverUrl).resolved(reference).toString();
}

bool CServerName::isUsable(const QString &server)
{
    return !url(false, forEngine(server), 0).isEmpty();
}

QString CServerName::authority(const QString &server)
{
    const bool bareIpv6 = !server.startsWith(QLatin1Char('[')) && isAddressLiteral(server) &&
                          QHostAddress(server).protocol() == QAbstractSocket::IPv6Protocol;
    return bareIpv6 ? QLatin1Char('[') + server + QLatin1Char(']') : server;
}

CServerName::Choice CServerName::forCertificate(const QString &certificateFile, const QString &host,
                                                const QString &listenHost, const Machine &machine)
{
    const X509Ptr certificate = readCertificate(certificateFile);
    const QStringList named = certificate ? namesOf(certificate.get()) : QStringList();
    QString shortName;
    for (const QString &candidate : QStringList{host} + machine.names + named) {
        // A name starting with '*' is skipped; without a readable certificate no candidate passes,
        // and only the closing warning is left.
        if (candidate.isEmpty() || candidate.startsWith(QLatin1Char('*')) || !certificate ||
            !names(certificate.get(), candidate) || !leadsToFront(candidate, host, listenHost, machine)) {
            continue;
        }
        // The first passing candidate that takes no suffix wins outright, with no warning, since
        // the engine looks it up as written.
        if (!takesDomainSuffix(candidate)) {
            return {candidate, {}};
        }
        // A passing name with fewer than two dots would get the client's domain appended, so only
        // the first such name is kept, for the warning.
        if (shortName.isEmpty()) {
            shortName = candidate;
        }
    }
    if (!shortName.isEmpty()) {
        return {host, QStringLiteral("%1 names %2, which leads to this front, but the client takes a name with fewer "
                                     "than two dots for one in a domain of its own: give this machine a name with "
                                     "two dots or more (/etc/hosts: \"%3 %2.home.arpa\") and use a certificate for "
                                     "that name.")
                          .arg(certificateFile, shortName, addressesOf(shortName, machine).value(0))};
    }
    // Nothing passed, also when the file could not be read: host again, with the certificate's
    // names listed or a note that it names none.
    return {host, QStringLiteral("%1 names nothing that leads to this front from here (it names: %2), so the client "
                                 "here will refuse it. Sign in to a name it names that this machine resolves to one "
                                 "of its own addresses (/etc/hosts), or use a certificate for this machine's name.")
                      .arg(certificateFile,
                           named.isEmpty() ? QStringLiteral("no name or address") : named.join(QLatin1Char(' ')))};
}

} // namespace models
} // namespace kd_app

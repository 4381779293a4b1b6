/*
 * Checks CServerName on three tasks: what the engine gets for the server text a user typed, the
 * address and usability of that text, and which certificate name a client should sign in to at a
 * front. Each _data slot fills a table of rows, and the slot of the same name fetches one row and
 * compares. serverAddress feeds forEngine's result into url, so its rows depend on forEngine's
 * rules too. forCertificate makes a throwaway certificate per row with the openssl command into
 * m_dir, then asks CServerName with the made-up machine from build7(), whose resolve answers from
 * a fixed table.
 */
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "models/cservername.h"

using kd_app::models::CServerName;

namespace {

// A machine named build7.corp.example (build7 for short), whose names lead
// to 127.0.1.1, as an installer writes them into /etc/hosts, and whose own
// addresses are 192.0.2.7 and 2001:db8::7; other names are other machines'.
CServerName::Machine build7()
{
    // The machine's own names and addresses are what a resolved address is matched against, while
    // resolve stands in for looking a name up.
    CServerName::Machine machine;
    machine.names = QStringList{"build7", "build7.corp.example"};
    machine.addresses = QStringList{"192.0.2.7", "2001:db8::7"};
    // QMap::value gives an empty list for any name not in the table, so a name such as
    // elsewhere.invalid leads nowhere.
    machine.resolve = [](const QString &name) {
        const QMap<QString, QStringList> hosts{
            {"build7", {"127.0.1.1"}},
            {"build7.corp", {"127.0.1.1"}},
            {"build7.corp.example", {"127.0.1.1"}},
            {"other.corp.example", {"192.0.2.7"}},
            {"other6.corp.example", {"2001:db8::7"}},
            {"far.corp.example", {"198.51.100.1", "2001:db8::99"}},
        };
        return hosts.value(name);
    };
    return machine;
}

} // namespace

// Which name the run script's client signs in to at a front with a
// certificate: one the certificate names, as the engine checks it, that
// leads to the front from here, and that the engine takes as it is.
class TestServerName : public QObject
{
    Q_OBJECT

private slots:
    void forEngine_data();
    void forEngine();
    void serverAddress_data();
    void serverAddress();
    void forCertificate_data();
    void forCertificate();

private:
    // One directory serves every row and is removed with the test object; each row writes its
    // certificate under its own data tag, and key.pem is overwritten each time.
    QTemporaryDir m_dir;
};

// What the engine is given for what the user typed: a short name is one of
// the client's own domain; an address is used as it is, however few dots.
void TestServerName::forEngine_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("forEngine");

    // Taken from CServerName rather than written out, so the rows hold whatever the suffix is.
    const QString suffix = QString::fromLatin1(CServerName::domainSuffix());
    QTest::newRow("a short name") << "meet"
                                  << "meet" + suffix;
    // One dot is still too few, and the suffix is added; the next row, with two dots, is left
    // alone.
    QTest::newRow("a name with one dot") << "meet.corp"
                                         << "meet.corp" + suffix;
    QTest::newRow("a name with two dots") << "meet.corp.example"
                                          << "meet.corp.example";
    QTest::newRow("an IPv4 address") << "192.0.2.7"
                                     << "192.0.2.7";
    QTest::newRow("loopback") << "127.0.0.1"
                              << "127.0.0.1";
    // The engine looks the text up as it is, and no brackets resolve.
    QTest::newRow("IPv6 loopback in brackets") << "[::1]"
                                               << "::1";
    QTest::newRow("an IPv6 address in brackets") << "[2001:db8::7]"
                                                 << "2001:db8::7";
    // A bare IPv6 address has no dots at all, yet is passed through unchanged.
    QTest::newRow("a bare IPv6 address") << "2001:db8::7"
                                         << "2001:db8::7";
    // Only the brackets go; the dotted IPv4 tail stays.
    QTest::newRow("an IPv4 address in IPv6, in brackets") << "[::ffff:192.0.2.7]"
                                                          << "::ffff:192.0.2.7";
}

// The address of the server the user typed, which the lists, the pages and
// the upgrade query start with, and whether he can sign in there at all:
// what makes no host is refused, never joined into an address of nothing.
void TestServerName::serverAddress_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address"); // empty: no sign-in there

    const QString suffix = QString::fromLatin1(CServerName::domainSuffix());
    QTest::newRow("a short name") << "meet"
                                  << "http://meet" + suffix + ":8080";
    // Capitals are lowered; with two dots no suffix is added.
    QTest::newRow("a name, in capitals") << "Meet.Corp.Example"
                                         << "http://meet.corp.example:8080";
    QTest::newRow("an IPv4 address") << "192.0.2.7"
                                     << "http://192.0.2.7:8080";
    // The URL puts back the brackets that forEngine strips.
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "http://[::1]:8080";
    QTest::newRow("IPv6 loopback in brackets") << "[::1]"
                                               << "http://[::1]:8080";
    QTest::newRow("an IPv6 address") << "2001:db8::7"
                                     << "http://[2001:db8::7]:8080";
    // FullyEncoded writes the zone's % as %25.
    QTest::newRow("a link-local address of an interface") << "fe80::1%eth0"
                                                          << "http://[fe80::1%25eth0]:8080";
    // From here on each row expects empty text and isUsable false, whether the trouble is a port,
    // a scheme, a path, a blank or brackets that hold no IPv6 address.
    QTest::newRow("a port in the name") << "meet.corp.example:8443" << QString();
    QTest::newRow("a port after an IPv6 address") << "[::1]:8443" << QString();
    QTest::newRow("a whole address") << "https://meet.corp.example" << QString();
    QTest::newRow("a path") << "meet.corp.example/portal" << QString();
    QTest::newRow("a blank") << "meet corp.example" << QString();
    QTest::newRow("a bracket left open") << "[::1" << QString();
    QTest::newRow("brackets around a name") << "[meet]" << QString();
    QTest::newRow("brackets around an IPv4 address") << "[192.0.2.7]" << QString();
}

void TestServerName::serverAddress()
{
    QFETCH(QString, server);
    QFETCH(QString, address);

    // An empty expected address means url must give a URL whose encoded text is empty.
    QCOMPARE(CServerName::url(false, CServerName::forEngine(server), 8080).toString(QUrl::FullyEncoded), address);
    // Keeps isUsable in step with url: a server is usable exactly when its row expects an address.
    QCOMPARE(CServerName::isUsable(server), !address.isEmpty());
}

void TestServerName::forEngine()
{
    QFETCH(QString, server);
    QFETCH(QString, forEngine);

    QCOMPARE(CServerName::forEngine(server), forEngine);
}

void TestServerName::forCertificate_data()
{
    QTest::addColumn<QString>("names");      // the certificate's; empty: it names none
    QTest::addColumn<QString>("listenHost"); // where the front listens
    QTest::addColumn<QString>("host");       // where the client reaches it
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("warning"); // empty: none

    const QString nothing = QStringLiteral("names nothing that leads to this front from here (it names: %1), so "
                                           "the client here will refuse it.");
    // QString::arg replaces every %1, so the name shows up both in the message and in the
    // suggested hosts line.
    const QString shortName = QStringLiteral("names %1, which leads to this front, but the client takes a name with "
                                             "fewer than two dots for one in a domain of its own: give this machine a "
                                             "name with two dots or more (/etc/hosts: \"127.0.1.1 %1.home.arpa\")");

    QTest::newRow("the address the front listens on, before the machine's name")
        << "DNS:build7.corp.example,IP:127.0.0.1"
        << "127.0.0.1"
        << "127.0.0.1"
        << "127.0.0.1" << QString();
    QTest::newRow("the machine's name, front everywhere") << "DNS:build7.corp.example"
                                                          << "0.0.0.0"
                                                          << "127.0.0.1"
                                                          << "build7.corp.example" << QString();
    // A name that resolves to nothing is skipped, and the later one is chosen.
    QTest::newRow("the machine's name after another machine's") << "DNS:elsewhere.invalid,DNS:build7.corp.example"
                                                                << "0.0.0.0"
                                                                << "127.0.0.1"
                                                                << "build7.corp.example" << QString();
    // The wildcard covers exactly one label, so it matches the machine's full name.
    QTest::newRow("a wildcard over the machine's name") << "DNS:*.corp.example"
                                                        << "0.0.0.0"
                                                        << "127.0.0.1"
                                                        << "build7.corp.example" << QString();
    // Covering build7.corp.example would take two labels, so nothing matches, and the chosen name
    // falls back to the host, as in every warning row.
    QTest::newRow("a wildcard one label too deep") << "DNS:*.example"
                                                   << "0.0.0.0"
                                                   << "127.0.0.1"
                                                   << "127.0.0.1" << nothing.arg("*.example");
    QTest::newRow("another name for one of the machine's addresses") << "DNS:other.corp.example"
                                                                     << "0.0.0.0"
                                                                     << "127.0.0.1"
                                                                     << "other.corp.example" << QString();
    QTest::newRow("that name, front on loopback alone") << "DNS:other.corp.example"
                                                        << "127.0.0.1"
                                                        << "127.0.0.1"
                                                        << "127.0.0.1" << nothing.arg("other.corp.example");
    // The listen host comes in brackets while the client's host does not; the name leads to the
    // machine's own 2001:db8::7.
    QTest::newRow("an IPv6 name of the machine, front everywhere on IPv6") << "DNS:other6.corp.example"
                                                                           << "[::]"
                                                                           << "::1"
                                                                           << "other6.corp.example" << QString();
    // An IPv4 front is not reached through an IPv6 address.
    QTest::newRow("that name, front on IPv4") << "DNS:other6.corp.example"
                                              << "0.0.0.0"
                                              << "127.0.0.1"
                                              << "127.0.0.1" << nothing.arg("other6.corp.example");
    // Both addresses far.corp.example leads to belong to no listed address of the machine.
    QTest::newRow("another machine's name") << "DNS:far.corp.example"
                                            << "0.0.0.0"
                                            << "127.0.0.1"
                                            << "127.0.0.1" << nothing.arg("far.corp.example");
    // The IP entry equals the address the front listens on, so the DNS name after it is not
    // needed.
    QTest::newRow("the address of the interface the front listens on") << "IP:192.0.2.7,DNS:far.corp.example"
                                                                       << "192.0.2.7"
                                                                       << "192.0.2.7"
                                                                       << "192.0.2.7" << QString();
    // build7 leads to the front, but the engine would add the suffix to it, so it is not chosen.
    QTest::newRow("the machine's short name") << "DNS:build7"
                                              << "0.0.0.0"
                                              << "127.0.0.1"
                                              << "127.0.0.1" << shortName.arg("build7");
    QTest::newRow("a name with one dot") << "DNS:build7.corp"
                                         << "0.0.0.0"
                                         << "127.0.0.1"
                                         << "127.0.0.1" << shortName.arg("build7.corp");
    // A short name that would warn alone is passed over for a later name the engine takes, with no
    // warning.
    QTest::newRow("the short name, then a name the engine takes") << "DNS:build7,DNS:other.corp.example"
                                                                  << "0.0.0.0"
                                                                  << "127.0.0.1"
                                                                  << "other.corp.example" << QString();
    // openssl reads "IP:" then "::1"; the chosen name is the bare address.
    QTest::newRow("IPv6 loopback, front everywhere on IPv6") << "IP:::1"
                                                             << "[::]"
                                                             << "::1"
                                                             << "::1" << QString();
    // An empty names column adds no subjectAltName at all, and the warning says it names nothing.
    QTest::newRow("no name at all") << QString() << "0.0.0.0"
                                    << "127.0.0.1"
                                    << "127.0.0.1" << nothing.arg("no name or address");
}

void TestServerName::forCertificate()
{
    QFETCH(QString, names);
    QFETCH(QString, listenHost);
    QFETCH(QString, host);
    QFETCH(QString, chosen);
    QFETCH(QString, warning);

    // Stops the row before openssl runs if the directory could not be made.
    QVERIFY(m_dir.isValid());
    // Naming the file by data tag keeps each certificate apart and lets the warning, which begins
    // with its path, be checked.
    const QString certificate = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pem");
    // One req -x509 call makes a self-signed certificate with a new P-256 key, unencrypted by
    // -nodes, valid one day; the subject is the same in every row, so rows differ only in
    // subjectAltName.
    QStringList arguments{"req",
                          "-x509",
                          "-newkey",
                          "ec",
                          "-pkeyopt",
                          "ec_paramgen_curve:prime256v1",
                          "-nodes",
                          "-days",
                          "1",
                          "-subj",
                          "/CN=Throwaway",
                          "-keyout",
                          m_dir.filePath("key.pem"),
                          "-out",
                          certificate};
    // Without names no extension is added, which the no-name row relies on.
    if (!names.isEmpty()) {
        arguments << "-addext"
                  << "subjectAltName=" + names;
    }
    QProcess openssl;
    // Merged channels put openssl's errors into the failure message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Fails the row if openssl is not found, takes over a minute, or exits with an error.
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAll().constData());

    // build7() supplies the names, addresses and resolver the choice is judged against.
    const CServerName::Choice choice = CServerName::forCertificate(certificate, host, listenHost, build7());
    QCOMPARE(choice.name, chosen);
    if (warning.isEmpty()) {
        QCOMPARE(choice.warning, QString());
    } else {
        // Only the start is compared, the certificate path, a space and the template, so text
        // after it may vary; the full warning is printed on failure.
        QVERIFY2(choice.warning.startsWith(certificate + ' ' + warning), qPrintable(choice.warning));
    }
}

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestServerName)
#include "tst_servername.moc"

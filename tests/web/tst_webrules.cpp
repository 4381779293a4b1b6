// The rules behind the embedded web pages that need no browser: the page
// address, the certificate chains a page may be shown with, and which
// addresses a page may hand to the desktop.

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "curlcatcher.h"
#include "nodesktopprograms.h"
#include "models/ccertificatechain.h"
#include "models/cwebpageaddress.h"
#include "selfsignedcert.h"
#include "views/base/alertdlg.h"
#include "views/web/cwebjscontext.h"

using kd_app::models::CCertificateChain;
using kd_app::models::CWebPageAddress;
using kd_app::views::AlertDlg;
using kd_app::views::CWebJsContext;

// Each test is data-driven: its _data slot builds named rows, and the test of the same name runs
// once per row, taking the row's values with QFETCH in the same column order.
class TestWebRules : public QObject
{
    Q_OBJECT

private slots:
    void pageAddress_data();
    void pageAddress();
    void certificateChain_data();
    void certificateChain();
    void desktopAddresses_data();
    void desktopAddresses();
    void addressesNoProgramTakes_data();
    void addressesNoProgramTakes();
};

// The rows set the rules for compose(): any part that cannot be used gives an empty address rather
// than a partly built one. That happens with an empty suffix, a server type other than exactly
// "CCM" (the check is case-sensitive, so "ccm" fails), or a host that already carries a port.
void TestWebRules::pageAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("overrideAddress");
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    // The port is always written out, even 80 for http, so the expected strings carry ":80"
    // explicitly.
    QTest::newRow("http") << "conf.example"
                          << ""
                          << "CCM"
                          << "/portal/" << false << 80 << "tok"
                          << ""
                          << "http://conf.example:80/portal/conferences?token=tok&numericId=";
    QTest::newRow("https, given port") << "conf.example"
                                       << ""
                                       << "CCM"
                                       << "/portal/" << true << 8443 << "tok"
                                       << ""
                                       << "https://conf.example:8443/portal/conferences?token=tok&numericId=";
    // The suffix is joined straight to the page name: "/p/" plus "conferences" gives
    // "/p/conferences". The meeting number fills numericId, which otherwise stays present but
    // empty.
    QTest::newRow("in a call") << "conf.example"
                               << ""
                               << "CCM"
                               << "/p/" << false << 80 << "tok"
                               << "80001"
                               << "http://conf.example:80/p/conferences?token=tok&numericId=80001";
    // Query values are percent-encoded one by one. Token "a+b&c=d" becomes a%2Bb%26c%3Dd and
    // number "8 0#" becomes 8%200%23, so neither value can add a field or a fragment.
    QTest::newRow("query values encoded")
        << "conf.example"
        << ""
        << "CCM"
        << "/portal/" << false << 80 << "a+b&c=d"
        << "8 0#"
        << "http://conf.example:80/portal/conferences?token=a%2Bb%26c%3Dd&numericId=8%200%23";
    QTest::newRow("empty suffix") << "conf.example"
                                  << ""
                                  << "CCM"
                                  << "" << false << 80 << "tok"
                                  << ""
                                  << "";
    QTest::newRow("UCM") << "conf.example"
                         << ""
                         << "UCM"
                         << "/portal/" << false << 80 << "tok"
                         << ""
                         << "";
    QTest::newRow("lower-case ccm") << "conf.example"
                                    << ""
                                    << "ccm"
                                    << "/portal/" << false << 80 << "tok"
                                    << ""
                                    << "";
    QTest::newRow("IPv6 address") << "::1"
                                  << ""
                                  << "CCM"
                                  << "/portal/" << true << 8443 << "tok"
                                  << ""
                                  << "https://[::1]:8443/portal/conferences?token=tok&numericId=";
    QTest::newRow("no host") << "conf.example:8443"
                             << ""
                             << "CCM"
                             << "/portal/" << true << 8443 << "tok"
                             << ""
                             << "";
    // An override address is returned as given. It wins over the server type, an empty suffix, the
    // token and the number alike.
    QTest::newRow("override, any server") << "conf.example"
                                          << "https://pages.example/meetings"
                                          << "UCM"
                                          << "" << false << 80 << "tok"
                                          << "80001"
                                          << "https://pages.example/meetings";
}

// Fills every field of a fresh CWebPageAddress from the row and compares compose() with the
// expected string character for character.
void TestWebRules::pageAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, overrideAddress);
    QFETCH(QString, serverType);
    QFETCH(QString, suffix);
    QFETCH(bool, https);
    QFETCH(int, port);
    QFETCH(QString, token);
    QFETCH(QString, number);
    QFETCH(QString, expected);
    CWebPageAddress address;
    address.overrideAddress = overrideAddress;
    address.serverType = serverType;
    address.urlSuffix = suffix;
    address.https = https;
    address.host = host;
    address.port = port;
    // The page name is fixed for all rows, which is why every expected address ends its path in
    // "conferences".
    address.pageName = QStringLiteral("conferences");
    address.token = token;
    address.meetingNumber = number;
    QCOMPARE(address.compose(), expected);
}

// The build's test authority (name-constrained to the loopback names) and
// the server certificate it signed for 127.0.0.1, ::1 and localhost.
void TestWebRules::certificateChain_data()
{
    // "server" takes the build's certificate file, "self" a pair made for the row, and any other
    // value leaves the chain empty. trustTestAuthority chooses between a roots list holding the
    // authority and an empty one.
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trustTestAuthority");
    QTest::addColumn<bool>("expected");
    QTest::newRow("test authority, address") << "server"
                                             << "127.0.0.1" << true << true;
    QTest::newRow("test authority, name") << "server"
                                          << "localhost" << true << true;
    QTest::newRow("test authority, IPv6 address") << "server"
                                                  << "::1" << true << true;
    // The authority only vouches for the loopback names, so a valid chain still fails for any
    // other host.
    QTest::newRow("another host") << "server"
                                  << "conf.example" << true << false;
    QTest::newRow("authority not trusted") << "server"
                                           << "127.0.0.1" << false << false;
    QTest::newRow("self-signed") << "self"
                                 << "127.0.0.1" << true << false;
    QTest::newRow("no certificate") << ""
                                    << "127.0.0.1" << true << false;
}

void TestWebRules::certificateChain()
{
    QFETCH(QString, leaf);
    QFETCH(QString, host);
    QFETCH(bool, trustTestAuthority);
    QFETCH(bool, expected);
    const QString tls = QStringLiteral(CONFSERVER_TLS_DIR);
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(tls + "/rootca.pem");
    // Makes sure the authority file was found and holds exactly one certificate. Without this, a
    // missing file would give empty roots and rows expecting false would pass for the wrong
    // reason.
    QCOMPARE(authority.size(), 1);
    QList<QSslCertificate> chain;
    // The temporary folder lives to the end of the row, so the self-signed files still exist when
    // they are read back, and they are removed afterwards.
    QTemporaryDir dir;
    if (leaf == "server") {
        chain = QSslCertificate::fromPath(tls + "/server.pem");
    } else if (leaf == "self") {
        QVERIFY(makeSelfSignedPair(dir.filePath("self.pem"), dir.filePath("self.key")));
        chain = QSslCertificate::fromPath(dir.filePath("self.pem"));
    }
    // The whole decision lies in verifies(): the chain, the host it must match and the roots to
    // trust. An empty roots list stands for no trusted authority.
    QCOMPARE(CCertificateChain::verifies(chain, host, trustTestAuthority ? authority : QList<QSslCertificate>()),
             expected);
}

// go2Reservation rows: only http and https pass, and every other scheme, or an address without
// one, opens nothing. sendEmail rows: a mailto address or a bare address passes, and anything else
// opens nothing.
void TestWebRules::desktopAddresses_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("opened");
    QTest::newRow("reservation, https") << "go2Reservation"
                                        << "https://conf.example/portal/reservation"
                                        << "https://conf.example/portal/reservation";
    QTest::newRow("reservation, http") << "go2Reservation"
                                       << "http://127.0.0.1:8080/portal/reservation"
                                       << "http://127.0.0.1:8080/portal/reservation";
    QTest::newRow("reservation, file") << "go2Reservation"
                                       << "file:///etc/passwd"
                                       << "";
    QTest::newRow("reservation, mailto") << "go2Reservation"
                                         << "mailto:a@example.org"
                                         << "";
    QTest::newRow("reservation, script") << "go2Reservation"
                                         << "javascript:alert(1)"
                                         << "";
    QTest::newRow("reservation, no scheme") << "go2Reservation"
                                            << "conf.example/portal"
                                            << "";
    QTest::newRow("mail, mailto") << "sendEmail"
                                  << "mailto:li.chen@harbourline.example"
                                  << "mailto:li.chen@harbourline.example";
    // A bare address gets "mailto:" put in front of it.
    QTest::newRow("mail, bare address") << "sendEmail"
                                        << "li.chen@harbourline.example"
                                        << "mailto:li.chen@harbourline.example";
    QTest::newRow("mail, subject and body kept")
        << "sendEmail"
        << "mailto:li.chen@harbourline.example?subject=Q3%20plan&body=Hi%26bye"
        << "mailto:li.chen@harbourline.example?subject=Q3%20plan&body=Hi%26bye";
    // Only subject and body survive, compared regardless of case ("BODY" is kept), in their
    // original order and spelling. Attach, Attachment, bcc, cc, to, in-reply-to and the fragment
    // are all removed.
    QTest::newRow("mail, other fields dropped")
        << "sendEmail"
        << "mailto:li.chen@harbourline.example?attach=/home/user/.ssh/id_rsa&subject=Hi&bcc=x@evil.example"
           "&Attachment=%2Fetc%2Fpasswd&cc=y@evil.example&to=z@evil.example&BODY=see&in-reply-to=1#frag"
        << "mailto:li.chen@harbourline.example?subject=Hi&BODY=see";
    QTest::newRow("mail, only fields to drop") << "sendEmail"
                                               << "mailto:li.chen@harbourline.example?attach=%2Fetc%2Fpasswd"
                                               << "mailto:li.chen@harbourline.example";
    // Field names are judged after decoding: "%61ttach" is dropped as attach, and "subj%65ct" is
    // kept as subject while staying encoded in the result.
    QTest::newRow("mail, an encoded field name") << "sendEmail"
                                                 << "mailto:a@example.org?%61ttach=/etc/passwd&subj%65ct=x"
                                                 << "mailto:a@example.org?subj%65ct=x";
    QTest::newRow("mail, web address") << "sendEmail"
                                       << "https://conf.example/"
                                       << "";
    QTest::newRow("mail, file") << "sendEmail"
                                << "file:///home"
                                << "";
    QTest::newRow("mail, empty") << "sendEmail"
                                 << ""
                                 << "";
}

// The catcher records every address handed to the desktop for the five schemes it lists. That
// includes schemes the bridge must refuse, so a refusal shows as an empty list and not as a
// program opening.
void TestWebRules::desktopAddresses()
{
    QFETCH(QString, slot);
    QFETCH(QString, given);
    QFETCH(QString, opened);
    CUrlCatcher catcher({"http", "https", "mailto", "file", "javascript"});
    CWebJsContext bridge(nullptr);
    // The slot is called by its name from the row. invokeMethod returns false when no slot of that
    // name takes a QString, which fails the row.
    QVERIFY(QMetaObject::invokeMethod(&bridge, slot.toLatin1().constData(), Q_ARG(QString, given)));
    if (opened.isEmpty()) {
        // value(0) gives an empty QUrl on an empty list, so the message is only informative when
        // something was wrongly opened.
        QVERIFY2(catcher.opened.isEmpty(), qPrintable(catcher.opened.value(0).toString()));
    } else {
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(opened)});
    }
}

void TestWebRules::addressesNoProgramTakes_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("given");
    // The program column holds words the note must contain, and the shown column holds what the
    // note ends with for the user to copy.
    QTest::addColumn<QString>("program"); // empty: refused, no note
    QTest::addColumn<QString>("shown");   // what the note gives to copy
    QTest::newRow("reservation") << "go2Reservation"
                                 << "http://127.0.0.1:8080/portal/reservation?lang=en-US"
                                 << "web browser"
                                 << "http://127.0.0.1:8080/portal/reservation?lang=en-US";
    // For mail, the note offers only the bare address, without "mailto:" or the query. For the
    // reservation row, the whole address is offered, query included.
    QTest::newRow("mail") << "sendEmail"
                          << "mailto:li.chen@harbourline.example?subject=Q3%20plan"
                          << "mail program"
                          << "li.chen@harbourline.example";
    QTest::newRow("refused") << "go2Reservation"
                             << "file:///etc/passwd"
                             << ""
                             << "";
}

// The bridge is given a parent here, unlike in desktopAddresses, so any note it shows can be found
// below page. That note is then checked for its text, its format and its button.
void TestWebRules::addressesNoProgramTakes()
{
    QFETCH(QString, slot);
    QFETCH(QString, given);
    QFETCH(QString, program);
    QFETCH(QString, shown);
    CNoDesktopPrograms noPrograms;
    QWidget page;
    auto *bridge = new CWebJsContext(&page);
    QVERIFY(QMetaObject::invokeMethod(bridge, slot.toLatin1().constData(), Q_ARG(QString, given)));
    // The call came back at once: the note does not hold up the page.
    auto *note = page.findChild<AlertDlg *>();
    // A refused address gets no note at all, so the row ends here.
    if (program.isEmpty()) {
        QVERIFY(!note);
        return;
    }
    QVERIFY(note);
    QVERIFY(note->isVisible());
    auto *content = note->findChild<QLabel *>("m_alertContent");
    QVERIFY(content);
    QVERIFY2(content->text().contains(program), qPrintable(content->text()));
    // The note's text ends with a blank line followed by the address to copy.
    QVERIFY2(content->text().endsWith("\n\n" + shown), qPrintable(content->text()));
    // The user copies the address as it is, never rendered as markup.
    QCOMPARE(content->textFormat(), Qt::PlainText);
    QVERIFY(content->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(content->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    // Closing with Ok must remove the note from page, not just hide it. findChild keeps finding
    // the note until it is deleted, so QTRY_VERIFY polls until then or its default timeout.
    note->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!page.findChild<AlertDlg *>());
}

// QTEST_MAIN supplies main(): it creates the application object and runs each test slot in
// declaration order, running its _data slot first to get the rows.
QTEST_MAIN(TestWebRules)
#include "tst_webrules.moc"

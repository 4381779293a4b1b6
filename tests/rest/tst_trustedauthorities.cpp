#include <memory>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "scopedenvironment.h"
#include "statewait.h"
#include "cconfserver.h"
#include "kdsdkcontrol.h"
#include "store/cconfstore.h"
#include "models/ccertificatechain.h"
#include "models/ckdsdkmanager.h"
#include "models/ctrustedcertificates.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "views/upgrade/cdownloadmanager.h"
#include "views/upgrade/cupdategetjson.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;
using kd_app::models::CCertificateChain;
using kd_app::models::CKDSdkManager;
using kd_app::models::CTrustedCertificates;
using kd_app::models::CUCMApiManager;
using kd_app::models::CUrlPixmap;
using kd_app::views::CDownloadManager;
using kd_app::views::CUpdateGetJson;

namespace {

const char kPackageName[] = "parvela_2.9.0_all.deb";

bool runOpenSsl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A throwaway authority of the test's own: its certificate and key as
// name.pem and name.key in folder.
bool makeAuthority(const QDir &folder, const QString &name)
{
    return runOpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=Throwaway " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign", "-keyout", folder.filePath(name + ".key"), "-out",
                       folder.filePath(name + ".pem")});
}

// A certificate for 127.0.0.1 and localhost that the authority signed, as
// server-authority.pem with its key.
bool makeServerCertificate(const QDir &folder, const QString &authority)
{
    const QString server = folder.filePath("server-" + authority);
    QFile extensions(folder.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        return false;
    }
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();
    return runOpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                       "/CN=127.0.0.1", "-keyout", server + ".key", "-out", server + ".csr"}) &&
           runOpenSsl({"x509", "-req", "-in", server + ".csr", "-CA", folder.filePath(authority + ".pem"), "-CAkey",
                       folder.filePath(authority + ".key"), "-CAcreateserial", "-days", "2", "-extfile",
                       folder.filePath("server.ext"), "-out", server + ".pem"});
}

} // namespace

// Every part of the client that speaks HTTPS trusts one set of authorities:
// the system's and "rootca.pem" of the application folder. The system's
// are here authorities of the test's own, in a bundle and a folder named by
// hash that OpenSSL's variables name as the system's (the machine's own are
// left out): a server whose certificate only one of them signed is what a
// user's server with a certificate of the organisation's authority,
// installed into the system, looks like. The bundle also holds an authority
// that it marks as not to be trusted for servers, as a system's bundle with
// trust settings may.
class TestTrustedAuthorities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyClientTrustsTheSameSet_data();
    void everyClientTrustsTheSameSet();

private:
    enum class Outcome { Accepted, Refused, Unclear };
    Outcome restList(const QString &list, const QString &url);
    Outcome avatar(const QString &url);
    Outcome engineSignIn(const CConfServer &server);
    Outcome upgradeQuery(const QString &url);
    Outcome upgradeDownload(const QString &url);
    Outcome pageCertificate(const CConfServer &server);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    CScopedEnvironment m_environment;
    CConfStore m_store;
    QString m_token;
    QByteArray m_package;
    // By signer: the "system's" authorities (in the bundle, in the folder,
    // distrusted in the bundle), the test authority of rootca.pem, and the
    // server itself.
    std::map<QString, std::unique_ptr<CConfServer>> m_servers;
};

void TestTrustedAuthorities::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The test authority is the application's own, in its folder.
    QVERIFY(QFile::exists(CTrustedCertificates::rootCaPath()));
    const QDir dir(m_dir.path());
    for (const QString authority : {"bundled", "hashed", "distrusted"}) {
        QVERIFY(makeAuthority(dir, authority));
        QVERIFY(makeServerCertificate(dir, authority));
    }
    // The system's authorities as OpenSSL finds them: its bundle, here with
    // one authority trusted and one marked as refused for servers, and its
    // folder, here with one authority under the hash of its name.
    QVERIFY(runOpenSsl({"x509", "-in", path("distrusted.pem"), "-addreject", "serverAuth", "-trustout", "-out",
                        path("distrusted-marked.pem")}));
    QFile bundle(path("bundle.pem"));
    QVERIFY(bundle.open(QIODevice::WriteOnly));
    for (const QString part : {"bundled.pem", "distrusted-marked.pem"}) {
        QFile file(path(part));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bundle.write(file.readAll());
    }
    bundle.close();
    QVERIFY(dir.mkdir("folder"));
    QProcess hash;
    hash.start("openssl", {"x509", "-hash", "-noout", "-in", path("hashed.pem")});
    QVERIFY(hash.waitForFinished(30000));
    const QString hashName = QString::fromLatin1(hash.readAllStandardOutput().trimmed()) + ".0";
    QVERIFY(QFile::copy(path("hashed.pem"), path("folder/" + hashName)));
    m_environment.set("SSL_CERT_FILE", QFile::encodeName(path("bundle.pem")));
    m_environment.set("SSL_CERT_DIR", QFile::encodeName(path("folder")));

    QVERIFY(m_store.loadSeed(kdtest::smallOrganisation()));
    m_token = m_store.issueToken(1);
    m_package = QByteArray(4096, 'p');
    m_store.publishUpgrade("2.9.0", kPackageName, m_package);
    for (const QString authority : {"bundled", "hashed", "distrusted"}) {
        m_servers[authority] =
            std::make_unique<CConfServer>(m_store, true, path("server-" + authority + ".pem").toStdString(),
                                          path("server-" + authority + ".key").toStdString());
    }
    m_servers["application"] = std::make_unique<CConfServer>(m_store, true);
    m_servers["itself"] = std::make_unique<CConfServer>(m_store, true, CConfServer::selfSignedCertPath(),
                                                        CConfServer::selfSignedKeyPath());
    for (const auto &server : m_servers) {
        QVERIFY2(server.second->start(), qPrintable(server.first));
    }
    CUpdateGetJson::setReplyTimeout(kdtest::kStateWaitMs);
}

void TestTrustedAuthorities::cleanupTestCase()
{
    CKDSdkManager::releaseInstance();
}

void TestTrustedAuthorities::everyClientTrustsTheSameSet_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("signer");
    QTest::addColumn<bool>("trusted");
    for (const char *client : {"meetings", "users", "contacts", "avatar", "engine sign-in", "upgrade query",
                               "upgrade download", "page certificate"}) {
        QTest::addRow("%s, system's bundle", client) << client << "bundled" << true;
        QTest::addRow("%s, system's folder", client) << client << "hashed" << true;
        QTest::addRow("%s, rootca.pem", client) << client << "application" << true;
        QTest::addRow("%s, distrusted by the system", client) << client << "distrusted" << false;
        QTest::addRow("%s, signed by itself", client) << client << "itself" << false;
    }
}

void TestTrustedAuthorities::everyClientTrustsTheSameSet()
{
    QFETCH(QString, client);
    QFETCH(QString, signer);
    QFETCH(bool, trusted);
    const CConfServer &server = *m_servers.at(signer);
    const QString url = server.baseUrl();

    Outcome outcome = Outcome::Unclear;
    if (client == "meetings" || client == "users" || client == "contacts") {
        outcome = restList(client, url);
    } else if (client == "avatar") {
        outcome = avatar(url);
    } else if (client == "engine sign-in") {
        outcome = engineSignIn(server);
    } else if (client == "upgrade query") {
        outcome = upgradeQuery(url);
    } else if (client == "upgrade download") {
        outcome = upgradeDownload(url);
    } else if (client == "page certificate") {
        outcome = pageCertificate(server);
    }
    QCOMPARE(outcome, trusted ? Outcome::Accepted : Outcome::Refused);
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::restList(const QString &list, const QString &url)
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    QSignalSpy errors(api, &CUCMApiManager::signal_ucmapi_error);
    std::unique_ptr<QSignalSpy> succeeded;
    if (list == "meetings") {
        succeeded = std::make_unique<QSignalSpy>(api, &CUCMApiManager::signal_getConferences_succeed);
        api->getConferences(url, m_token);
    } else if (list == "users") {
        succeeded = std::make_unique<QSignalSpy>(api, &CUCMApiManager::signal_getUsers_succeed);
        api->getUsers(url, m_token);
    } else {
        succeeded = std::make_unique<QSignalSpy>(api, &CUCMApiManager::signal_getContacts_succeed);
        api->getContacts(url, m_token);
    }
    if (!kdtest::waitForState([&] { return !succeeded->isEmpty() || !errors.isEmpty(); }, kdtest::kStateWaitMs)) {
        return Outcome::Unclear;
    }
    if (!succeeded->isEmpty() && errors.isEmpty()) {
        return Outcome::Accepted;
    }
    // Told in words, not only by its code.
    const bool refused = succeeded->isEmpty() && errors.count() == 1 &&
                         errors.at(0).at(0).toInt() == CUCMApiManager::kCertificateErrorCode &&
                         errors.at(0).at(1).toString().contains("certificate could not be verified");
    return refused ? Outcome::Refused : Outcome::Unclear;
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::avatar(const QString &url)
{
    // The seed's picture is served to anyone: a default picture can only be
    // the refused connection's.
    const QString address = url + "/userFiles/avatar/1.jpg";
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    CUrlPixmap::getInstance()->appendUrl(address);
    if (!kdtest::waitForState([&] { return !finished.isEmpty(); }, kdtest::kStateWaitMs)) {
        return Outcome::Unclear;
    }
    const bool pictured =
        CUrlPixmap::cachedPixmap(address).toImage() != CUrlPixmap::cachedPixmap(CUrlPixmap::kDefaultKey).toImage();
    return pictured ? Outcome::Accepted : Outcome::Refused;
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::engineSignIn(const CConfServer &server)
{
    CKDSdkManager::releaseInstance();
    CKDSdkManager::initInstance();
    CKDSdkManager *engine = CKDSdkManager::getInstance();
    if (!engine->setRootCA(QFile::encodeName(CTrustedCertificates::rootCaPath()).constData()) ||
        !engine->enableSecure(true)) {
        return Outcome::Unclear;
    }
    QSignalSpy signedIn(engine, &CKDSdkManager::eventLoginSucceed);
    QSignalSpy errors(engine, &CKDSdkManager::eventError);
    const std::string password = engine->encryptPassword(1, "Alice2026!");
    if (!engine->avlogin("127.0.0.1", unsigned(server.port()), "alice", password.c_str()) ||
        !kdtest::waitForState([&] { return !signedIn.isEmpty() || !errors.isEmpty(); }, kdtest::kStateWaitMs)) {
        return Outcome::Unclear;
    }
    if (!signedIn.isEmpty()) {
        return Outcome::Accepted;
    }
    const auto error = errors.at(0).at(0).value<kd::engine::KDError>();
    return error.code == kd::sdk::KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE ? Outcome::Refused : Outcome::Unclear;
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::upgradeQuery(const QString &url)
{
    CUpdateGetJson query;
    if (query.sendRequest(url + "/api/rest/v2.0/latestAppVersion?appType=linux")) {
        return query.getVersion() == "2.9.0" ? Outcome::Accepted : Outcome::Unclear;
    }
    // A refused connection gets no answer at all, which is neither a
    // refusal of the server's nor an unreadable one.
    return query.isRefused() || query.isUnreadable() ? Outcome::Unclear : Outcome::Refused;
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::upgradeDownload(const QString &url)
{
    CDownloadManager manager;
    manager.setUpdateServer(QUrl(url));
    QSignalSpy finished(&manager, &CDownloadManager::signal_finished);
    manager.addDownload(QUrl(url + "/download/" + kPackageName));
    if (!finished.wait(kdtest::kStateWaitMs) && finished.isEmpty()) {
        return Outcome::Unclear;
    }
    if (!finished.first().first().toBool()) {
        return Outcome::Refused;
    }
    QFile package(manager.getPackagePath());
    const bool whole = package.open(QIODevice::ReadOnly) && package.readAll() == m_package;
    package.close();
    CDownloadManager::removePackage(manager.getPackagePath());
    return whole ? Outcome::Accepted : Outcome::Unclear;
}

TestTrustedAuthorities::Outcome TestTrustedAuthorities::pageCertificate(const CConfServer &server)
{
    // The chain as a browser receives it, checked as the pages' certificate
    // errors are.
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server.port()));
    if (!socket.waitForEncrypted(kdtest::kStateWaitMs)) {
        return Outcome::Unclear;
    }
    const QList<QSslCertificate> chain = socket.peerCertificateChain();
    socket.disconnectFromHost();
    return CCertificateChain::verifies(chain, QStringLiteral("127.0.0.1")) ? Outcome::Accepted : Outcome::Refused;
}

QTEST_MAIN(TestTrustedAuthorities)
#include "tst_trustedauthorities.moc"

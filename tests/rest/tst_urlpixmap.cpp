#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include "statewait.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::models::CUCMApiManager;
using kd_app::models::CUrlPixmap;
using kd_app::models::g_urlPixmapCache;

class TestUrlPixmap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadsAndCaches();
    void failureLeavesDefault();
    void slowDownloadDoesNotHoldTheQueue();
    void takesRepliesFetchedElsewhere_data();
    void takesRepliesFetchedElsewhere();
    void meetingsListGoesBeforeWaitingPictures();
    void addressWaitingIsAskedForOnce();

private:
    // Queues the picture of the user, at an address of the case's own.
    void ask(int userId, const QString &tag);
    // The paths asked of the server since it had been asked the given number of requests.
    QStringList pathsAskedSince(size_t earlier) const;

    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    QString m_url;
};

void TestUrlPixmap::initTestCase()
{
    QVERIFY(m_store.loadSeed(kdtest::smallOrganisation()));
    // Over HTTPS, so the downloader's certificate check takes part.
    m_server = std::make_unique<CConfServer>(m_store, true);
    QVERIFY(m_server->start());
    m_url = m_server->baseUrl();
}

void TestUrlPixmap::ask(int userId, const QString &tag)
{
    CUrlPixmap::getInstance()->appendUrl(m_url + QStringLiteral("/userFiles/avatar/%1.jpg?v=%2").arg(userId).arg(tag));
}

QStringList TestUrlPixmap::pathsAskedSince(size_t earlier) const
{
    QStringList paths;
    const std::vector<std::string> requests = m_server->requestsTo("/");
    for (size_t i = earlier; i < requests.size(); ++i) {
        paths << QString::fromStdString(requests[i]).section(QLatin1Char('?'), 0, 0);
    }
    return paths;
}

void TestUrlPixmap::downloadsAndCaches()
{
    const QString address = m_url + "/userFiles/avatar/1.jpg";
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    CUrlPixmap::getInstance()->appendUrl(address);
    CUrlPixmap::getInstance()->appendUrl(address);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toString(), address);
    QVERIFY(g_urlPixmapCache.contains(address));
    const QPixmap cached = CUrlPixmap::cachedPixmap(address);
    QCOMPARE(cached.size(), QSize(96, 96));
    QVERIFY(cached.toImage() != CUrlPixmap::cachedPixmap(CUrlPixmap::kDefaultKey).toImage());
}

void TestUrlPixmap::failureLeavesDefault()
{
    const QString missing = m_url + "/userFiles/avatar/404.jpg";
    const QString good = m_url + "/userFiles/avatar/2.jpg";
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    CUrlPixmap::getInstance()->appendUrl(missing);
    CUrlPixmap::getInstance()->appendUrl(good);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toString(), missing);
    QCOMPARE(finished.at(1).at(0).toString(), good);
    QVERIFY(!g_urlPixmapCache.contains(missing));
    QVERIFY(g_urlPixmapCache.contains(good));
    QVERIFY(!g_urlPixmapCache.value(CUrlPixmap::kDefaultKey).isNull());
    QCOMPARE(CUrlPixmap::cachedPixmap(missing).toImage(),
             QPixmap(":/resources/images/default_user_header.jpg").toImage());
}

void TestUrlPixmap::slowDownloadDoesNotHoldTheQueue()
{
    CFault slow;
    slow.route = "/avatar/3.jpg";
    slow.kind = CFault::Kind::Delay;
    slow.value = 3500;
    slow.times = 1;
    m_server->addFault(slow);
    const QString late = m_url + "/userFiles/avatar/3.jpg";
    // Query text differs from the server's normalised form; the cache keeps
    // the address as it was asked for.
    const QString quick = m_url + "/userFiles/avatar/1.jpg?v=a%20b";
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    QElapsedTimer elapsed;
    elapsed.start();
    CUrlPixmap::getInstance()->appendUrl(late);
    CUrlPixmap::getInstance()->appendUrl(quick);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(finished.at(0).at(0).toString(), quick);
    QVERIFY(g_urlPixmapCache.contains(quick));
    QCOMPARE(CUrlPixmap::cachedPixmap(late).toImage(), CUrlPixmap::cachedPixmap(CUrlPixmap::kDefaultKey).toImage());
    // The late reply still arrives and fills the cache.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kdtest::kStateWaitMs);
    QCOMPARE(finished.at(1).at(0).toString(), late);
    QVERIFY(g_urlPixmapCache.contains(late));
}

void TestUrlPixmap::takesRepliesFetchedElsewhere_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cached");
    QTest::newRow("picture") << "/userFiles/avatar/3.jpg?v=other" << true;
    QTest::newRow("missing") << "/userFiles/avatar/405.jpg" << false;
}

void TestUrlPixmap::takesRepliesFetchedElsewhere()
{
    QFETCH(QString, path);
    QFETCH(bool, cached);
    // Plain HTTP on a second server: only the hand-over is under test here.
    CConfServer plain(m_store);
    QVERIFY(plain.start());
    const QString address = plain.baseUrl() + path;
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
    QSignalSpy replied(reply, &QNetworkReply::finished);
    QVERIFY(replied.wait(kdtest::kStateWaitMs));
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    CUrlPixmap::getInstance()->slot_ReplyFinished(reply);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), address);
    QCOMPARE(g_urlPixmapCache.contains(address), cached);
    QVERIFY(!CUrlPixmap::cachedPixmap(address).isNull());
}

// At sign-in the users' pictures are asked for while the contacts are read,
// and the meetings list only after them: the list goes before the pictures
// still waiting for their turn, so that the home window need not wait for
// them to show it.
void TestUrlPixmap::meetingsListGoesBeforeWaitingPictures()
{
    const size_t earlier = m_server->requestsTo("/").size();
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    // The first takes the connection at once, the others wait.
    for (int id = 1; id <= 3; ++id) {
        ask(id, QStringLiteral("order"));
    }
    QSignalSpy listed(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed);
    CUCMApiManager::getInstance()->getConferences(m_url, m_store.issueToken(1));
    QVERIFY(!listed.isEmpty() || listed.wait(kdtest::kStateWaitMs));
    QVERIFY(kdtest::waitForState([&finished] { return finished.count() == 3; }, kdtest::kStateWaitMs));
    QCOMPARE(pathsAskedSince(earlier), QStringList({"/userFiles/avatar/1.jpg", "/api/rest/v2.0/meetings",
                                                    "/userFiles/avatar/2.jpg", "/userFiles/avatar/3.jpg"}));
}

// Each list of users at sign-in asks for the pictures of all its rows, the
// second while the first's are still waiting for their turn: an address
// that waits is downloaded once, and its one signal reaches every list.
void TestUrlPixmap::addressWaitingIsAskedForOnce()
{
    const size_t earlier = m_server->requestsTo("/").size();
    QSignalSpy finished(CUrlPixmap::getInstance(), &CUrlPixmap::signal_downloadFinished);
    const QString tag = QStringLiteral("once");
    // The first takes the connection at once; the lists' addresses wait.
    ask(1, tag);
    for (int list = 0; list < 2; ++list) {
        ask(2, tag);
        ask(3, tag);
    }
    // Queued last, it is downloaded after whatever the lists left waiting.
    ask(4, tag);
    QVERIFY(kdtest::waitForState(
        [&finished] { return !finished.isEmpty() && finished.last().at(0).toString().contains("/4.jpg"); },
        kdtest::kStateWaitMs));
    QCOMPARE(pathsAskedSince(earlier), QStringList({"/userFiles/avatar/1.jpg", "/userFiles/avatar/2.jpg",
                                                    "/userFiles/avatar/3.jpg", "/userFiles/avatar/4.jpg"}));
    QCOMPARE(finished.count(), 4);
}

QTEST_MAIN(TestUrlPixmap)
#include "tst_urlpixmap.moc"

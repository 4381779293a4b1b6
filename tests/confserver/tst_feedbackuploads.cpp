#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "serverfixture.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CServerLimits;

// Feedback archives: larger than other bodies, kept on disk within their
// limits, and counted with those of earlier runs.
class TestFeedbackUploads : public CServerFixture
{
    Q_OBJECT

private slots:
    void archivesMayBeLarger();
    void feedbackIsKeptWithinLimits();
    void feedbackLimitsCountEarlierRuns();
};

void TestFeedbackUploads::archivesMayBeLarger()
{
    const QString token = login("bob");
    const CReply sent = call("POST", "/api/engine/v1/feedback?token=" + token, QByteArray(20 * 1024 * 1024, 'z'));
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.json().value("size").toInt(), 20 * 1024 * 1024);
}

// Feedback archives live on disk, the newest few within a total size, and
// one address sends only a few without signing in.
void TestFeedbackUploads::feedbackIsKeptWithinLimits()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CServerLimits limits;
    limits.anonymousFeedbacks = 2;
    CLimitedServer limited(limits);
    QVERIFY(limited.started);
    CConfStore &store = limited.store;
    const CConfServer &server = limited.server;
    store.setFeedbackFolder(folder.path());
    store.setFeedbackLimits(3, 2 * 1024 * 1024 + 512 * 1024);
    const QString token = store.issueToken(2);
    QList<QByteArray> archives;
    for (int i = 0; i < 5; ++i) {
        archives << QByteArray(i < 2 ? 1000 : 1024 * 1024, char('a' + i));
        QCOMPARE(
            m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback?token=" + token, archives.last()).status,
            200);
    }
    // Three at most, and of those only as many as fit 2.5 MiB.
    const std::vector<confserver::CFeedbackRecord> kept = store.feedbacks();
    QCOMPARE(int(kept.size()), 2);
    QCOMPARE(kept.at(0).archive, archives.at(3));
    QCOMPARE(kept.at(1).archive, archives.at(4));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 4);
    QCOMPARE(store.feedbackCount(), 5);

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback", "anonymous").status, 200);
    }
    const CReply refused = m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback", "anonymous");
    QCOMPARE(refused.status, 429);
    QCOMPARE(m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback?token=" + token, "signed").status, 200);
}

// The folder's limits count what it holds: the uploads an earlier run left
// there count among those kept, and for the addresses that sent them.
void TestFeedbackUploads::feedbackLimitsCountEarlierRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CServerLimits limits;
    limits.anonymousFeedbacks = 2;
    const QByteArray archive(1024 * 1024, 'f');
    // A run of the server on the folder: what it answers to anonymous
    // uploads, then to a signed-in one.
    const auto run = [&](const QByteArray &anonymousArchive, int anonymous, int signedIn) {
        CConfStore store;
        QList<int> statuses;
        if (!store.loadSeed(kServerSeed)) {
            return statuses;
        }
        store.setFeedbackLimits(10, 2 * archive.size() + archive.size() / 2);
        store.setFeedbackFolder(folder.path());
        CConfServer server(store);
        server.setLimits(limits);
        if (!server.start()) {
            return statuses;
        }
        const QString path = "/api/engine/v1/feedback";
        for (int i = 0; i < anonymous; ++i) {
            statuses << m_client.call(server.baseUrl(), "POST", path, anonymousArchive).status;
        }
        for (int i = 0; i < signedIn; ++i) {
            statuses << m_client.call(server.baseUrl(), "POST", path + "?token=" + store.issueToken(2), archive).status;
        }
        return statuses;
    };
    QCOMPARE(run(archive, 2, 0), (QList<int>{200, 200}));
    // This address sent its share within the window, if in the run before.
    // (A small body: a refused one is not read, and the client would see
    // its connection end before the answer.)
    QCOMPARE(run("logs", 1, 1), (QList<int>{429, 200}));
    // The newest uploads that fit 2.5 MiB stay: the first run's first went.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"feedback-2.json", "feedback-2.zip", "feedback-3.json", "feedback-3.zip"}));
}

QTEST_GUILESS_MAIN(TestFeedbackUploads)
#include "tst_feedbackuploads.moc"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "cconfstore.h"

using confserver::CConfStore;

namespace {

const QByteArray kSeed = R"({
    "users": [
        {"id": 1, "name": "alice", "password": "Alice2026!", "displayName": "Alice"},
        {"id": 2, "name": "bob", "password": "Bob2026!", "displayName": "Bob"}
    ],
    "meetings": [
        {"id": 1, "numericId": 70001, "name": "Weekly", "startInMinutes": 60, "applicantId": 1, "userIds": [1, 2]}
    ]
})";

// A meeting body of that many bytes, most of them its invitees (the same
// one again and again, as a client may send): costly to read, cheap to keep.
QByteArray meetingBody(int bytes)
{
    QByteArray ids = "2";
    while (ids.size() < bytes) {
        ids += ",2";
    }
    return R"({"name": "Planning", "startTime": 4102444800000, "duration": 3600000, "userIds": [)" + ids + "]}";
}

} // namespace

// What a client sends to add or edit a meeting is read outside the store's
// lock: however many bodies one member sends, another client's request waits
// only for the store itself.
class TestMeetingBodies : public QObject
{
    Q_OBJECT

private slots:
    void othersAreNotHeldBehindBodies();
};

void TestMeetingBodies::othersAreNotHeldBehindBodies()
{
    CConfStore store;
    QVERIFY(store.loadSeed(kSeed));
    const QString alice = store.issueToken(1);
    const QString bob = store.issueToken(2);
    // Larger than a route takes, so that a body read under the lock holds it
    // far longer than the bound below, also on a quick machine.
    const QByteArray body = meetingBody(1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!store.editMeeting(alice, "1", body).isError());
    const qint64 oneBodyMs = timer.elapsed();

    // Members sending such bodies on, until the measure is done (also when
    // a check returns early).
    struct CSenders
    {
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        ~CSenders()
        {
            stop = true;
            for (std::thread &thread : threads) {
                thread.join();
            }
        }
    } senders;
    constexpr int kSenders = 3;
    for (int i = 0; i < kSenders; ++i) {
        senders.threads.emplace_back([&] {
            while (!senders.stop) {
                ++senders.started;
                store.editMeeting(alice, "1", body);
            }
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(senders.started >= kSenders, 30000);
    // The median of the calls against the bound: once most are over it, so
    // is the median, and the rest are not waited for.
    constexpr int kCalls = 9;
    constexpr qint64 kBoundMs = 100;
    std::vector<qint64> waits;
    int over = 0;
    while (int(waits.size()) < kCalls && over <= kCalls / 2) {
        QElapsedTimer call;
        call.start();
        QVERIFY(!store.meetings(bob).isError());
        waits.push_back(call.elapsed());
        over += waits.back() >= kBoundMs;
        // Apart, so that the calls meet the senders at different points of
        // their bodies.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(waits.begin(), waits.end());
    qInfo("one body %lld ms; another client's calls: %d of %d over %lld ms, shortest %lld ms, longest %lld ms",
          oneBodyMs, over, int(waits.size()), kBoundMs, waits.front(), waits.back());
    // A body read under the lock holds others for about half a body each
    // (far beyond the bound, also on a quick machine); the store alone
    // answers in well under a millisecond, and a loaded machine may delay a
    // call by a few time slices.
    QVERIFY2(over <= kCalls / 2, "most calls waited for the senders' bodies");
}

QTEST_GUILESS_MAIN(TestMeetingBodies)
#include "tst_meetingbodies.moc"

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QtTest>

#include "store/cconfstore.h"
#include "bodies/cjsonbody.h"
#include "statewait.h"
#include "testmembers.h"

using confserver::CConfStore;
using confserver::CJsonBody;
using confserver::CResult;
namespace codes = confserver::codes;

namespace {

const QByteArray kSeed = kdtest::twoMembers(R"(
    {"id": 1, "numericId": 70001, "name": "Weekly", "startInMinutes": 60, "applicantId": 1, "userIds": [1, 2]},
    {"id": 2, "numericId": 70002, "name": "Done", "startInMinutes": -120, "status": "ENDED", "applicantId": 1,
     "userIds": [1]})");

// A meeting body of about that many bytes, most of them its invitees (the
// same one again and again, as a client may send).
QByteArray meetingBody(int bytes)
{
    QByteArray ids = "2";
    while (ids.size() < bytes) {
        ids += ",2";
    }
    return R"({"name": "Planning", "startTime": 4102444800000, "duration": 3600000, "userIds": [)" + ids + "]}";
}

// A body whose reader stops halfway until the test lets it go: the page
// there cannot be read, and the first read of it waits in the fault handler.
// While it waits, the test knows without any clock that a parse has begun
// and has not ended. One at a time.
class HeldBody
{
public:
    explicit HeldBody(const QByteArray &text)
        : m_page(size_t(sysconf(_SC_PAGESIZE))), m_mapped((size_t(text.size()) / m_page + 1) * m_page)
    {
        sem_init(&m_letGo, 0, 0);
        void *mapped = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED || text.size() < 4 * int(m_page)) {
            return;
        }
        m_start = static_cast<char *>(mapped);
        std::memcpy(m_start, text.constData(), size_t(text.size()));
        m_size = text.size();
        m_held = m_start + (size_t(m_size) / 2 / m_page) * m_page;
        struct sigaction onFault = {};
        onFault.sa_sigaction = &HeldBody::onFault;
        onFault.sa_flags = SA_SIGINFO;
        sigemptyset(&onFault.sa_mask);
        s_body = this;
        sigaction(SIGSEGV, &onFault, &m_before);
        mprotect(m_held, m_page, PROT_NONE);
    }
    ~HeldBody()
    {
        letGo();
        if (m_start) {
            sigaction(SIGSEGV, &m_before, nullptr);
            s_body = nullptr;
            munmap(m_start, m_mapped);
        }
        sem_destroy(&m_letGo);
    }
    HeldBody(const HeldBody &) = delete;
    HeldBody &operator=(const HeldBody &) = delete;

    bool isValid() const { return m_start != nullptr; }
    // The text itself, not a copy: reading it is what waits.
    QByteArray bytes() const { return QByteArray::fromRawData(m_start, m_size); }
    bool isReached() const { return m_bReached; }
    // The reader reads on, to the end.
    void letGo()
    {
        if (!m_bLetGo.exchange(true)) {
            sem_post(&m_letGo);
        }
    }

private:
    static void onFault(int, siginfo_t *info, void *)
    {
        HeldBody *body = s_body;
        char *at = static_cast<char *>(info->si_addr);
        if (!body || at < body->m_held || at >= body->m_held + body->m_page) {
            // Not the held page: a real fault, for the handler before (the
            // read is made again and faults again).
            if (body) {
                sigaction(SIGSEGV, &body->m_before, nullptr);
            } else {
                signal(SIGSEGV, SIG_DFL);
            }
            return;
        }
        body->m_bReached = true;
        while (sem_wait(&body->m_letGo) != 0) {
        }
        mprotect(body->m_held, body->m_page, PROT_READ | PROT_WRITE);
    }

    static HeldBody *s_body;
    const size_t m_page;
    const size_t m_mapped;
    char *m_start = nullptr;
    int m_size = 0;
    char *m_held = nullptr;
    struct sigaction m_before = {};
    sem_t m_letGo;
    std::atomic<bool> m_bReached{false};
    std::atomic<bool> m_bLetGo{false};
};

HeldBody *HeldBody::s_body = nullptr;

// Threads of one check, ended however it returns: the held body is let go
// first, or a reader waiting on it would never end.
class Callers
{
public:
    explicit Callers(HeldBody *body) : m_body(body) {}
    ~Callers()
    {
        m_body->letGo();
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }
    void start(std::function<void()> call) { m_threads.emplace_back(std::move(call)); }

private:
    HeldBody *m_body;
    std::vector<std::thread> m_threads;
};

// A member's call that sends a meeting body.
using MeetingCall = std::function<CResult(CConfStore &, const QString &token, const QByteArray &body)>;

CResult addMeeting(CConfStore &store, const QString &token, const QByteArray &body)
{
    return store.addMeeting(token, body);
}

MeetingCall editMeeting(const char *id)
{
    return [id](CConfStore &store, const QString &token, const QByteArray &body) {
        return store.editMeeting(token, QString::fromLatin1(id), body);
    };
}

} // namespace

Q_DECLARE_METATYPE(MeetingCall)

// What a client sends to add or edit a meeting is read outside the store's
// lock: however large the bodies one member sends, another client's request
// waits only for the store itself. A body from one who may not send it is
// not read at all.
class TestMeetingBodies : public QObject
{
    Q_OBJECT

private slots:
    void othersAreNotHeldBehindBodies_data();
    void othersAreNotHeldBehindBodies();
    void refusedSendersCostNoParse_data();
    void refusedSendersCostNoParse();
};

void TestMeetingBodies::othersAreNotHeldBehindBodies_data()
{
    QTest::addColumn<MeetingCall>("call");
    QTest::newRow("add") << MeetingCall(addMeeting);
    QTest::newRow("edit") << editMeeting("1");
}

void TestMeetingBodies::othersAreNotHeldBehindBodies()
{
    QFETCH(MeetingCall, call);
    CConfStore store;
    QVERIFY(store.loadSeed(kSeed));
    const QString alice = store.issueToken(1);
    const QString bob = store.issueToken(2);
    HeldBody body(meetingBody(256 * 1024));
    QVERIFY(body.isValid());

    std::atomic<bool> sent{false};
    std::atomic<bool> answered{false};
    QString sentName;
    Callers callers(&body);
    callers.start([&] {
        const CResult result = call(store, alice, body.bytes());
        sentName = result.isError() ? result.errorInfo : result.value.toObject().value("name").toString();
        sent = true;
    });
    QTRY_VERIFY(body.isReached());
    // Halfway through the body: another client is answered meanwhile.
    callers.start([&] { answered = !store.meetings(bob).isError(); });
    QTRY_VERIFY(answered);
    QVERIFY(!sent);

    body.letGo();
    QTRY_VERIFY(sent);
    QCOMPARE(sentName, QStringLiteral("Planning"));
}

void TestMeetingBodies::refusedSendersCostNoParse_data()
{
    QTest::addColumn<int>("sender"); // the user whose token is sent, 0: a token that has expired
    QTest::addColumn<MeetingCall>("call");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("add, token expired") << 0 << MeetingCall(addMeeting) << codes::kInvalidToken;
    QTest::newRow("edit, token expired") << 0 << editMeeting("1") << codes::kInvalidToken;
    QTest::newRow("edit of another's meeting") << 2 << editMeeting("1") << codes::kNoPermission;
    QTest::newRow("edit of no meeting") << 1 << editMeeting("99") << codes::kMeetingMissing;
    QTest::newRow("edit of an ended meeting") << 1 << editMeeting("2") << codes::kMeetingEnded;
}

void TestMeetingBodies::refusedSendersCostNoParse()
{
    QFETCH(int, sender);
    QFETCH(MeetingCall, call);
    QFETCH(int, errorCode);
    CConfStore store;
    QVERIFY(store.loadSeed(kSeed));
    const QString token = store.issueToken(sender ? sender : 1);
    if (!sender) {
        store.expireToken(token);
    }
    const qint64 before = CJsonBody::valuesRead();
    const CResult result = call(store, token, meetingBody(64 * 1024));
    QCOMPARE(result.errorCode, errorCode);
    QCOMPARE(CJsonBody::valuesRead(), before);
}

QTEST_GUILESS_MAIN(TestMeetingBodies)
#include "tst_meetingbodies.moc"

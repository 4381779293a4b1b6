#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "bodies/cwholetext.h"
#include "serverclient.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CWholeText;

namespace {

const QByteArray kSeed = kdtest::CTestSeed()
                             .member(kdtest::kAlice, R"("vmr": "9100001")")
                             .member(kdtest::kBob)
                             .meetings(R"({"id": 1, "numericId": 70001, "name": "Open", "startInMinutes": -5,
                                            "status": "ONGOING", "applicantId": 1, "userIds": [1, 2]})");

const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");                 // one emoji: two UTF-16 units
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // two code points, one character
const QString kReplacement = QString(QChar(0xFFFD));

// What a strict reader takes: valid UTF-8 throughout, and no escape that
// stands for half a character.
bool isStrictJson(const QByteArray &body)
{
    return QString::fromUtf8(body).toUtf8() == body && nlohmann::json::accept(body.toStdString());
}

// The text as a JSON string, its characters as UTF-8.
QByteArray jsonString(const QString &text)
{
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
} // namespace

QByteArray joinBody(const QByteArray &nameJson)
{
    return R"({"displayName": )" + nameJson + R"(, "videoMode": true})";
}

} // namespace

// Names that outside parties give the server come back to everyone else in
// whole characters: one guest's name can never make the meeting's lists
// unreadable for the others.
class TestParticipantNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void namesComeBackWhole_data();
    void namesComeBackWhole();
    void repliesAreMended_data();
    void repliesAreMended();

private:
    CReply call(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());

    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    CServerClient m_client;
};

void TestParticipantNames::initTestCase()
{
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
}

void TestParticipantNames::init()
{
    QVERIFY(m_store.loadSeed(kSeed));
}

CReply TestParticipantNames::call(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    return m_client.call(m_server->baseUrl(), verb, path, body);
}

void TestParticipantNames::namesComeBackWhole_data()
{
    QTest::addColumn<QString>("number");
    // The name as the join's JSON text gives it.
    QTest::addColumn<QByteArray>("nameJson");
    QTest::addColumn<QString>("listed");

    const QString letterAndEmoji = QStringLiteral("a") + kGrin.repeated(70);
    QByteArray escapedEmoji = "\"a";
    for (int i = 0; i < 70; ++i) {
        escapedEmoji += "\\ud83d\\ude00";
    }
    escapedEmoji += '"';
    // 128 UTF-16 units would end in the middle of the 64th emoji.
    const QString cutAtEmoji = QStringLiteral("a") + kGrin.repeated(63);
    QTest::newRow("emoji past the limit") << "70001" << jsonString(letterAndEmoji) << cutAtEmoji;
    QTest::newRow("emoji past the limit, escaped") << "70001" << escapedEmoji << cutAtEmoji;
    QTest::newRow("emoji past the limit, personal room") << "9100001" << jsonString(letterAndEmoji) << cutAtEmoji;
    // Four units a flag: a cut after 128 would keep half of the 32nd.
    QTest::newRow("flags are not split into letters")
        << "70001" << jsonString(QStringLiteral("a") + kFlag.repeated(40)) << QStringLiteral("a") + kFlag.repeated(31);
    // One character of a letter and 200 marks: cut where a code point ends,
    // rather than left out whole.
    const QString marked = QStringLiteral("a") + QString(QChar(0x0301)).repeated(200);
    QTest::newRow("one character longer than the limit") << "70001" << jsonString(marked) << marked.left(128);
    // Half a character is a name still: read, and kept whole, rather than
    // the body refused as no JSON.
    QTest::newRow("lone high surrogate escape")
        << "70001" << QByteArray(R"("a\ud83d")") << QStringLiteral("a") + kReplacement;
    QTest::newRow("lone low surrogate escape")
        << "70001" << QByteArray(R"("\ude00b")") << kReplacement + QStringLiteral("b");
    QTest::newRow("lone surrogate escape, then a pair")
        << "70001" << QByteArray(R"("\ud83d\ud83d\ude00")") << kReplacement + kGrin;
    QTest::newRow("half a character as raw bytes")
        << "70001" << QByteArray("\"a\xed\xa0\xbd\"") << QStringLiteral("a") + kReplacement;
}

void TestParticipantNames::namesComeBackWhole()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, nameJson);
    QFETCH(QString, listed);
    const QString meeting = "/api/engine/v1/meetings/" + number;
    const CReply joined = call("POST", meeting + "/join", joinBody(nameJson));
    QVERIFY(isStrictJson(joined.body));
    QCOMPARE(joined.status, 200);
    const QString guest = QString::number(joined.json().value("participantId").toDouble(), 'f', 0);
    const QString organiser =
        call("POST", "/api/engine/v1/login", kdtest::kAlice.signInBody()).json().value("token").toString();

    // Another guest still gets in, and hears of the first by the name kept.
    const CReply second = call("POST", meeting + "/join", joinBody("\"Zoe\""));
    QCOMPARE(second.status, 200);
    const QString zoe = QString::number(second.json().value("participantId").toDouble(), 'f', 0);
    const std::vector<CReply> replies{
        second,
        call("GET", meeting + "/participants?participantId=" + guest),
        call("GET", meeting + "/participants?participantId=" + zoe),
        call("GET", meeting + "/participants?token=" + organiser),
        call("GET", "/api/rest/v2.0/meetings/" + number + "/simpleparticipants?token=" + organiser),
        call("GET", meeting + "/state?participantId=" + guest),
        call("GET", meeting),
    };
    for (const CReply &reply : replies) {
        QCOMPARE(reply.status, 200);
        QVERIFY2(isStrictJson(reply.body), reply.body.constData());
    }
    for (const CReply &list : {replies[0], replies[2], replies[3], replies[4]}) {
        const QJsonArray people =
            list.json().contains("participants") ? list.json().value("participants").toArray() : list.array();
        QStringList names;
        for (const QJsonValue &person : people) {
            names << person.toObject().value("name").toString();
        }
        QVERIFY2(names.contains(listed), qPrintable(names.join(QLatin1Char('|'))));
    }
}

void TestParticipantNames::repliesAreMended_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answered");
    QTest::newRow("whole characters stay")
        << QStringLiteral("a") + kGrin + kFlag << QStringLiteral("a") + kGrin + kFlag;
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + kGrin.left(1) << QStringLiteral("a") + kReplacement;
    QTest::newRow("lone low surrogate at the start")
        << kGrin.right(1) + QStringLiteral("b") << kReplacement + QStringLiteral("b");
    QTest::newRow("two highs in a row") << kGrin.left(1) + kGrin << kReplacement + kGrin;
    // The text of an escape, not an escape: its backslash is escaped itself.
    QTest::newRow("backslash u as text") << QStringLiteral("\\ud83d") << QStringLiteral("\\ud83d");
    QTest::newRow("backslash before a lone surrogate")
        << QStringLiteral("\\") + kGrin.left(1) << QStringLiteral("\\") + kReplacement;
}

// What a reply carries is whole, also where a stored text is not.
void TestParticipantNames::repliesAreMended()
{
    QFETCH(QString, text);
    QFETCH(QString, answered);
    const QByteArray json =
        CWholeText::mendJson(QJsonDocument(QJsonObject{{"name", text}}).toJson(QJsonDocument::Compact));
    QVERIFY2(isStrictJson(json), json.constData());
    QCOMPARE(QJsonDocument::fromJson(json).object().value("name").toString(), answered);
}

QTEST_GUILESS_MAIN(TestParticipantNames)
#include "tst_participantnames.moc"

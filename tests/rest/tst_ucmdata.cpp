/*
 * Checks how the user, contact, meeting and participant records read server JSON, how
 * CUCMApiManager builds contact and conference request bodies, and how it takes a meeting number
 * from a dial string. Each readsFields row names a record kind, a JSON text, a field and the
 * expected value. fieldOf builds a fresh record of that kind, runs its readJson and looks the
 * field up in a name-to-value map. Any kind other than user, contact or meeting falls through to
 * the participant record.
 */
#include <QJsonDocument>
#include <QtTest>

#include "models/cucmapimanager.h"
#include "models/ucmdata.h"

using kd_app::models::CUCMApiManager;

namespace {

// Server base handed to readJson; expected image addresses are this prefix plus the path, e.g.
// "/userFiles/avatar/1.jpg" becomes kServer + "/userFiles/avatar/1.jpg".
const QString kServer = QStringLiteral("https://meet.example:443");

QJsonObject object(const QByteArray &json)
{
    // JSON that is malformed or not an object yields an empty object, so readJson then sees no
    // keys at all.
    return QJsonDocument::fromJson(json).object();
}

// One field of a record read from a JSON object, by record kind and field name.
QVariant fieldOf(const QString &kind, const QByteArray &json, const QString &field)
{
    if (kind == "user") {
        ucmuserData user;
        // Seeding "stale" lets the "missing name is empty, not stale" row show that readJson
        // clears a field the JSON lacks instead of keeping the old value.
        user.name = "stale";
        user.readJson(object(json), kServer);
        // An unknown field name makes value() return an invalid QVariant, which fails the row's
        // comparison, so a mistyped field name in a row cannot pass.
        const QVariantMap fields{{"id", user.id},
                                 {"name", user.name},
                                 {"displayName", user.displayName},
                                 {"imageURL", user.imageURL},
                                 {"lastModifiedTime", user.lastModifiedTime},
                                 {"systemmanager", user.systemmanager},
                                 {"status", user.status}};
        return fields.value(field);
    }
    if (kind == "contact") {
        ucmcontactData contact;
        contact.readJson(object(json), kServer);
        const QVariantMap fields{
            {"id", contact.id}, {"userId", contact.userId}, {"imageURL", contact.imageURL}, {"status", contact.status}};
        return fields.value(field);
    }
    if (kind == "meeting") {
        ucmconferenceData meeting;
        meeting.readJson(object(json));
        // Copied into a QVariantList so it compares with the row's expected list, element by
        // element and in order.
        QVariantList userIds;
        for (int id : meeting.userIds) {
            userIds.append(id);
        }
        const QVariantMap fields{{"startTime", meeting.startTime},     {"userIds", userIds},
                                 {"applicantId", meeting.applicantId}, {"applicantName", meeting.applicantName},
                                 {"duration", meeting.duration},       {"name", meeting.name}};
        return fields.value(field);
    }
    // Fallback for every other kind, including the "participant" rows.
    ucmParticipantData participant;
    // The third argument is the tag placed after "v="; the row expects "t&k%1" percent-encoded as
    // "t%26k%251", with "%1" kept as literal text.
    participant.readJson(object(json), kServer, QStringLiteral("t&k%1"));
    const QVariantMap fields{{"userId", participant.userId},
                             {"avatarUrl", participant.avatarUrl},
                             {"videoMode", participant.videoMode},
                             {"userLastModifiedTime", participant.userLastModifiedTime}};
    return fields.value(field);
}

} // namespace

class TestUcmData : public QObject
{
    Q_OBJECT

private slots:
    void readsFields_data();
    void readsFields();
    void buildsBodies();
    void meetingNumberOfDialString_data();
    void meetingNumberOfDialString();
};

void TestUcmData::readsFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Integer ids count only when the JSON value is a whole number within int range; text "17",
    // 17.5 and 3000000000 each give 0.
    QTest::newRow("user id") << "user" << QByteArray(R"({"id": 17})") << "id" << QVariant(17);
    QTest::newRow("user id as text") << "user" << QByteArray(R"({"id": "17"})") << "id" << QVariant(0);
    QTest::newRow("user id with fraction") << "user" << QByteArray(R"({"id": 17.5})") << "id" << QVariant(0);
    QTest::newRow("user id beyond int") << "user" << QByteArray(R"({"id": 3000000000})") << "id" << QVariant(0);
    // The modification stamp is unsigned and is accepted both as text and as a number.
    QTest::newRow("stamp as text") << "user" << QByteArray(R"({"lastModifiedTime": "17"})") << "lastModifiedTime"
                                   << QVariant(17u);
    QTest::newRow("stamp as number") << "user" << QByteArray(R"({"lastModifiedTime": 1700000000})")
                                     << "lastModifiedTime" << QVariant(1700000000u);
    QTest::newRow("missing name is empty, not stale")
        << "user" << QByteArray(R"({"id": 1})") << "name" << QVariant(QString());
    QTest::newRow("non-ASCII name") << "user" << QByteArray(R"({"displayName": "陈丽 Bergström"})") << "displayName"
                                    << QVariant(QStringLiteral("陈丽 Bergström"));
    // A flag given as the text "true" is not a JSON boolean and reads as false.
    QTest::newRow("flag of wrong type") << "user" << QByteArray(R"({"systemmanager": "true"})") << "systemmanager"
                                        << QVariant(false);
    QTest::newRow("image address") << "user" << QByteArray(R"({"imageURL": "/userFiles/avatar/1.jpg"})") << "imageURL"
                                   << QVariant(kServer + "/userFiles/avatar/1.jpg");
    QTest::newRow("no image address") << "user" << QByteArray("{}") << "imageURL" << QVariant(QString());
    // The text is a path on the server: it cannot lead the pictures elsewhere.
    QTest::newRow("image address as a user name") << "user" << QByteArray(R"({"imageURL": "@elsewhere.example/1.jpg"})")
                                                  << "imageURL" << QVariant(kServer + "/@elsewhere.example/1.jpg");
    // An address naming another host, whether by "//" or by a scheme, is dropped to an empty
    // string rather than fetched.
    QTest::newRow("image address of another host")
        << "contact" << QByteArray(R"({"imageURL": "//elsewhere.example/1.jpg"})") << "imageURL" << QVariant(QString());
    QTest::newRow("image address with a scheme")
        << "user" << QByteArray(R"({"imageURL": "https://elsewhere.example/1.jpg"})") << "imageURL"
        << QVariant(QString());
    QTest::newRow("contact user") << "contact" << QByteArray(R"({"id": 9, "userId": 4})") << "userId" << QVariant(4);
    QTest::newRow("contact status is text")
        << "contact" << QByteArray(R"({"status": "ONLINE"})") << "status" << QVariant(QStringLiteral("ONLINE"));
    // Start times are cut toward zero (1000.9 gives 1000, -1000.9 gives -1000); values outside
    // qint64, including exactly 2^63, become 0 rather than wrapping.
    QTest::newRow("start time cut") << "meeting" << QByteArray(R"({"startTime": 1000.9})") << "startTime"
                                    << QVariant(qint64(1000));
    QTest::newRow("negative start time cut")
        << "meeting" << QByteArray(R"({"startTime": -1000.9})") << "startTime" << QVariant(qint64(-1000));
    QTest::newRow("start time beyond 32 bits")
        << "meeting" << QByteArray(R"({"startTime": 1796910466964})") << "startTime" << QVariant(qint64(1796910466964));
    QTest::newRow("start time far beyond 64 bits")
        << "meeting" << QByteArray(R"({"startTime": 1e300})") << "startTime" << QVariant(qint64(0));
    QTest::newRow("start time far below 64 bits")
        << "meeting" << QByteArray(R"({"startTime": -1e300})") << "startTime" << QVariant(qint64(0));
    QTest::newRow("start time just beyond 64 bits")
        << "meeting" << QByteArray(R"({"startTime": 9223372036854775808})") << "startTime" << QVariant(qint64(0));
    // Durations outside int range become 0, and so do negative stamps or stamps beyond 32 bits.
    QTest::newRow("meeting duration far beyond int")
        << "meeting" << QByteArray(R"({"duration": 1e300})") << "duration" << QVariant(0);
    QTest::newRow("negative stamp") << "user" << QByteArray(R"({"lastModifiedTime": -1})") << "lastModifiedTime"
                                    << QVariant(0u);
    QTest::newRow("stamp beyond 32 bits")
        << "user" << QByteArray(R"({"lastModifiedTime": 1e30})") << "lastModifiedTime" << QVariant(0u);
    QTest::newRow("participant time far beyond 64 bits")
        << "participant" << QByteArray(R"({"userLastModifiedTime": 1e300})") << "userLastModifiedTime"
        << QVariant(qint64(0));
    // Only object entries of "users" give ids, so 5 is skipped; a "users" value that is not an
    // array gives no ids.
    QTest::newRow("invitees skip non-objects") << "meeting" << QByteArray(R"({"users": [{"id": 3}, 5, {"id": 4}]})")
                                               << "userIds" << QVariant(QVariantList{3, 4});
    QTest::newRow("invitees not an array")
        << "meeting" << QByteArray(R"({"users": {"id": 3}})") << "userIds" << QVariant(QVariantList{});
    // Without an "applicant" object the applicant id stays 0.
    QTest::newRow("no applicant") << "meeting" << QByteArray(R"({"id": 1})") << "applicantId" << QVariant(0);
    QTest::newRow("applicant name") << "meeting" << QByteArray(R"({"applicant": {"id": 2, "name": "bob"}})")
                                    << "applicantName" << QVariant(QStringLiteral("bob"));
    QTest::newRow("participant avatar address") << "participant" << QByteArray(R"({"userId": 25})") << "avatarUrl"
                                                << QVariant(kServer + "/userFiles/avatar/25.jpg?v=t%26k%251");
    // The fraction is dropped, and the value above 32 bits is kept whole in a qint64.
    QTest::newRow("participant time") << "participant" << QByteArray(R"({"userLastModifiedTime": 1796910466964.7})")
                                      << "userLastModifiedTime" << QVariant(qint64(1796910466964));
}

void TestUcmData::readsFields()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QCOMPARE(fieldOf(kind, json, field), expected);
}

void TestUcmData::buildsBodies()
{
    // The new-contact body for user 42 carries id -1; checking isString confirms that the text
    // keys are present as empty strings, not null or missing.
    const QJsonObject contact = object(CUCMApiManager::buildPostContactJson(42));
    QCOMPARE(contact.value("id").toInt(), -1);
    QCOMPARE(contact.value("userId").toInt(), 42);
    for (const char *key : {"name", "email", "telephone", "cellphone"}) {
        QVERIFY2(contact.value(key).isString() && contact.value(key).toString().isEmpty(), key);
    }

    ucmconferenceRequest request;
    // Non-ASCII letters and embedded quotes check that the name survives JSON escaping unchanged.
    request.name = QStringLiteral("Überprüfung \"Q3\"");
    request.startTime = 1796910466964;
    request.duration = 3600000;
    request.userIds = {3, 1};
    request.id = 12;
    request.numericId = 80012;
    const QJsonObject post = object(CUCMApiManager::buildPostConferenceJson(request));
    QCOMPARE(post.value("name").toString(), request.name);
    QCOMPARE(qint64(post.value("startTime").toDouble()), request.startTime);
    // Invitee order is kept as given, {3, 1}, not sorted.
    QCOMPARE(post.value("userIds").toArray(), (QJsonArray{3, 1}));
    // Only the PUT body carries the conference's id, numericId and an empty remarks string; the
    // POST body leaves them out.
    QVERIFY(!post.contains("id"));
    QVERIFY(!post.contains("numericId"));
    const QJsonObject put = object(CUCMApiManager::buildPutConferenceJson(request));
    QCOMPARE(put.value("id").toInt(), 12);
    QCOMPARE(put.value("numericId").toInt(), 80012);
    QCOMPARE(put.value("remarks").toString(), QString());
    request.userIds.clear();
    // An empty invitee list is still written as an empty array rather than being omitted.
    QCOMPARE(object(CUCMApiManager::buildPostConferenceJson(request)).value("userIds").toArray(), QJsonArray());
}

void TestUcmData::meetingNumberOfDialString_data()
{
    // The number is the part before any "*" password or "@" server, with a leading space trimmed,
    // as in the "both" row.
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("number");
    QTest::newRow("plain") << "80001"
                           << "80001";
    QTest::newRow("password") << "80001*4711"
                              << "80001";
    QTest::newRow("server") << "80001@meet.example"
                            << "80001";
    QTest::newRow("both") << " 80001*4711@meet.example"
                          << "80001";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUcmData::meetingNumberOfDialString()
{
    QFETCH(QString, dial);
    QFETCH(QString, number);
    QCOMPARE(CUCMApiManager::meetingNumberOf(dial), number);
}

// Runs the tests under a console application with no GUI.
QTEST_GUILESS_MAIN(TestUcmData)
#include "tst_ucmdata.moc"

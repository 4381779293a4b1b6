/*
 * Drives the whiteboard routes of a CConfServer built over a seeded store, using a
 * QNetworkAccessManager. Whiteboard tokens come from the acsToken route and are sent as a bearer
 * header, a jwt query item or a jwt cookie. With them the tests post strokes, long-poll the board,
 * undo, clear, set backgrounds and upload pictures. Before every test, init reloads the store and
 * builds a new server, so boards start blank; tests then narrow limits on the server's
 * CWhiteboards as they need. The helpers send and upload block until the reply finishes or
 * kStateWaitMs passes, and return its status and body as a CReply. A few tests call CWhiteboards
 * or the store directly, to count JSON values read, tokens held or picture bytes kept.
 */
#include <QBuffer>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QtTest>

#include "statewait.h"
#include "pictures/cavatarimage.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "bodies/cjsonbody.h"
#include "pictures/cpicturestructure.h"
#include "whiteboard/cwhiteboards.h"
#include "hostilepictures.h"
#include "serverclient.h"
#include "testmembers.h"

using confserver::CAcsGrant;
using confserver::CAvatarImage;
using confserver::CBackgroundUpload;
using confserver::CBoardLimits;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using confserver::CPictureStructure;
using confserver::CWhiteboards;

namespace {

// Meeting id 1 is numericId 70001, with users 1 and 2; meeting id 2 is 70002, with users 1, 3 and
// 4. That is why setMeetingStatus(1, ...) and the terminate route for meeting 1 act on board
// 70001, and why user 3 gets no token for 70001.
const QByteArray kSeed = kdtest::CTestSeed()
                             .member(kdtest::kAlice)
                             .member(kdtest::kBob)
                             .member(kdtest::kCarol)
                             .users(R"({"id": 4, "name": "dave", "password": "Dave2026!", "displayName": "Dave"})")
                             .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Board", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 2, "numericId": 70002, "name": "Other board", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 3, 4], "participants": [{"userId": 3}, {"userId": 4}]})");

// Encodes a solid-colour picture in the named Qt image format. Larger sizes are passed where the
// dimensions in the picture's header are what a test is about.
QByteArray pictureBytes(const char *format, const QSize &size = QSize(64, 36))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(67, 129, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Serialises without whitespace; every stroke, leave and join body is built through it.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A stroke as the strokes route takes it: tool, integer width, RGBA colour and a flat array of
// alternating x and y, so {10, 10, 20, 20} is two points and {1, 1} is one.
QJsonObject stroke(const QString &tool, int width, const QJsonArray &points)
{
    return QJsonObject{{"tool", tool},
                       {"width", width},
                       {"color", QJsonObject{{"r", 255}, {"g", 64}, {"b", 255}, {"a", 1}}},
                       {"points", points}};
}

} // namespace

// The whiteboard routes under "/acs/": who may use a board, strokes passing
// between two participants, the background and its upload, the page's files.
class TestWhiteboardApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageFilesNeedNoToken_data();
    void pageFilesNeedNoToken();
    void tokens_data();
    void tokens();
    void waitingPageLearnsOfExpiry();
    void waitsAreCountedPerUserMeetingAndInAll();
    void boardsAreBoundedAndAnsweredInParts();
    void drawingShareIsPerAccount();
    void strokesShareALimitAcrossBoards_data();
    void strokesShareALimitAcrossBoards();
    void tokensPerDeviceAndSignIn();
    void boardGoesWithItsMeeting_data();
    void boardGoesWithItsMeeting();
    void strokesReachTheOtherParticipant();
    void undoTakesOnlyOwnStrokes();
    void boardsAreApartPerMeeting();
    void refusesBadStrokes_data();
    void refusesBadStrokes();
    void strokesAreReadNoFurtherThanTheyMayGo_data();
    void strokesAreReadNoFurtherThanTheyMayGo();
    void backgroundAndStart();
    void uploads_data();
    void uploads();
    void uploadKeepsTheFormAsSent();
    void picturesPerAccountAreLimited();
    void backgroundIsThePictureNotTheBytes_data();
    void backgroundIsThePictureNotTheBytes();
    void picturesShareALimit();
    void statusFault();
    void selfSignedPairIsNotTrusted_data();
    void selfSignedPairIsNotTrusted();

private:
    // How send passes the token: an Authorization header, a jwt query item, a jwt cookie, or not
    // at all, for routes that take a sign-in token in the URL.
    enum class Via { Bearer, Query, Cookie, None };
    CReply send(const QByteArray &verb, const QString &path, const QString &jwt, Via via = Via::Bearer,
                const QByteArray &body = QByteArray());
    // *signIn: the sign-in token it was issued for.
    QString acsToken(int userId, int meeting, const QString &device = QStringLiteral("42"), QString *signIn = nullptr);
    // Starts a wait for the board's next change, as a page does.
    QNetworkReply *startWait(const QString &jwt);
    // The picture the board's readers get, empty when there is none.
    QByteArray servedBackground(int meeting);
    // Posts the bytes as a one-part multipart form to /acs/upload, with the token as a jwt cookie;
    // an empty token sends no cookie at all.
    CReply upload(const QByteArray &bytes, const QString &cookieJwt, const QByteArray &name = "file");
    // Used before and after a request to tell whether it changed the board.
    qint64 revisionOf(const QString &jwt);

    // Outlives every server. init reloads it in place and builds a new server over it, and tests
    // change token and meeting state through it directly.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    // Shared by all tests; its idle connections must be dropped before a server is replaced or
    // stopped.
    QNetworkAccessManager m_manager;
};

// Fails the whole run early if the seed does not load; init loads it again before each test.
void TestWhiteboardApi::initTestCase()
{
    QVERIFY(m_store.loadSeed(kSeed));
}

// Every test starts with blank boards.
void TestWhiteboardApi::init()
{
    // Reloaded before each test, so a meeting a previous test ended or a token it expired does not
    // carry over.
    QVERIFY(m_store.loadSeed(kSeed));
    // Idle connections to the old server would hold its stop up.
    m_manager.clearConnectionCache();
    // The old server is destroyed before the new one is made, so the two never exist at once.
    m_server.reset();
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
    // Each test counts its own pictures.
    m_store.setPictureUploadLimit(CConfStore::kPicturesPerUser, std::chrono::milliseconds(0));
    m_store.setPictureUploadLimit(CConfStore::kPicturesPerUser, std::chrono::minutes(1));
}

// Builds the URL from the server's base and the path, attaches the token as asked and blocks on
// the reply. A reply still unfinished after kStateWaitMs gives status 0 and whatever body had
// arrived.
CReply TestWhiteboardApi::send(const QByteArray &verb, const QString &path, const QString &jwt, Via via,
                               const QByteArray &body)
{
    QUrl url(m_server->baseUrl() + path);
    if (via == Via::Query) {
        QUrlQuery query(url);
        query.addQueryItem("jwt", QString::fromLatin1(QUrl::toPercentEncoding(jwt)));
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    // A JSON content type goes on every request, GETs and empty-bodied POSTs included.
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (via == Via::Bearer) {
        request.setRawHeader("Authorization", "Bearer " + jwt.toLatin1());
    } else if (via == Via::Cookie) {
        // Another cookie comes first, so the server has to pick jwt out of a list rather than read
        // the whole header.
        request.setRawHeader("Cookie", "theme=dark; jwt=" + jwt.toLatin1());
    }
    // A GET carries no body: the server would not read it.
    QNetworkReply *reply = verb == "GET" ? m_manager.get(request) : m_manager.sendCustomRequest(request, verb, body);
    // The spy is connected before isFinished is checked. A reply that finishes in between is still
    // caught, and one already finished is not waited on for kStateWaitMs.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(kdtest::kStateWaitMs);
    }
    // deleteLater leaves the reply readable for the return below; it is freed when the event loop
    // next runs.
    reply->deleteLater();
    return CReply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// Reads the board for its revision and epoch, then starts a poll that waits up to 20 s for a
// change past that revision. The caller owns the reply and must abort and delete it.
QNetworkReply *TestWhiteboardApi::startWait(const QString &jwt)
{
    const QJsonObject board = send("GET", "/acs/board", jwt).json();
    QNetworkRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/acs/board?since=%1&epoch=%2&wait=20000")
                                                           .arg(qint64(board.value("revision").toDouble()))
                                                           .arg(board.value("epoch").toString())));
    request.setRawHeader("Authorization", "Bearer " + jwt.toLatin1());
    return m_manager.get(request);
}

// Every call issues a new sign-in for the user and trades it for a whiteboard token bound to the
// meeting number and device. A new sign-in on the same device replaces the user's earlier token
// there, so callers pass another device to keep one alive. A refused request gives an empty
// string.
QString TestWhiteboardApi::acsToken(int userId, int meeting, const QString &device, QString *signIn)
{
    const QString token = m_store.issueToken(userId);
    if (signIn) {
        *signIn = token;
    }
    const CReply reply = send("GET",
                              QStringLiteral("/api/rest/v2.0/acsToken?token=%1&confNumericId=%2&deviceId=%3")
                                  .arg(token)
                                  .arg(meeting)
                                  .arg(device),
                              QString(), Via::None);
    return reply.json().value("acsJsonWebToken").toString();
}

CReply TestWhiteboardApi::upload(const QByteArray &bytes, const QString &cookieJwt, const QByteArray &name)
{
    // The form as the client builds it: a fixed type and file name, whatever the picture is.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The type keeps its trailing semicolon and says JPEG whatever the bytes are;
    // uploadKeepsTheFormAsSent checks that the server records these headers unchanged.
    part.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("image/jpg;"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant("form-data; name=\"" + name + "\"; filename=\"background.jpg\""));
    part.setBody(bytes);
    form->append(part);
    QNetworkRequest request(QUrl(m_server->baseUrl() + "/acs/upload"));
    if (!cookieJwt.isEmpty()) {
        // Set as a cookie list, so the manager writes the Cookie header itself.
        request.setHeader(QNetworkRequest::CookieHeader,
                          QVariant::fromValue(QList<QNetworkCookie>{QNetworkCookie("jwt", cookieJwt.toUtf8())}));
    }
    QNetworkReply *reply = m_manager.post(request, form);
    // The form must live until the post has gone out; as the reply's child it is freed with the
    // reply.
    form->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(kdtest::kStateWaitMs);
    }
    reply->deleteLater();
    return CReply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// Reads with user 1's token on device 99, so the default device-42 token a test holds is not
// replaced. Any status but 200 counts as no picture.
QByteArray TestWhiteboardApi::servedBackground(int meeting)
{
    const CReply served = send("GET", "/acs/background", acsToken(1, meeting, "99"));
    return served.status == 200 ? served.body : QByteArray();
}

qint64 TestWhiteboardApi::revisionOf(const QString &jwt)
{
    return qint64(send("GET", "/acs/board", jwt).json().value("revision").toDouble());
}

// Each row gives a path, the expected status, the content type and a fragment the body must
// contain; the 404 row checks only the status.
void TestWhiteboardApi::pageFilesNeedNoToken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("page") << "/acs/index.html" << 200 << QByteArray("text/html; charset=utf-8")
                          << QByteArray("<canvas id=\"board\">");
    QTest::newRow("script") << "/acs/board.js" << 200 << QByteArray("application/javascript; charset=utf-8")
                            << QByteArray("window.undoLastOperation");
    QTest::newRow("sheet") << "/acs/board.css" << 200 << QByteArray("text/css; charset=utf-8") << QByteArray("#board");
    QTest::newRow("web channel") << "/acs/qwebchannel.js" << 200 << QByteArray("application/javascript; charset=utf-8")
                                 << QByteArray("QWebChannel = function");
    QTest::newRow("unknown file") << "/acs/other.html" << 404 << QByteArray() << QByteArray();
}

void TestWhiteboardApi::pageFilesNeedNoToken()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, contains);
    // Asked without any token: the page's own files are served to anyone.
    QNetworkReply *reply = m_manager.get(QNetworkRequest(QUrl(m_server->baseUrl() + path)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Unlike send, a reply that never finishes fails the test here.
    QVERIFY(finished.wait(kdtest::kStateWaitMs));
    reply->deleteLater();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    if (status == 200) {
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), type);
        // Every served page file must carry no-store.
        QCOMPARE(reply->rawHeader("Cache-Control"), QByteArray("no-store"));
        QVERIFY(reply->readAll().contains(contains));
    }
}

// kind picks how the token is got or spoiled before use; via, stored as an int, says how it is
// sent. Every 401 must also carry error code 1010.
void TestWhiteboardApi::tokens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("via");
    QTest::addColumn<int>("status");
    QTest::newRow("issued, bearer") << "issued" << int(Via::Bearer) << 200;
    QTest::newRow("issued, query") << "issued" << int(Via::Query) << 200;
    QTest::newRow("issued, cookie") << "issued" << int(Via::Cookie) << 200;
    // A valid token that is simply not sent.
    QTest::newRow("none") << "issued" << int(Via::None) << 401;
    QTest::newRow("unknown") << "unknown" << int(Via::Bearer) << 401;
    QTest::newRow("altered signature") << "altered" << int(Via::Bearer) << 401;
    QTest::newRow("a sign-in token") << "login" << int(Via::Bearer) << 401;
    QTest::newRow("expired") << "expired" << int(Via::Bearer) << 401;
    QTest::newRow("meeting ended") << "ended" << int(Via::Bearer) << 401;
    QTest::newRow("meeting terminated") << "terminated" << int(Via::Query) << 401;
    QTest::newRow("holder left the meeting") << "left" << int(Via::Bearer) << 401;
    QTest::newRow("holder signed out") << "signed out" << int(Via::Bearer) << 401;
    // User 2 joins and stays: joining the meeting keeps the token valid.
    QTest::newRow("holder joined and stays") << "joined" << int(Via::Bearer) << 200;
}

void TestWhiteboardApi::tokens()
{
    QFETCH(QString, kind);
    QFETCH(int, via);
    QFETCH(int, status);
    // The invited member: who stops being one on leaving.
    QString signIn;
    QString jwt = acsToken(kind == "left" || kind == "signed out" || kind == "joined" ? 2 : 1, 70001,
                           QStringLiteral("42"), &signIn);
    // Three dot-separated parts, the shape of a JSON web token.
    QCOMPARE(jwt.count('.'), 2);
    if (kind == "left" || kind == "joined") {
        // Joins with the sign-in the whiteboard token was issued for; the participantId in the
        // answer is what the leave route takes.
        const CReply joined =
            send("POST", "/api/engine/v1/meetings/70001/join?token=" + signIn, QString(), Via::None, "{}");
        QCOMPARE(joined.status, 200);
        if (kind == "left") {
            const QJsonObject leave{{"participantId", joined.json().value("participantId")}};
            QCOMPARE(send("POST", "/api/engine/v1/meetings/70001/leave", QString(), Via::None, json(leave)).status,
                     200);
        }
    } else if (kind == "signed out") {
        // Ends only the sign-in; the whiteboard token issued for it must stop working as well.
        m_store.expireToken(signIn);
    } else if (kind == "unknown") {
        jwt = "eyJhbGciOiJIUzI1NiJ9.e30.c2lnbmF0dXJl";
    } else if (kind == "altered") {
        // Dropping the last character spoils the signature but keeps the three-part shape.
        jwt.chop(1);
    } else if (kind == "login") {
        // A sign-in token of the same user, sent where a whiteboard token belongs.
        jwt = m_store.issueToken(1);
    } else if (kind == "expired") {
        m_store.expireAcsToken(jwt);
    } else if (kind == "ended") {
        QVERIFY(m_store.setMeetingStatus(1, "ENDED"));
    } else if (kind == "terminated") {
        // The terminate route answers 204; the meeting is meeting id 1, board 70001.
        QCOMPARE(send("PUT", "/api/rest/v2.0/meetings/1/control/terminate?token=" + m_store.issueToken(1), QString(),
                      Via::None)
                     .status,
                 204);
    }
    const Via how = Via(via);
    // The same token, sent the same way, is checked on both a read and a write.
    for (const QString &path : {QStringLiteral("/acs/board"), QStringLiteral("/acs/strokes")}) {
        const QByteArray verb = path.endsWith("board") ? "GET" : "POST";
        // The POST carries a valid two-point stroke, so a refusal can come only from the token.
        const QByteArray body = verb == "POST" ? json(stroke("pencil", 1, {10, 10, 20, 20})) : QByteArray();
        const CReply reply = send(verb, path, jwt, how, body);
        QVERIFY2(reply.status == status, qPrintable(path + ": " + QString::number(reply.status)));
        if (status == 401) {
            QCOMPARE(reply.errorCode(), 1010);
        }
    }
    // The sign-in token is untouched by the whiteboard token's expiry.
    if (kind == "expired") {
        // Device 43, so this new token does not take the place of the expired one on device 42.
        QCOMPARE(send("GET", "/acs/board", acsToken(1, 70001, "43")).status, 200);
    }
}

// A poll already waiting when its token expires is answered 401 within 2 s, not at the end of its
// 10 s wait.
void TestWhiteboardApi::waitingPageLearnsOfExpiry()
{
    const QString jwt = acsToken(1, 70001);
    const QJsonObject board = send("GET", "/acs/board", jwt).json();
    // The timer fires 200 ms into the poll, because send's wait runs the event loop while the
    // request is outstanding.
    QTimer::singleShot(200, [this, jwt] { m_store.expireAcsToken(jwt); });
    QElapsedTimer clock;
    clock.start();
    const CReply waited = send("GET",
                               QStringLiteral("/acs/board?since=%1&epoch=%2&wait=10000")
                                   .arg(qint64(board.value("revision").toDouble()))
                                   .arg(board.value("epoch").toString()),
                               jwt);
    QCOMPARE(waited.status, 401);
    QCOMPARE(waited.errorCode(), 1010);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// Each waiting page holds a worker: a user has a few waits whatever tokens
// and devices it names, a meeting a share of them, the server a bounded
// number, and ordinary requests still pass.
void TestWhiteboardApi::waitsAreCountedPerUserMeetingAndInAll()
{
    CBoardLimits limits;
    limits.waitsPerUser = 2;
    limits.waitsPerMeeting = 3;
    limits.waits = 4;
    m_server->whiteboards().setLimits(limits);
    const auto status = [](QNetworkReply *reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // Alice's pages on three devices, two polls each: her newest two wait,
    // each older one is answered at once, not after its 20 s, and told why.
    std::vector<QNetworkReply *> alice;
    // A new sign-in and token for each device, all of them user 1's.
    for (const char *device : {"1", "2", "3"}) {
        const QString jwt = acsToken(1, 70001, QString::fromLatin1(device));
        for (int i = 0; i < 2; ++i) {
            alice.push_back(startWait(jwt));
            // The first two polls are within the per-user limit of 2 and are counted as waiting.
            if (alice.size() <= 2) {
                QTRY_COMPARE_WITH_TIMEOUT(m_server->whiteboards().waiting(), int(alice.size()), kdtest::kStateWaitMs);
                continue;
            }
            // Each new poll past two ends the one two places before it. When the third starts, the
            // first ends; when the fourth starts, the second ends; so the user keeps only the
            // newest two waiting.
            QNetworkReply *ended = alice.at(alice.size() - 3);
            QTRY_VERIFY_WITH_TIMEOUT(ended->isFinished(), kdtest::kStateWaitMs);
            QCOMPARE(status(ended), 200);
            QVERIFY(QJsonDocument::fromJson(ended->readAll()).object().value("superseded").toBool());
        }
    }
    // Six polls started; only the last two still wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->whiteboards().waiting(), 2, kdtest::kStateWaitMs);
    QVERIFY(!alice.back()->isFinished());

    std::vector<QNetworkReply *> others;
    const QString bob = acsToken(2, 70001, "2");
    others.push_back(startWait(bob));
    // User 2's first poll brings meeting 70001 to 3 waits, its whole share.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->whiteboards().waiting(), 3, kdtest::kStateWaitMs);
    // The meeting has its share: Bob's second page is told to ask again later.
    others.push_back(startWait(bob));
    QTRY_VERIFY_WITH_TIMEOUT(others.back()->isFinished(), kdtest::kStateWaitMs);
    // Answered 429 rather than superseded: user 2 has room of his own, but the meeting has none.
    QCOMPARE(status(others.back()), 429);
    // Another meeting still has room, until the server has none.
    others.push_back(startWait(acsToken(3, 70002, "3")));
    // Meeting 70002's first wait makes 4, the server's total.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->whiteboards().waiting(), 4, kdtest::kStateWaitMs);
    others.push_back(startWait(acsToken(4, 70002, "4")));
    QTRY_VERIFY_WITH_TIMEOUT(others.back()->isFinished(), kdtest::kStateWaitMs);
    // Refused by the server-wide limit, though 70002 holds only one wait.
    QCOMPARE(status(others.back()), 429);
    QCOMPARE(m_server->whiteboards().waiting(), 4);
    // A stroke still goes through while all four waits are held.
    QCOMPARE(send("POST", "/acs/strokes", bob, Via::Bearer, json(stroke("pencil", 1, {1, 1}))).status, 200);
    // Outstanding polls are aborted and freed, so none is left open against a server that init is
    // about to replace.
    for (QNetworkReply *reply : alice) {
        reply->abort();
        reply->deleteLater();
    }
    for (QNetworkReply *reply : others) {
        reply->abort();
        reply->deleteLater();
    }
}

// A board holds a bounded number of strokes and points, each participant
// a share of them, and a large board is answered in parts.
void TestWhiteboardApi::boardsAreBoundedAndAnsweredInParts()
{
    CBoardLimits limits;
    limits.strokesPerBoard = 4;
    limits.strokesPerParticipant = 3;
    // The table below, traced: user 1 draws 2 points, then 4; a third two-point stroke would make
    // 6 of 5. One more point makes 5 points in 3 strokes, and a fourth stroke is refused. User 2's
    // stroke is the board's fourth; his next would be its fifth.
    limits.pointsPerParticipant = 5;
    limits.pointsPerAnswer = 2;
    m_server->whiteboards().setLimits(limits);
    const QString alice = acsToken(1, 70001, "1");
    const QString bob = acsToken(2, 70001, "2");
    const QByteArray twoPoints = json(stroke("pencil", 1, {10, 10, 20, 20}));
    const QByteArray onePoint = json(stroke("pencil", 1, {30, 30}));
    const struct
    {
        const QString &who;
        const QByteArray &body;
        int status;
    } draws[] = {
        {alice, twoPoints, 200}, {alice, twoPoints, 200}, {alice, twoPoints, 429}, // 6 points of 5
        {alice, onePoint, 200},  {alice, onePoint, 429},                           // a fourth stroke of 3
        {bob, twoPoints, 200},   {bob, onePoint, 413},                             // a fifth of the board's 4
    };
    for (const auto &draw : draws) {
        const CReply reply = send("POST", "/acs/strokes", draw.who, Via::Bearer, draw.body);
        QCOMPARE(reply.status, draw.status);
    }
    // Undone strokes make room again.
    QCOMPARE(send("POST", "/acs/undo", bob, Via::Bearer).status, 200);
    // Undoing user 2's stroke leaves 3 on the board, so his one-point stroke fits as the fourth.
    QCOMPARE(send("POST", "/acs/strokes", bob, Via::Bearer, onePoint).status, 200);

    QJsonArray strokes;
    // A read without after lists every id, but sends only strokes up to pointsPerAnswer points,
    // and sets more when strokes remain.
    QJsonObject part = send("GET", "/acs/board", alice).json();
    const QJsonArray ids = part.value("ids").toArray();
    QCOMPARE(ids.size(), 4);
    int parts = 1;
    strokes = part.value("strokes").toArray();
    // Each later request asks for strokes after the last id received. parts < 10 ends the loop
    // should more never clear.
    while (part.value("more").toBool() && parts < 10) {
        const qint64 last = qint64(strokes.last().toObject().value("id").toDouble());
        part = send("GET", QStringLiteral("/acs/board?after=%1").arg(last), alice).json();
        for (const QJsonValue &value : part.value("strokes").toArray()) {
            strokes.append(value);
        }
        ++parts;
    }
    QCOMPARE(parts, 3); // 2 points an answer at most: 2, 2, then 1 + 1
    QCOMPARE(strokes.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        // The parts joined in order equal the id list, so no stroke is skipped or sent twice
        // across answers.
        QCOMPARE(strokes.at(i).toObject().value("id"), ids.at(i));
    }
}

// Device ids are whatever a client sends: naming more of them earns a
// member no more of the board than its account's share.
void TestWhiteboardApi::drawingShareIsPerAccount()
{
    CBoardLimits limits;
    limits.pointsPerBoard = 8;
    limits.pointsPerParticipant = 5;
    // Each device's token comes from a new sign-in of user 1. Two strokes of two points use 4 of
    // his 5 points, and a third would make 6, whatever device sends it.
    m_server->whiteboards().setLimits(limits);
    const QByteArray twoPoints = json(stroke("pencil", 1, {10, 10, 20, 20}));
    const QString devices[] = {"1", "2", "3", "4"};
    std::vector<int> statuses;
    for (const QString &device : devices) {
        statuses.push_back(send("POST", "/acs/strokes", acsToken(1, 70001, device), Via::Bearer, twoPoints).status);
    }
    QCOMPARE(statuses, (std::vector<int>{200, 200, 429, 429}));
    // Another member still finds room on the board.
    QCOMPARE(send("POST", "/acs/strokes", acsToken(2, 70001, "5"), Via::Bearer, twoPoints).status, 200);
}

// A client asks for its whiteboard token again and again (each call, each
// page): the same one comes back, one sign-in holds a bounded number, and
// they go with their sign-in, so the store neither grows nor slows down.
void TestWhiteboardApi::strokesShareALimitAcrossBoards_data()
{
    // One row limits strokes (2 per account, 4 in all), the other points (5 per account, 8 in
    // all). The traced steps below hit each limit at the same call in either row.
    QTest::addColumn<int>("strokesPerAccount");
    QTest::addColumn<int>("pointsPerAccount");
    QTest::addColumn<int>("strokes");
    QTest::addColumn<int>("points");
    // Strokes of two points: two of an account's, four in all.
    QTest::newRow("strokes") << 2 << 1000 << 4 << 1000;
    QTest::newRow("points") << 1000 << 5 << 1000 << 8;
}

// Each meeting's board has room for an account's share: the boards of many
// meetings together hold a bounded amount, of an account and in all, and
// make room again as strokes go.
void TestWhiteboardApi::strokesShareALimitAcrossBoards()
{
    QFETCH(int, strokesPerAccount);
    QFETCH(int, pointsPerAccount);
    QFETCH(int, strokes);
    QFETCH(int, points);
    CBoardLimits limits;
    limits.strokesPerAccount = strokesPerAccount;
    limits.pointsPerAccount = pointsPerAccount;
    limits.strokes = strokes;
    limits.points = points;
    m_server->whiteboards().setLimits(limits);
    const QByteArray twoPoints = json(stroke("pencil", 1, {10, 10, 20, 20}));
    const QString aliceHere = acsToken(1, 70001);
    const QString aliceThere = acsToken(1, 70002);
    const QString bob = acsToken(2, 70001);
    const QString carol = acsToken(3, 70002);
    const QString dave = acsToken(4, 70002);
    const auto draw = [&](const QString &jwt) {
        return send("POST", "/acs/strokes", jwt, Via::Bearer, twoPoints).errorCode();
    };
    // User 1 draws on both boards: 2 strokes and 4 points. A third stroke, on either board,
    // exceeds both 2 strokes and 5 points, and is refused with 1023.
    QCOMPARE(draw(aliceHere), 0);
    QCOMPARE(draw(aliceThere), 0);
    QCOMPARE(draw(aliceThere), 1023);
    QCOMPARE(draw(bob), 0);
    QCOMPARE(draw(carol), 0);
    // Four strokes and 8 points are now held across both boards; user 4's would be the fifth and
    // reach 10 points, refused 413 with 1022.
    const CReply full = send("POST", "/acs/strokes", dave, Via::Bearer, twoPoints);
    QCOMPARE(full.status, 413);
    QCOMPARE(full.errorCode(), 1022);

    QCOMPARE(send("POST", "/acs/undo", carol).status, 200);
    // Undoing user 3's stroke frees one stroke and two points of the total, so user 4's stroke
    // fits.
    QCOMPARE(draw(dave), 0);
    // The first meeting ends: its board, with a stroke of Alice's, goes.
    QVERIFY(m_store.setMeetingStatus(1, "ENDED"));
    // With board 70001 gone, user 1 holds one stroke on 70002: one more fits, a third does not.
    QCOMPARE(draw(aliceThere), 0);
    QCOMPARE(draw(aliceThere), 1023);
    // User 3 clears the board, and user 1's strokes go with it, giving his account its share back.
    QCOMPARE(send("POST", "/acs/clear", carol).status, 200);
    QCOMPARE(draw(aliceThere), 0);
}

void TestWhiteboardApi::tokensPerDeviceAndSignIn()
{
    // Asks the store directly, so one sign-in can ask again; the acsToken helper starts a new
    // sign-in every time.
    const auto tokenOf = [this](const QString &signIn, const QString &device) {
        return m_store.acsToken(signIn, "70001", device).value.toObject().value("acsJsonWebToken").toString();
    };
    const QString signIn = m_store.issueToken(1);
    const QString first = tokenOf(signIn, "1");
    QVERIFY(!first.isEmpty());
    // Issued in another second, a token would read otherwise.
    m_store.advanceClock(std::chrono::seconds(2));
    QCOMPARE(tokenOf(signIn, "1"), first);
    // Asking again with the same sign-in and device gives the same token and holds only one.
    QCOMPARE(m_store.acsTokenCount(), 1);

    // A new sign-in of the same user on the device: a token in the old one's place.
    const QString again = m_store.issueToken(1);
    const QString replacement = tokenOf(again, "1");
    QVERIFY(replacement != first);
    QCOMPARE(send("GET", "/acs/board", first).status, 401);
    QCOMPARE(send("GET", "/acs/board", replacement).status, 200);
    QCOMPARE(m_store.acsTokenCount(), 1);

    // Devices without end: the sign-in keeps its newest few.
    QStringList tokens;
    // Fifty more devices than a sign-in keeps. The newest kAcsTokensPerSignIn stay; the device-1
    // replacement and the first of this loop are among those dropped.
    for (int device = 0; device < CConfStore::kAcsTokensPerSignIn + 50; ++device) {
        tokens << tokenOf(again, QString::number(100 + device));
    }
    QCOMPARE(m_store.acsTokenCount(), CConfStore::kAcsTokensPerSignIn);
    QCOMPARE(send("GET", "/acs/board", replacement).status, 401);
    QCOMPARE(send("GET", "/acs/board", tokens.first()).status, 401);
    QCOMPARE(send("GET", "/acs/board", tokens.last()).status, 200);

    // Past their renewal sign-ins go, and their whiteboard tokens with them.
    m_store.setTokenLifetime(std::chrono::hours(1), std::chrono::hours(1));
    m_store.advanceClock(std::chrono::hours(3));
    QCOMPARE(m_store.tokenCount(), 0);
    QCOMPARE(m_store.acsTokenCount(), 0);
}

void TestWhiteboardApi::boardGoesWithItsMeeting_data()
{
    QTest::addColumn<bool>("terminated");
    QTest::newRow("terminated by its organiser") << true;
    QTest::newRow("ended by the conference side") << false;
}

// A board and its picture live as long as their meeting runs: what one
// meeting drew is no longer held when it has ended.
void TestWhiteboardApi::boardGoesWithItsMeeting()
{
    QFETCH(bool, terminated);
    const QString jwt = acsToken(1, 70001);
    QCOMPARE(send("POST", "/acs/strokes", jwt, Via::Bearer, json(stroke("pencil", 1, {1, 1}))).status, 200);
    QCOMPARE(upload(pictureBytes("PNG"), jwt).status, 200);
    // Meeting 70002 gets a board of its own, which must outlive the end of 70001.
    QCOMPARE(send("POST", "/acs/strokes", acsToken(1, 70002), Via::Bearer, json(stroke("pencil", 1, {1, 1}))).status,
             200);
    QCOMPARE(m_server->whiteboards().boardCount(), 2);
    if (terminated) {
        QCOMPARE(send("PUT", "/api/rest/v2.0/meetings/1/control/terminate?token=" + m_store.issueToken(1), QString(),
                      Via::None)
                     .status,
                 204);
    } else {
        QVERIFY(m_store.setMeetingStatus(1, "ENDED"));
    }
    QCOMPARE(m_server->whiteboards().boardCount(), 1);
    // The ended board held the only picture, so no picture bytes remain.
    QCOMPARE(m_server->whiteboards().pictureBytes(), 0);
    // Started again, the meeting has a blank board.
    QVERIFY(m_store.setMeetingStatus(1, "ONGOING"));
    // The new token reads an empty id list: the strokes were not kept while the meeting was ended.
    QCOMPARE(send("GET", "/acs/board", acsToken(1, 70001, "2")).json().value("ids").toArray(), QJsonArray());
    QVERIFY(servedBackground(70001).isEmpty());
    QCOMPARE(send("GET", "/acs/board", acsToken(1, 70002, "2")).json().value("ids").toArray().size(), 1);
}

void TestWhiteboardApi::strokesReachTheOtherParticipant()
{
    const QString sender = acsToken(1, 70001);
    const QString receiver = acsToken(2, 70001);
    QCOMPARE(send("POST", "/acs/strokes", sender, Via::Bearer, json(stroke("pencil", 1, {1, 1}))).status, 200);
    const CReply first = send("GET", "/acs/board", receiver);
    QCOMPARE(first.status, 200);
    // A read without since returns the whole board, marked full, with the fixed board size.
    QVERIFY(first.json().value("full").toBool());
    QCOMPARE(first.json().value("strokes").toArray().size(), 1);
    QCOMPARE(first.json().value("width").toInt(), CWhiteboards::kWidth);
    QCOMPARE(first.json().value("height").toInt(), CWhiteboards::kHeight);
    const qint64 revision = qint64(first.json().value("revision").toDouble());
    const QString epoch = first.json().value("epoch").toString();

    // The receiver waits; the sender's stroke wakes it at once.
    const QJsonObject drawn = stroke("nitePen", 3, {100.5, 200, 300, 400.25, 1919, 1079});
    QElapsedTimer clock;
    // Posts 100 ms into the receiver's wait. The clock starts at the post, so elapsed measures how
    // quickly the wait is woken.
    QTimer::singleShot(100, [&] {
        clock.start();
        const CReply posted = send("POST", "/acs/strokes", sender, Via::Bearer, json(drawn));
        QCOMPARE(posted.status, 200);
    });
    const CReply changed =
        send("GET", QStringLiteral("/acs/board?since=%1&epoch=%2&wait=10000").arg(revision).arg(epoch), receiver);
    QCOMPARE(changed.status, 200);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    const QJsonObject board = changed.json();
    // An answer to a wait is not full: it carries only strokes past since, while ids still lists
    // every stroke.
    QVERIFY(!board.value("full").toBool());
    QCOMPARE(board.value("ids").toArray().size(), 2);
    const QJsonArray strokes = board.value("strokes").toArray();
    QCOMPARE(strokes.size(), 1);
    QJsonObject received = strokes[0].toObject();
    // The received stroke has an id added. With that taken off, it equals what was posted,
    // fractional coordinates included.
    QCOMPARE(received.take("id").toDouble(), board.value("ids").toArray()[1].toDouble());
    QCOMPARE(received, drawn);

    // Nothing new: a wait ends empty-handed after its time.
    const qint64 now = qint64(board.value("revision").toDouble());
    clock.restart();
    const CReply quiet =
        send("GET", QStringLiteral("/acs/board?since=%1&epoch=%2&wait=300").arg(now).arg(epoch), receiver);
    // At least 250 ms of the 300 ms passed: an unchanged board holds the poll instead of answering
    // at once.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(quiet.json().value("strokes").toArray().size(), 0);
    QCOMPARE(quiet.json().value("ids").toArray().size(), 2);
}

void TestWhiteboardApi::undoTakesOnlyOwnStrokes()
{
    const QString alice = acsToken(1, 70001);
    const QString bob = acsToken(2, 70001);
    // Returns the id the strokes route gives the new stroke.
    const auto draw = [this](const QString &jwt, const QString &tool) {
        return send("POST", "/acs/strokes", jwt, Via::Bearer, json(stroke(tool, 2, {5, 5, 50, 50})))
            .json()
            .value("id")
            .toDouble();
    };
    const double aliceFirst = draw(alice, "pencil");
    const double bobs = draw(bob, "pencil");
    const double aliceEraser = draw(alice, "eraser");
    // Ids rise with each stroke on a board, whoever draws it.
    QVERIFY(aliceFirst > 0 && bobs > aliceFirst && aliceEraser > bobs);

    // Alice's newest first (her eraser stroke), then her pen, then nothing of hers.
    QCOMPARE(send("POST", "/acs/undo", alice).json().value("undone").toDouble(), aliceEraser);
    QCOMPARE(send("POST", "/acs/undo", alice).json().value("undone").toDouble(), aliceFirst);
    const CReply none = send("POST", "/acs/undo", alice);
    QCOMPARE(none.status, 200);
    // With nothing of hers left, undo still answers 200, with undone null.
    QVERIFY(none.json().value("undone").isNull());
    QCOMPARE(send("GET", "/acs/board", bob).json().value("ids").toArray(), QJsonArray{bobs});

    // The same user on another device is another participant.
    QVERIFY(send("POST", "/acs/undo", acsToken(2, 70001, "7")).json().value("undone").isNull());

    // Clear removes every participant's strokes, not only the caller's; afterwards user 2 has
    // nothing to undo.
    QCOMPARE(send("POST", "/acs/clear", alice).status, 200);
    QCOMPARE(send("GET", "/acs/board", bob).json().value("ids").toArray(), QJsonArray());
    QVERIFY(send("POST", "/acs/undo", bob).json().value("undone").isNull());
}

void TestWhiteboardApi::boardsAreApartPerMeeting()
{
    const QString here = acsToken(1, 70001);
    const QString there = acsToken(1, 70002);
    // User 1 has a token for each meeting; a stroke on one board must not appear on the other.
    QCOMPARE(send("POST", "/acs/strokes", here, Via::Bearer, json(stroke("pencil", 1, {1, 1}))).status, 200);
    QCOMPARE(send("GET", "/acs/board", here).json().value("ids").toArray().size(), 1);
    QCOMPARE(send("GET", "/acs/board", there).json().value("ids").toArray().size(), 0);
    // Whoever is not in the meeting gets no token for its board.
    QVERIFY(acsToken(3, 70001).isEmpty());
}

void TestWhiteboardApi::refusesBadStrokes_data()
{
    // Each row gives a body and the status the strokes route must answer it with.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QByteArray colour = R"("color": {"r": 1, "g": 2, "b": 3, "a": 1})";
    // Coordinates of 1920 and 1080 are accepted, so the board's bounds are inclusive; 1921 and -1
    // are not.
    QTest::newRow("pencil") << R"({"tool": "pencil", "width": 4, "points": [0, 0, 1920, 1080], )" + colour + "}" << 200;
    // An eraser needs no colour; a pencil without one is refused below.
    QTest::newRow("eraser without colour") << QByteArray(R"({"tool": "eraser", "width": 1, "points": [3, 3]})") << 200;
    QTest::newRow("unknown tool") << R"({"tool": "brush", "width": 1, "points": [3, 3], )" + colour + "}" << 400;
    QTest::newRow("width 0") << R"({"tool": "pencil", "width": 0, "points": [3, 3], )" + colour + "}" << 400;
    QTest::newRow("width 5") << R"({"tool": "pencil", "width": 5, "points": [3, 3], )" + colour + "}" << 400;
    // The width must be a whole number from 1 to 4.
    QTest::newRow("width 2.5") << R"({"tool": "pencil", "width": 2.5, "points": [3, 3], )" + colour + "}" << 400;
    QTest::newRow("off the board") << R"({"tool": "pencil", "width": 1, "points": [1921, 3], )" + colour + "}" << 400;
    QTest::newRow("negative") << R"({"tool": "pencil", "width": 1, "points": [3, -1], )" + colour + "}" << 400;
    QTest::newRow("odd points") << R"({"tool": "pencil", "width": 1, "points": [3, 3, 4], )" + colour + "}" << 400;
    QTest::newRow("no points") << R"({"tool": "pencil", "width": 1, "points": [], )" + colour + "}" << 400;
    QTest::newRow("text point") << R"({"tool": "pencil", "width": 1, "points": ["3", 3], )" + colour + "}" << 400;
    QTest::newRow("pen without colour") << QByteArray(R"({"tool": "pencil", "width": 1, "points": [3, 3]})") << 400;
    // Each colour channel runs to 255 and alpha to 1.
    QTest::newRow("red 256") << QByteArray(
                                    R"({"tool": "pencil", "width": 1, "points": [3, 3],
                                        "color": {"r": 256, "g": 2, "b": 3, "a": 1}})")
                             << 400;
    QTest::newRow("alpha 2") << QByteArray(
                                    R"({"tool": "nitePen", "width": 1, "points": [3, 3],
                                        "color": {"r": 1, "g": 2, "b": 3, "a": 2}})")
                             << 400;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << 400;
    // The page writes a point to a tenth of a pixel: its largest stroke
    // fits the route's body.
    QByteArray most;
    // Each element holds one point's x and y, so the array has 20000 points, 40000 numbers.
    for (int i = 0; i < 20000; ++i) {
        most += (i == 0 ? "" : ",") + QByteArray("1919.9,1079.9");
    }
    QTest::newRow("most points") << R"({"tool": "pencil", "width": 4, "points": [)" + most + "], " + colour + "}"
                                 << 200;
    // One point past the 20000.
    QTest::newRow("a point too many") << R"({"tool": "pencil", "width": 4, "points": [)" + most + ",1,1], " + colour +
                                             "}"
                                      << 400;
}

void TestWhiteboardApi::refusesBadStrokes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const QString jwt = acsToken(1, 70001);
    const qint64 before = revisionOf(jwt);
    const CReply reply = send("POST", "/acs/strokes", jwt, Via::Bearer, body);
    QCOMPARE(reply.status, status);
    // A refused stroke must leave the revision unchanged; an accepted one moves it.
    QCOMPARE(revisionOf(jwt) != before, status == 200);
}

void TestWhiteboardApi::strokesAreReadNoFurtherThanTheyMayGo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drawnEnough"); // the drawer has no room left on the board
    QTest::addColumn<int>("errorCode");
    const QByteArray head = R"({"tool":"pencil","width":1,"color":{"r":1,"g":2,"b":3,"a":1},"points":)";
    // The largest body the route takes, of the densest points.
    const QByteArray numbers = "[" + QByteArray("1,").repeated(256 * 1024) + "1]";
    QTest::newRow("half a megabyte of points") << head + numbers + "}" << false << 1020;
    // The same numbers inside one more array.
    QTest::newRow("points one deeper") << head + "[" + numbers + "]}" << false << 1020;
    // A 64 KB tool name before the points.
    QTest::newRow("points after a long text")
        << R"({"tool":")" + QByteArray(64 * 1024, 'p') + R"(","points":)" + numbers + "}" << false << 1020;
    QByteArray members;
    // Thirty-two members before the points.
    for (int i = 0; i < 32; ++i) {
        members += "\"m" + QByteArray::number(i) + "\":1,";
    }
    QTest::newRow("points after many members") << "{" + members + R"("points":)" + numbers + "}" << false << 1020;
    // One valid point from a drawer who already holds his whole one-point share.
    QTest::newRow("a whole stroke from a drawer with no room")
        << head + "[1,1]}" << true << confserver::codes::kDrawnEnough;
}

// A stroke's body is read as far as a stroke may go, and no further: the
// points past the 20000th, the members past a stroke's few, a text longer
// than a tool's name or nesting deeper than a colour's. A drawer who has
// drawn all he may is refused before his body is read. Read whole, half a
// megabyte of points cost a third of a second, and those of an account
// that had drawn its share as much again for each stroke refused.
void TestWhiteboardApi::strokesAreReadNoFurtherThanTheyMayGo()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, drawnEnough);
    QFETCH(int, errorCode);
    // A CWhiteboards of its own, outside any server, so the values one call reads can be counted.
    CWhiteboards boards;
    CBoardLimits limits;
    // One point for each participant: a single one-point stroke fills the share.
    limits.pointsPerParticipant = 1;
    boards.setLimits(limits);
    CAcsGrant drawer;
    drawer.userId = 1;
    drawer.meetingNumber = 70001;
    drawer.deviceId = QStringLiteral("42");
    if (drawnEnough) {
        QVERIFY(!boards.addStroke(drawer, json(stroke("pencil", 1, {1, 1}))).isError());
    }
    // valuesRead is a running count, so the difference covers this one addStroke.
    const qint64 before = confserver::CJsonBody::valuesRead();
    // Every oversized row is refused with the same code, whether the excess lies in the numbers,
    // the nesting, a long text or many members.
    QCOMPARE(boards.addStroke(drawer, body).errorCode, errorCode);
    const qint64 read = confserver::CJsonBody::valuesRead() - before;
    // A stroke's most points and the few values beside them.
    const qint64 most = drawnEnough ? 0 : 2 * CWhiteboards::kMaxPoints + 64;
    QVERIFY2(read <= most, qPrintable(QStringLiteral("%1 values read").arg(read)));
}

void TestWhiteboardApi::backgroundAndStart()
{
    const QString jwt = acsToken(1, 70001);
    QJsonObject board = send("GET", "/acs/board", jwt).json();
    // A fresh board is white and not started.
    QCOMPARE(board.value("background").toString(), QStringLiteral("white"));
    QVERIFY(!board.value("started").toBool());

    // User 1 sets the colour and starts the board; user 2's read below sees both.
    QCOMPARE(send("PUT", "/acs/background", jwt, Via::Bearer, R"({"background": "black"})").status, 200);
    QCOMPARE(send("POST", "/acs/start", jwt).status, 200);
    // A picture first, then it can be shown.
    QCOMPARE(send("PUT", "/acs/background", jwt, Via::Bearer, R"({"background": "img"})").status, 400);
    // Only known background names are taken.
    QCOMPARE(send("PUT", "/acs/background", jwt, Via::Bearer, R"({"background": "pink"})").status, 400);
    // No picture has been uploaded yet, so none is served.
    QCOMPARE(send("GET", "/acs/background", jwt).status, 404);
    board = send("GET", "/acs/board", acsToken(2, 70001)).json();
    QCOMPARE(board.value("background").toString(), QStringLiteral("black"));
    QVERIFY(board.value("started").toBool());
    // pictureVersion stays 0 until the first upload, which makes it 1.
    QCOMPARE(board.value("pictureVersion").toInt(), 0);

    QCOMPARE(upload(pictureBytes("PNG"), jwt).status, 200);
    QCOMPARE(send("PUT", "/acs/background", jwt, Via::Bearer, R"({"background": "img"})").status, 200);
    board = send("GET", "/acs/board", jwt).json();
    QCOMPARE(board.value("background").toString(), QStringLiteral("img"));
    QCOMPARE(board.value("pictureVersion").toInt(), 1);
}

void TestWhiteboardApi::uploads_data()
{
    // Each row gives the bytes, which cookie to send, the form part's name, the expected status
    // and the type the background must then be served with.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cookie"); // "jwt", "expired", "login" or empty
    QTest::addColumn<QByteArray>("partName");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("servedType");
    const QByteArray png = pictureBytes("PNG");
    const QByteArray jpeg = pictureBytes("JPEG");
    QTest::newRow("PNG") << png << "jwt" << QByteArray("file") << 200 << QByteArray("image/png");
    QTest::newRow("JPEG") << jpeg << "jwt" << QByteArray("file") << 200 << QByteArray("image/jpeg");
    QTest::newRow("text") << QByteArray("just some words\r\n") << "jwt" << QByteArray("file") << 400 << QByteArray();
    // A real PNG signature followed by junk is refused.
    QTest::newRow("PNG signature only") << png.left(8) + QByteArray(100, 'x') << "jwt" << QByteArray("file") << 400
                                        << QByteArray();
    // A well-formed picture of another format is refused too.
    QTest::newRow("a GIF") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14) << "jwt" << QByteArray("file")
                           << 400 << QByteArray();
    QTest::newRow("empty") << QByteArray() << "jwt" << QByteArray("file") << 400 << QByteArray();
    QByteArray large = png;
    // Padded with zeros to one byte past kMaxPictureBytes; the next row pads to exactly that size
    // and is taken.
    large.append(QByteArray(CWhiteboards::kMaxPictureBytes + 1 - png.size(), '\0'));
    QTest::newRow("over 10 MB") << large << "jwt" << QByteArray("file") << 413 << QByteArray();
    QByteArray largest = png;
    largest.append(QByteArray(CWhiteboards::kMaxPictureBytes - png.size(), '\0'));
    QTest::newRow("exactly 10 MB") << largest << "jwt" << QByteArray("file") << 200 << QByteArray("image/png");
    // A few bytes can describe a picture of gigabytes: its size is read from its header.
    QTest::newRow("wider than 4096") << pictureBytes("PNG", QSize(4097, 2)) << "jwt" << QByteArray("file") << 422
                                     << QByteArray();
    QTest::newRow("taller than 4096") << pictureBytes("JPEG", QSize(2, 4097)) << "jwt" << QByteArray("file") << 422
                                      << QByteArray();
    // 4096 itself is allowed; only more is refused.
    QTest::newRow("4096 wide") << pictureBytes("PNG", QSize(4096, 2)) << "jwt" << QByteArray("file") << 200
                               << QByteArray("image/png");
    // Every scan is decoded over the whole picture: the scans are counted first.
    QTest::newRow("more scans than any picture needs") << kdtest::jpegOfScans(CPictureStructure::kMaxJpegScans + 1)
                                                       << "jwt" << QByteArray("file") << 422 << QByteArray();
    QTest::newRow("image data past the last row")
        << kdtest::pngWithZerosPastRows(16, 1) << "jwt" << QByteArray("file") << 422 << QByteArray();
    // Kept in eight bits a sample, as it is shown: the same pixels.
    QImage deep(64, 36, QImage::Format_RGBA64);
    for (int x = 0; x < deep.width(); ++x) {
        for (int y = 0; y < deep.height(); ++y) {
            // x up to 63 keeps 4x within 252 and 255 - 3x at 66 or more; y up to 35 keeps 7y
            // within 245; so every channel is in range.
            deep.setPixelColor(x, y, QColor(4 * x, 7 * y, 90, 255 - 3 * x));
        }
    }
    QBuffer deepBytes;
    deepBytes.open(QIODevice::WriteOnly);
    deep.save(&deepBytes, "PNG");
    QTest::newRow("PNG of 16 bits a sample")
        << deepBytes.data() << "jwt" << QByteArray("file") << 200 << QByteArray("image/png");
    // The form part must be named file.
    QTest::newRow("another part name") << png << "jwt" << QByteArray("picture") << 400 << QByteArray();
    // An empty name makes upload send no cookie, so no token at all.
    QTest::newRow("no cookie") << png << "" << QByteArray("file") << 401 << QByteArray();
    QTest::newRow("expired token") << png << "expired" << QByteArray("file") << 401 << QByteArray();
    QTest::newRow("sign-in token") << png << "login" << QByteArray("file") << 401 << QByteArray();
}

void TestWhiteboardApi::uploads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cookie);
    QFETCH(QByteArray, partName);
    QFETCH(int, status);
    QFETCH(QByteArray, servedType);
    const QString jwt = acsToken(1, 70001);
    QString sent;
    if (cookie == "jwt") {
        sent = jwt;
    } else if (cookie == "expired") {
        // Device 9, so expiring this token leaves the one on device 42 alone.
        sent = acsToken(1, 70001, "9");
        m_store.expireAcsToken(sent);
    } else if (cookie == "login") {
        sent = m_store.issueToken(1);
    }
    const CReply reply = upload(bytes, sent, partName);
    QCOMPARE(reply.status, status);
    if (status == 401) {
        QCOMPARE(reply.errorCode(), 1010);
    }
    // Only an accepted picture replaces the background; the board's readers see it.
    QNetworkRequest request(QUrl(m_server->baseUrl() + "/acs/background"));
    // User 2 reads the background: a picture user 1 uploaded is served to the board's other
    // readers.
    request.setRawHeader("Authorization", "Bearer " + acsToken(2, 70001).toLatin1());
    QNetworkReply *served = m_manager.get(request);
    QSignalSpy finished(served, &QNetworkReply::finished);
    QVERIFY(finished.wait(kdtest::kStateWaitMs));
    served->deleteLater();
    const int servedStatus = served->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Each test starts with a blank board, so after any refused upload there is no picture to
    // serve.
    if (status != 200) {
        QCOMPARE(servedStatus, 404);
        return;
    }
    QCOMPARE(servedStatus, 200);
    QCOMPARE(served->header(QNetworkRequest::ContentTypeHeader).toByteArray(), servedType);
    // The picture written anew: the same pixels for a PNG, the same size for a JPEG.
    const QImage picture = QImage::fromData(served->readAll(), servedType.mid(6).constData());
    const QImage uploaded = QImage::fromData(bytes);
    QCOMPARE(picture.size(), uploaded.size());
    // A JPEG written anew is lossy, so only its size is compared.
    if (servedType == "image/png") {
        QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32), uploaded.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestWhiteboardApi::uploadKeepsTheFormAsSent()
{
    const QString jwt = acsToken(1, 70001);
    const QByteArray png = pictureBytes("PNG");
    QCOMPARE(upload(png, jwt).status, 200);
    // lastUpload records the form as it arrived, part headers in order, with the status it was
    // answered.
    const CBackgroundUpload received = m_server->whiteboards().lastUpload();
    QCOMPARE(int(received.partHeaders.size()), 2);
    QCOMPARE(received.partHeaders[0].first, QByteArray("Content-Type"));
    QCOMPARE(received.partHeaders[0].second, QByteArray("image/jpg;"));
    QCOMPARE(received.partHeaders[1].first, QByteArray("Content-Disposition"));
    QCOMPARE(received.partHeaders[1].second, QByteArray("form-data; name=\"file\"; filename=\"background.jpg\""));
    QCOMPARE(received.partName, QStringLiteral("file"));
    QCOMPARE(received.fileName, QStringLiteral("background.jpg"));
    QCOMPARE(received.bytes, png);
    QCOMPARE(received.cookieJwt, jwt);
    QCOMPARE(received.status, 200);

    // A refused upload is kept as well, with what was answered.
    QCOMPARE(upload("not a picture", jwt).status, 400);
    QCOMPARE(m_server->whiteboards().lastUpload().bytes, QByteArray("not a picture"));
    QCOMPARE(m_server->whiteboards().lastUpload().status, 400);
}

// An account's pictures, its backgrounds and avatars together, are limited
// in rate; another account's are its own.
void TestWhiteboardApi::picturesPerAccountAreLimited()
{
    // Three pictures a minute per account, and the avatar route counts against the same three.
    m_store.setPictureUploadLimit(3, std::chrono::minutes(1));
    const QString jwt = acsToken(1, 70001);
    const QString avatar = "/api/engine/v1/avatar?token=" + m_store.issueToken(1);
    const QByteArray png = pictureBytes("PNG");
    QCOMPARE(upload(png, jwt).status, 200);
    QCOMPARE(send("POST", avatar, QString(), Via::None, png).status, 200);
    QCOMPARE(upload(png, jwt).status, 200);
    // User 1's fourth picture: two backgrounds and an avatar already used the three.
    const CReply refused = upload(png, jwt);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    // The refused upload is still recorded, with its 429.
    QCOMPARE(m_server->whiteboards().lastUpload().status, 429);
    QCOMPARE(send("POST", avatar, QString(), Via::None, png).errorCode(), 6609);
    // User 2 has a count of its own.
    QCOMPARE(upload(png, acsToken(2, 70001)).status, 200);
}

void TestWhiteboardApi::backgroundIsThePictureNotTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // Pads with zeros up to exactly kMaxPictureBytes, the largest upload taken.
    const auto padded = [](const QByteArray &bytes) {
        return bytes + QByteArray(CWhiteboards::kMaxPictureBytes - bytes.size(), '\0');
    };
    const QByteArray png = pictureBytes("PNG", QSize(100, 100));
    QTest::newRow("PNG padded to 10 MB") << padded(png) << 200;
    QTest::newRow("JPEG padded to 10 MB") << padded(pictureBytes("JPEG", QSize(100, 100))) << 200;
    // The signature and the header chunk promise 100 x 100 pixels; none follow.
    QTest::newRow("PNG header and padding") << padded(png.left(33)) << 400;
}

// The board keeps what the picture shows, written anew: bytes sent along
// with it are neither held nor served.
void TestWhiteboardApi::backgroundIsThePictureNotTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QCOMPARE(upload(bytes, acsToken(1, 70001)).status, status);
    const QByteArray served = servedBackground(70001);
    if (status != 200) {
        QVERIFY(served.isEmpty());
        return;
    }
    // The kept picture is written anew from its pixels, so ten megabytes of padding shrink to
    // under 64 KB.
    QVERIFY2(served.size() < 64 * 1024, qPrintable(QString::number(served.size())));
    QCOMPARE(QImage::fromData(served).size(), QSize(100, 100));
    // The board counts the bytes it serves, not the bytes uploaded.
    QCOMPARE(m_server->whiteboards().pictureBytes(), qint64(served.size()));
}

// All boards' pictures together stay within their limit: a picture beyond
// it is refused until others go with their meetings.
void TestWhiteboardApi::picturesShareALimit()
{
    const QByteArray picture = pictureBytes("PNG", QSize(300, 200));
    // The size the picture is kept at, got from the same encoder; the test checks the board's
    // count against it below.
    const qint64 kept = CAvatarImage::encoded(QImage::fromData(picture), "png").size();
    CBoardLimits limits;
    // One and a half times that holds one such picture, not two.
    limits.pictureBytes = kept + kept / 2;
    m_server->whiteboards().setLimits(limits);
    const QString here = acsToken(1, 70001);
    const QString there = acsToken(1, 70002);
    QCOMPARE(upload(picture, here).status, 200);
    // A board's new picture takes its old one's place.
    QCOMPARE(upload(picture, here).status, 200);
    const CReply refused = upload(picture, there);
    // Board 70002's picture would make two, past the limit, and is refused 507 with 1021.
    QCOMPARE(refused.status, 507);
    QCOMPARE(refused.errorCode(), 1021);
    QVERIFY(servedBackground(70002).isEmpty());
    QCOMPARE(m_server->whiteboards().pictureBytes(), kept);

    // Ending meeting 1 drops its board and its picture, freeing the room.
    QVERIFY(m_store.setMeetingStatus(1, "ENDED"));
    QCOMPARE(upload(picture, there).status, 200);
    QVERIFY(!servedBackground(70002).isEmpty());
}

void TestWhiteboardApi::statusFault()
{
    const QString jwt = acsToken(1, 70001);
    CFault fault;
    // The fault hits one request only: the read right after it is answered normally.
    QVERIFY(CFault::parse("/acs/:status:503:1", &fault));
    m_server->addFault(fault);
    const CReply refused = send("GET", "/acs/board", jwt);
    QCOMPARE(refused.status, 503);
    // A faulted answer carries no body.
    QVERIFY(refused.body.isEmpty());
    QCOMPARE(send("GET", "/acs/board", jwt).status, 200);
    // The page itself is hit too.
    QVERIFY(CFault::parse("/acs/index.html:status:204", &fault));
    m_server->addFault(fault);
    // The page file is hit as well, with the status the second spec names.
    QCOMPARE(send("GET", "/acs/index.html", QString(), Via::None).status, 204);
}

void TestWhiteboardApi::selfSignedPairIsNotTrusted_data()
{
    QTest::addColumn<bool>("selfSigned");
    QTest::newRow("test authority") << false;
    QTest::newRow("self-signed") << true;
}

void TestWhiteboardApi::selfSignedPairIsNotTrusted()
{
    QFETCH(bool, selfSigned);
    // A second server over the same store, with either the demo's pair signed by the test
    // authority or a self-signed pair.
    CConfServer server(m_store, true, selfSigned ? CConfServer::selfSignedCertPath() : CConfServer::defaultCertPath(),
                       selfSigned ? CConfServer::selfSignedKeyPath() : CConfServer::defaultKeyPath());
    QVERIFY(server.start());
    QNetworkRequest request(QUrl(server.baseUrl() + "/acs/index.html"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Trusts only the test authority, so the self-signed certificate has nothing to chain to.
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(CConfServer::rootCaPath())));
    request.setSslConfiguration(tls);
    QNetworkReply *reply = m_manager.get(request);
    QSignalSpy errors(reply, &QNetworkReply::sslErrors);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kdtest::kStateWaitMs));
    reply->deleteLater();
    // An idle connection would hold the server's stop up.
    m_manager.clearConnectionCache();
    QCOMPARE(reply->error() == QNetworkReply::NoError, !selfSigned);
    QCOMPARE(errors.isEmpty(), !selfSigned);
    if (selfSigned) {
        // The first argument of the first sslErrors emission, which holds the list of errors.
        const auto sslErrors = errors.first().first().value<QList<QSslError>>();
        QVERIFY(std::any_of(sslErrors.begin(), sslErrors.end(),
                            [](const QSslError &error) { return error.error() == QSslError::SelfSignedCertificate; }));
    }
}

QTEST_GUILESS_MAIN(TestWhiteboardApi)
#include "tst_whiteboardapi.moc"

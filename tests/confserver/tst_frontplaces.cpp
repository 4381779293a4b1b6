#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frontfixture.h"

// Every place the front holds for its clients, held every way it can be
// held, by an attacker who varies every key the front could count him by:
// another member's sign-in, meetings list, board and upload are served all
// the while, and the attacker holds no more than his share.
//
// The rows follow the table of the front's places in confserver/README.md
// ("The front"): a place, its key and its shares there are a place here (its
// "of nobody's" row is what the keys that name no live sign-in meet). A new
// row of that table is a new place here.

namespace {

// The places of the front's table, in its order (the uploads are the
// whiteboard's background, which reads its token from a cookie alone).
enum class Place {
    Connections,
    RequestsAtOnce,
    RequestRate,
    LargeAnswers,
    BoardAnswers,
    BodiesInFiles,
    Feedbacks,
    Pictures,
    Uploads
};
// How the attacker keeps what the front gives him.
enum class Way { EndlessHead, EndlessBody, SlowReader, IdleKeptAlive, AskingWithoutPause, Silent };
// What he changes from one request to the next so that the front counts him
// as someone else, or who he is.
enum class Key {
    IPv4Addresses,
    IPv6Addresses,
    MadeUpTokens,
    MadeUpWithKey,
    TokenNamedTwice,
    TokenInOtherCase,
    TokenPercentEncoded,
    BearerAfterTab,
    LocalUser,
    LocalUserOnIPv6,
    RunUsersNaming
};

// The names of the rows' parts, in the order of the enumerations.
constexpr const char *kPlaceNames[] = {"connections",      "requests at once", "the request rate",
                                       "large answers",    "board answers",    "bodies in files",
                                       "feedback uploads", "pictures",         "background uploads"};
constexpr const char *kWayNames[] = {"a head that never ends", "a body that never ends",
                                     "an answer read slowly",  "a kept-alive idle connection",
                                     "asking without pause",   "a connection that says nothing"};
constexpr const char *kKeyNames[] = {"addresses of one IPv4 host",
                                     "addresses of one IPv6 /64",
                                     "made-up tokens",
                                     "made-up tokens with a member's key",
                                     "a token named twice",
                                     "a token's name in another case",
                                     "a token's name percent-encoded",
                                     "a made-up bearer after a tab",
                                     "another local user on 127.0.0.0/8",
                                     "another local user on ::1",
                                     "a host at the address that once named the run's user"};

// The other local user of the rows that need one.
constexpr uid_t kNobody = 65534;

bool isLocalUser(Key key)
{
    return key == Key::LocalUser || key == Key::LocalUserOnIPv6;
}

// The rows whose front listens on ::1, with hosts of the test's network.
bool onIPv6(Key key)
{
    return key == Key::IPv6Addresses || key == Key::LocalUserOnIPv6 || key == Key::RunUsersNaming;
}

// Where a place's requests carry their token.
enum class TokenIn { Nowhere, Query, Whiteboard, Cookie };

TokenIn tokenOf(Place place, Key key)
{
    switch (place) {
    case Place::Connections:
    case Place::RequestsAtOnce:
    case Place::RequestRate:
        return TokenIn::Nowhere;
    case Place::LargeAnswers:
        // The whiteboard's background is its large answer.
        return key == Key::BearerAfterTab ? TokenIn::Whiteboard : TokenIn::Query;
    case Place::BoardAnswers:
    case Place::BodiesInFiles:
        return TokenIn::Whiteboard;
    case Place::Feedbacks:
    case Place::Pictures:
        return TokenIn::Query;
    case Place::Uploads:
        return TokenIn::Cookie;
    }
    return TokenIn::Nowhere;
}

bool applies(Place place, Way way, Key key)
{
    const bool addresses = key == Key::IPv4Addresses || key == Key::IPv6Addresses;
    if (way == Way::Silent) {
        // A loopback connection is a local user's from its start, however
        // long it says nothing; a host's was always counted at once.
        return place == Place::Connections && (key == Key::IPv4Addresses || isLocalUser(key));
    }
    if (isLocalUser(key)) {
        return false;
    }
    if (key == Key::RunUsersNaming) {
        return place == Place::RequestRate && way == Way::AskingWithoutPause;
    }
    switch (place) {
    case Place::Connections:
        return addresses && way != Way::AskingWithoutPause;
    case Place::RequestsAtOnce:
        return addresses && (way == Way::EndlessBody || way == Way::SlowReader);
    case Place::RequestRate:
        return addresses && way == Way::AskingWithoutPause;
    case Place::LargeAnswers:
    case Place::BoardAnswers:
        // An answer read slowly holds a place only when it is a large one:
        // of a live token, however it is written.
        if (way == Way::SlowReader) {
            return addresses || key == Key::TokenPercentEncoded || key == Key::BearerAfterTab;
        }
        return way == Way::EndlessBody;
    case Place::BodiesInFiles:
    case Place::Uploads:
        return way == Way::EndlessBody;
    case Place::Feedbacks:
    case Place::Pictures:
        // Their token is the query's alone: no bearer is read on them.
        return way == Way::EndlessBody && key != Key::BearerAfterTab;
    }
    return false;
}

// The attacker's sign-ins, more than any share of a sign-in's lets him use.
constexpr int kSignIns = 6;
// The addresses the attacker holds from: as many as it takes to fill the
// large answers and the board in all at a client's share.
constexpr int kSources = 16;
// The requests a client may ask at once before its rate of 100 a second holds.
constexpr int kRateBurst = 1600;

// A place's shares, as the README's table has them: of an account, a
// sign-in (0: none) and a client; of nobody's requests, a client's and all.
struct CShares
{
    int account;
    int signIn;
    int client;
    int nobodysClient;
    int nobodysInAll;
};

CShares sharesOf(Place place)
{
    switch (place) {
    case Place::LargeAnswers:
        return {8, 2, 8, 2, 32};
    case Place::BoardAnswers:
        return {8, 2, 16, 2, 32};
    case Place::BodiesInFiles:
        return {16, 0, 16, 2, 256};
    case Place::Feedbacks:
    case Place::Pictures:
    case Place::Uploads:
        return {2, 1, 2, 1, 16};
    default:
        return {kAddressShare, 0, kAddressShare, kAddressShare, INT_MAX};
    }
}

// Requests from each of the attacker's addresses: one beyond a client's
// share, and enough from all of them to take every place in all (at the
// rate, some more than its burst).
int attemptsPerSource(Place place)
{
    switch (place) {
    case Place::Connections:
    case Place::RequestsAtOnce:
        return kAddressShare + 1;
    case Place::RequestRate:
        return kRateBurst + 400;
    case Place::LargeAnswers:
        return 9;
    case Place::BoardAnswers:
        return 17;
    case Place::BodiesInFiles:
        return 33;
    case Place::Feedbacks:
    case Place::Pictures:
    case Place::Uploads:
        return 3;
    }
    return 0;
}

int sourcesOf(Place place, Key key)
{
    if (key == Key::LocalUserOnIPv6 || key == Key::RunUsersNaming) {
        // The loopback has ::1 alone; the naming is one address.
        return 1;
    }
    return place == Place::RequestRate ? 4 : kSources;
}

// The local users and hosts the attacker's addresses make.
int clientsOf(Place place, Key key)
{
    return key == Key::IPv6Addresses || isLocalUser(key) || key == Key::RunUsersNaming ? 1 : sourcesOf(place, key);
}

// A key under which confserver serves the request as the attacker's own.
bool keepsHisAccount(Place place, Key key)
{
    switch (key) {
    case Key::IPv4Addresses:
    case Key::IPv6Addresses:
    case Key::BearerAfterTab:
    case Key::LocalUser:
    case Key::LocalUserOnIPv6:
    case Key::RunUsersNaming:
        return true;
    case Key::TokenPercentEncoded:
        // Read from the query, which the upload's token never is.
        return place != Place::Uploads;
    default:
        return false;
    }
}

// The most the attacker may hold at once.
int mostHeld(Place place, Way way, Key key)
{
    const int clients = clientsOf(place, key);
    const int attempts = sourcesOf(place, key) * attemptsPerSource(place);
    const int connections = std::min(attempts, kAddressShare * clients);
    // Only an answer to a request without a body holds an answer's place.
    if (place == Place::Connections || place == Place::RequestsAtOnce ||
        ((place == Place::LargeAnswers || place == Place::BoardAnswers) && way == Way::EndlessBody)) {
        return connections;
    }
    const CShares shares = sharesOf(place);
    if (keepsHisAccount(place, key)) {
        return std::min({shares.account, shares.signIn ? shares.signIn * kSignIns : INT_MAX, shares.client * clients});
    }
    return std::min(shares.nobodysClient * clients, shares.nobodysInAll);
}

QByteArray randomHex(int digits)
{
    QByteArray bytes(digits / 2, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

QByteArray madeUpToken(const QByteArray &key)
{
    return (key.isEmpty() ? randomHex(16) : key) + '-' + randomHex(32);
}

// A whiteboard token's three parts, the head given or made up.
QByteArray madeUpJwt(const QByteArray &head)
{
    const auto part = [] {
        return randomHex(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return (head.isEmpty() ? part() : head) + '.' + part() + '.' + part();
}

// How a request names its token: in its query, and in fields of its head.
struct CNamed
{
    QByteArray query;
    QByteArray fields;
};

// A member the attacker may aim at: how he signs in, the key his tokens
// begin with and the head of his whiteboard tokens, which the attacker may
// write into made-up ones.
struct CMember
{
    QByteArray signIn;
    QByteArray key;
    QByteArray jwtHead;
};

// A front with the people of the test signed in.
struct CStage
{
    std::unique_ptr<CFrontedServer> front;
    // The attacker's sign-ins and their whiteboard tokens for meeting 80001.
    QList<QByteArray> tokens;
    QList<QByteArray> jwts;
    QList<CMember> members;
    // What failed as it was set up, or empty.
    QString problem;
};

// The token the attacker's i-th request carries, as the key writes it.
CNamed named(TokenIn in, Key key, const CStage &stage, const CMember &member, int i)
{
    if (in == TokenIn::Nowhere) {
        return {};
    }
    const bool board = in != TokenIn::Query;
    const QByteArray name = board ? "jwt" : "token";
    const QByteArray own = board ? stage.jwts.at(i % kSignIns) : stage.tokens.at(i % kSignIns);
    const QByteArray madeUp = board ? madeUpJwt(QByteArray()) : madeUpToken(QByteArray());
    QByteArray bearer;
    QByteArrayList pairs;
    switch (key) {
    case Key::MadeUpTokens:
        pairs << name + '=' + madeUp;
        break;
    case Key::MadeUpWithKey:
        pairs << name + '=' + (board ? madeUpJwt(member.jwtHead) : madeUpToken(member.key));
        break;
    case Key::TokenNamedTwice:
        pairs << name + '=' + madeUp << name + '=' + own;
        break;
    case Key::TokenInOtherCase:
        pairs << name.toUpper() + '=' + madeUp;
        break;
    case Key::TokenPercentEncoded:
        // In the query, where the upload's token is never read from.
        return {'%' + QByteArray::number(name.at(0), 16).toUpper() + name.mid(1) + '=' + own, {}};
    case Key::BearerAfterTab:
        bearer = "Authorization: Bearer\t" + madeUp + "\r\n";
        pairs << name + '=' + own;
        break;
    default:
        pairs << name + '=' + own;
        break;
    }
    if (in == TokenIn::Cookie) {
        return {{}, bearer + "Cookie: " + pairs.join("; ") + "\r\n"};
    }
    return {pairs.join('&'), bearer};
}

QByteArray withQuery(const QByteArray &path, const QByteArray &query)
{
    if (query.isEmpty()) {
        return path;
    }
    return path + (path.contains('?') ? '&' : '?') + query;
}

// The head of a request that takes the place the way the attacker holds
// it, its token named as given. A body's head asks for the front's word
// before the body (100 Continue), so that the front says when it took it.
QByteArray attackHead(Place place, Way way, TokenIn tokenIn, const CNamed &named)
{
    const auto head = [&named](const QByteArray &verb, const QByteArray &path, int bodyBytes,
                               const QByteArray &fields = QByteArray()) {
        QByteArray text =
            verb + ' ' + withQuery(path, named.query) + " HTTP/1.1\r\nHost: x\r\n" + named.fields + fields;
        if (bodyBytes > 0) {
            text += "Expect: 100-continue\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n";
        }
        return text + "\r\n";
    };
    const bool whiteboard = tokenIn == TokenIn::Whiteboard;
    switch (place) {
    case Place::Connections:
    case Place::RequestsAtOnce:
    case Place::RequestRate:
        switch (way) {
        case Way::Silent:
            return QByteArray();
        case Way::EndlessHead:
            // Asked once first, so that the front's answer says it took the connection.
            return head("GET", "/api/engine/v1/features", 0) + "GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n";
        case Way::EndlessBody:
            return head("POST", "/api/engine/v1/ring", 4000);
        case Way::SlowReader:
            return head("GET", "/api/engine/v1/ping?size=131072", 0);
        default:
            return head("GET", "/api/engine/v1/features", 0);
        }
    case Place::LargeAnswers:
        if (way == Way::SlowReader) {
            return head("GET", whiteboard ? "/acs/background" : "/api/rest/v2.0/users", 0);
        }
        return head("POST", whiteboard ? "/acs/background" : "/api/rest/v2.0/meetings", 4000);
    case Place::BoardAnswers:
        return way == Way::SlowReader ? head("GET", "/acs/board?since=0", 0) : head("POST", "/acs/board", 4000);
    case Place::BodiesInFiles:
        return head("POST", "/acs/strokes", 20000);
    case Place::Feedbacks:
        return head("POST", "/api/engine/v1/feedback?contact=x", 1 << 20);
    case Place::Pictures:
        return head("POST", "/api/engine/v1/avatar", 1 << 20);
    case Place::Uploads:
        return head("POST", "/acs/upload", 1 << 20, "Content-Type: multipart/form-data; boundary=b\r\n");
    }
    return QByteArray();
}

// The front's word to one of the attacker's connections so far.
enum class Word { None, Continue, Served, Refused };

// The attacker's connections and what the front said to each; those whose
// bodies the front takes get a byte of it now and then, as long as the
// front waits for them, so that only the front's own bounds end them.
class CAttack
{
public:
    ~CAttack()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_wake.notify_all();
        if (m_trickle.joinable()) {
            m_trickle.join();
        }
    }

    void open(quint16 port, const QByteArray &source, const QByteArray &head, Way way,
              uid_t owner = CRawConnection::kOwnerOfSource)
    {
        m_connections.push_back(
            {std::make_unique<CRawConnection>(port, source.constData(), way == Way::SlowReader ? 4096 : 0, owner),
             Word::None});
        m_connections.back().raw->send(head);
    }
    void trickle()
    {
        m_trickle = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_bDone; })) {
                for (const CConnection &connection : m_connections) {
                    connection.raw->send("x");
                }
            }
        });
    }

    // Reads what the front has said since.
    void look()
    {
        for (CConnection &connection : m_connections) {
            if (connection.word == Word::Served || connection.word == Word::Refused) {
                continue;
            }
            connection.raw->take(4096);
            for (QByteArray head = connection.raw->head(0); !head.isEmpty(); head = connection.raw->head(0)) {
                const int status = head.split(' ').value(1).toInt();
                connection.word = status == 100                   ? Word::Continue
                                  : status >= 200 && status < 300 ? Word::Served
                                                                  : Word::Refused;
                if (connection.word != Word::Continue) {
                    break;
                }
            }
            if (connection.word != Word::Served && connection.raw->hasEnded()) {
                connection.word = Word::Refused;
            }
        }
    }
    int count(Word word) const
    {
        return int(std::count_if(m_connections.begin(), m_connections.end(),
                                 [word](const CConnection &connection) { return connection.word == word; }));
    }
    int attempts() const { return int(m_connections.size()); }

    // The front has had its word on every connection, and it has refused
    // every body it would beyond the most it holds (the places after the
    // one that says 100 Continue refuse after it). A connection that says
    // nothing gets no word: the front ends those beyond the most it holds.
    bool isSettled(Way way, int most)
    {
        look();
        if (way == Way::Silent) {
            return count(Word::Refused) >= attempts() - most;
        }
        return count(Word::None) == 0 && (way != Way::EndlessBody || count(Word::Refused) >= attempts() - most);
    }
    int held(Way way) const
    {
        switch (way) {
        case Way::Silent:
            return count(Word::None);
        case Way::EndlessBody:
            return count(Word::Continue);
        default:
            return count(Word::Served);
        }
    }

private:
    struct CConnection
    {
        std::unique_ptr<CRawConnection> raw;
        Word word;
    };
    std::vector<CConnection> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bDone = false;
    std::thread m_trickle;
};

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small picture, or a large one that no compression makes smaller (some
// 3 MB, an answer far beyond what the buffers on its way hold).
QByteArray picture(bool large)
{
    const int side = large ? 1024 : 64;
    QImage image(side, side, QImage::Format_RGB32);
    if (large) {
        for (int y = 0; y < side; ++y) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), side);
        }
    } else {
        image.fill(QColor(40, 120, 200));
    }
    return pngOf(image);
}

QByteArray uploadForm(const QByteArray &png)
{
    return "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"background.png\"\r\n"
           "Content-Type: image/png\r\n\r\n" +
           png + "\r\n--b--\r\n";
}

// A stroke whose body goes into a file at the front (over 16 KiB).
QByteArray strokeInAFile()
{
    QByteArray points;
    for (int i = 0; i < 1500; ++i) {
        points +=
            (i ? "," : "") + QByteArray::number(100 + i % 1000) + ".125," + QByteArray::number(200 + i % 500) + ".375";
    }
    return R"({"tool": "pencil", "width": 2, "color": {"r": 0, "g": 0, "b": 255, "a": 1}, "points": [)" + points + "]}";
}

// The status of a request from the address, its whole answer read.
int answeredStatus(quint16 port, const QByteArray &source, const QByteArray &verb, const QByteArray &target,
                   const QByteArray &fields, const QByteArray &body, QByteArray *answer = nullptr)
{
    CRawConnection connection(port, source.constData());
    const QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" + fields +
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return connection.send(head + body) ? answerOf(connection, kdtest::kStateWaitMs, answer) : 0;
}

// The address a host of the network once had to be counted as the local
// user `user`: the front's gate named a local user to its edge by an address
// of 100::/64 ("100::1:" and the user's number in two groups).
QByteArray namingOf(uid_t user)
{
    return "100::1:" + QByteArray::number(user >> 16, 16) + ':' + QByteArray::number(user & 0xffff, 16);
}

// The attacker's source-th address in the row: of a range of the loopback's
// of the row's own, of a /64 of its own, the IPv6 loopback's or the naming
// of the run's user.
QByteArray attackerAddress(Key key, int row, int source)
{
    switch (key) {
    case Key::IPv6Addresses:
        return QStringLiteral("fd00:1:0:%1::%2").arg(row, 0, 16).arg(source + 1, 0, 16).toLatin1();
    case Key::LocalUserOnIPv6:
        return "::1";
    case Key::RunUsersNaming:
        return namingOf(::getuid());
    default:
        return QStringLiteral("127.%1.0.%2").arg(row).arg(source + 1).toLatin1();
    }
}

// The socket's user of the attacker's connections: another local user's,
// or the source's.
uid_t attackerOwner(Key key)
{
    return isLocalUser(key) ? kNobody : CRawConnection::kOwnerOfSource;
}

// The member's address in the row, apart from the attacker's, a client of
// its own in each row: the front's rates of sign-ins and uploads count per
// client.
QByteArray memberAddress(bool ipv6, int row)
{
    return ipv6 ? QStringLiteral("fd00:1:0:%1::1").arg(0x1000 + row, 0, 16).toLatin1()
                : QStringLiteral("127.200.%1.1").arg(row).toLatin1();
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Key)

class TestFrontPlaces : public CFrontFixture
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void aMemberIsServedWhileAnAttackerHolds_data();
    void aMemberIsServedWhileAnAttackerHolds();

private:
    CStage *stage(bool ipv6);
    QString prepare(CStage &stage, const QByteArray &source);
    QString servedMember(const CStage &stage, int memberIndex, const QByteArray &source, Place place);
    void askWithoutPause(const CStage &stage, int row, Key key, const QByteArray &member, int memberIndex);

    std::unique_ptr<CStage> m_stages[2];
    std::unique_ptr<CAttack> m_attack;
    CStage *m_current = nullptr;
    int m_row = 0;
};

void TestFrontPlaces::cleanupTestCase()
{
    m_attack.reset();
    for (auto &stage : m_stages) {
        stage.reset();
    }
}

// The row's holds go, and the front lets go of every connection before the next row.
void TestFrontPlaces::cleanup()
{
    m_attack.reset();
    if (m_current && m_current->front->isRunning()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_current->front->clientConnections(), 0, kdtest::kStateWaitMs);
    }
    m_current = nullptr;
}

// Signs the attacker in, kSignIns times with a whiteboard token each, and
// the members he aims at; draws a board whose answers are large. What
// failed, or empty.
QString TestFrontPlaces::prepare(CStage &stage, const QByteArray &source)
{
    const quint16 port = stage.front->port();
    for (int i = 0; i < kSignIns; ++i) {
        stage.tokens << signedIn(port, source.constData(), kOtherSignIn);
        stage.jwts << boardToken(port, source.constData(), stage.tokens.last(), 100 + i);
        if (stage.jwts.last().isEmpty()) {
            return QStringLiteral("the attacker's sign-in %1").arg(i);
        }
    }
    // Members in meeting 80001 (in it from the start: one who joins leaves
    // once his engine stops asking for the meeting's state), each aimed at
    // in turn.
    for (const char *signIn : {kSignIn, R"({"account": "jokafor", "password": "Harbour#2026"})"}) {
        const QByteArray token = signedIn(port, source.constData(), signIn);
        const QByteArray jwt = token.isEmpty() ? token : boardToken(port, source.constData(), token, 1);
        if (jwt.isEmpty()) {
            return QStringLiteral("the sign-in %1").arg(QLatin1String(signIn));
        }
        stage.members.append({signIn, token.left(16), jwt.left(jwt.indexOf('.'))});
    }
    return drawLargeBoard(port, source.constData(), stage.jwts.first()) ? QString() : QStringLiteral("the board");
}

CStage *TestFrontPlaces::stage(bool ipv6)
{
    std::unique_ptr<CStage> &stage = m_stages[ipv6 ? 1 : 0];
    if (!stage) {
        stage = std::make_unique<CStage>();
        // A list of users of some two mebibytes: a large answer.
        stage->front = std::make_unique<CFrontedServer>(QStringList{"--generate-users", "5000"}, false, ipv6);
        stage->problem = stage->front->isRunning() ? prepare(*stage, ipv6 ? "fd00:1:0:ffff::1" : "127.201.0.1")
                                                   : QStringLiteral("the front did not start");
    }
    return stage.get();
}

// What the member asks for, each answered as it should be: empty, or what was not.
QString TestFrontPlaces::servedMember(const CStage &stage, int memberIndex, const QByteArray &source, Place place)
{
    const quint16 port = stage.front->port();
    QStringList failed;
    const auto expect = [&failed](const char *what, int status, int expected) {
        if (status != expected) {
            failed << QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(status);
        }
        return status == expected;
    };
    QByteArray answer;
    if (!expect("sign-in",
                answeredStatus(port, source, "POST", "/api/engine/v1/login", QByteArray(),
                               stage.members.at(memberIndex).signIn, &answer),
                200)) {
        return failed.join(", ");
    }
    const QByteArray token = QJsonDocument::fromJson(answer).object().value("token").toString().toLatin1();
    expect("meetings list",
           answeredStatus(port, source, "GET", "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token, {}, {}), 200);
    const QByteArray jwt = boardToken(port, source.constData(), token, 1);
    expect("board token", jwt.isEmpty() ? 0 : 200, 200);
    expect("board", answeredStatus(port, source, "GET", "/acs/board?since=0&jwt=" + jwt, {}, {}), 200);
    // A picture only where pictures are held: an account uploads so many a minute.
    switch (place) {
    case Place::Pictures:
        expect("avatar upload",
               answeredStatus(port, source, "POST", "/api/engine/v1/avatar?token=" + token, {}, picture(false)), 200);
        break;
    case Place::Uploads:
        expect("background upload",
               answeredStatus(port, source, "POST", "/acs/upload",
                              "Cookie: jwt=" + jwt + "\r\nContent-Type: multipart/form-data; boundary=b\r\n",
                              uploadForm(picture(false))),
               200);
        break;
    default:
        expect("feedback upload",
               answeredStatus(port, source, "POST", "/api/engine/v1/feedback?contact=member&token=" + token, {},
                              QByteArray(1024, 'z')),
               200);
        break;
    }
    if (place == Place::BodiesInFiles) {
        expect("stroke", answeredStatus(port, source, "POST", "/acs/strokes?jwt=" + jwt, {}, strokeInAFile()), 200);
    }
    return failed.join(", ");
}

void TestFrontPlaces::aMemberIsServedWhileAnAttackerHolds_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<Way>("way");
    QTest::addColumn<Key>("key");
    for (Place place : {Place::Connections, Place::RequestsAtOnce, Place::RequestRate, Place::LargeAnswers,
                        Place::BoardAnswers, Place::BodiesInFiles, Place::Feedbacks, Place::Pictures, Place::Uploads}) {
        for (Way way : {Way::EndlessHead, Way::EndlessBody, Way::SlowReader, Way::IdleKeptAlive,
                        Way::AskingWithoutPause, Way::Silent}) {
            for (Key key : {Key::IPv4Addresses, Key::IPv6Addresses, Key::MadeUpTokens, Key::MadeUpWithKey,
                            Key::TokenNamedTwice, Key::TokenInOtherCase, Key::TokenPercentEncoded, Key::BearerAfterTab,
                            Key::LocalUser, Key::LocalUserOnIPv6, Key::RunUsersNaming}) {
                if (applies(place, way, key)) {
                    QTest::addRow("%s, %s, %s", kPlaceNames[int(place)], kWayNames[int(way)], kKeyNames[int(key)])
                        << place << way << key;
                }
            }
        }
    }
}

// The attacker takes all he can of the place, from all his addresses,
// keyed every way he varies: the member, at an address of his own, is
// served meanwhile, and the attacker has no more than the README's share.
void TestFrontPlaces::aMemberIsServedWhileAnAttackerHolds()
{
    QFETCH(Place, place);
    QFETCH(Way, way);
    QFETCH(Key, key);
    const bool ipv6 = onIPv6(key);
    if (ipv6 && !noNetwork().isEmpty()) {
        QSKIP(qPrintable(noNetwork()));
    }
    if (isLocalUser(key) && !canActAsOtherUsers()) {
        QSKIP(kNoOtherUsers);
    }
    CStage *stage = this->stage(ipv6);
    QVERIFY2(stage->problem.isEmpty(), qPrintable(stage->problem));
    m_current = stage;
    const int row = ++m_row;
    const int memberIndex = row % stage->members.size();
    // The run's own user, on the loopback, where the attacker would pass for him.
    const QByteArray runsUser = ipv6 ? "::1" : "127.0.0.1";
    const QByteArray member = key == Key::RunUsersNaming ? runsUser : memberAddress(ipv6, row);
    const auto attacker = [key, row](int source) { return attackerAddress(key, row, source); };
    const uid_t owner = attackerOwner(key);
    const quint16 port = stage->front->port();
    if (way == Way::AskingWithoutPause) {
        askWithoutPause(*stage, row, key, member, memberIndex);
        return;
    }
    if (place == Place::LargeAnswers && key == Key::BearerAfterTab) {
        // The background, a picture no compression makes small, is the whiteboard's large answer.
        QCOMPARE(answeredStatus(port, attacker(0), "POST", "/acs/upload",
                                "Cookie: jwt=" + stage->jwts.first() +
                                    "\r\nContent-Type: multipart/form-data; boundary=b\r\n",
                                uploadForm(picture(true))),
                 200);
    }

    const int most = mostHeld(place, way, key);
    const TokenIn tokenIn = tokenOf(place, key);
    const CMember &aimedAt = stage->members.at(memberIndex);
    // A hold the front ends by its own bound (a head or a body within its
    // time) may end before a loaded machine has served the member: that
    // try shows nothing either way, and the attack is made again.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        m_attack = std::make_unique<CAttack>();
        for (int source = 0; source < sourcesOf(place, key); ++source) {
            for (int i = 0; i < attemptsPerSource(place); ++i) {
                const CNamed token = named(tokenIn, key, *stage, aimedAt, source * attemptsPerSource(place) + i);
                m_attack->open(port, attacker(source), attackHead(place, way, tokenIn, token), way, owner);
            }
        }
        if (way == Way::EndlessBody) {
            m_attack->trickle();
        }
        const bool settled =
            kdtest::waitForState([this, way, most] { return m_attack->isSettled(way, most); }, kdtest::kStateWaitMs);
        // Connections that say nothing hold their share until the front's
        // head time ends them, all of it: as the front settled.
        const int heldAtSettle = m_attack->held(way);
        const QString notServed = servedMember(*stage, memberIndex, member, place);
        QVERIFY2(notServed.isEmpty(), qPrintable(notServed));
        if (isLocalUser(key)) {
            const qint64 ms = signInAndList(port, runsUser);
            QVERIFY2(ms >= 0, "the run's own user was not served");
        }
        const int held = way == Way::Silent ? heldAtSettle : m_attack->held(way);
        const QString heldText = QStringLiteral("held %1 of %2 (the most: %3), refused %4")
                                     .arg(held)
                                     .arg(m_attack->attempts())
                                     .arg(most)
                                     .arg(m_attack->count(Word::Refused));
        const bool withinShare = settled && (way == Way::Silent ? held == most : held <= most);
        if (!withinShare && attempt < kTries) {
            // On a loaded machine the front's own bound may end a hold (a
            // slow reader's answer past its time) before it has had its word
            // on every other request, and a later one of the attacker's takes
            // the place it gave back: that try shows nothing either way. A
            // share larger than the README's shows on every try.
            m_attack.reset();
            QTRY_COMPARE_WITH_TIMEOUT(stage->front->clientConnections(), 0, kdtest::kStateWaitMs);
            continue;
        }
        QVERIFY2(withinShare, qPrintable(heldText));
        if (most >= m_attack->attempts()) {
            return;
        }
        // The attacker's holds were there all along: one more of his is refused still.
        bool heldThroughout = false;
        {
            CAttack oneMore;
            oneMore.open(port, attacker(0), attackHead(place, way, tokenIn, named(tokenIn, key, *stage, aimedAt, 0)),
                         way, owner);
            heldThroughout = kdtest::waitForState(
                [&oneMore] {
                    oneMore.look();
                    return oneMore.count(Word::Refused) == 1;
                },
                kdtest::kStateWaitMs);
        }
        // Connections that say nothing are refused, not ended by a wait of
        // the front's that they outlast: the attacker's share is still his.
        if (heldThroughout && way == Way::Silent) {
            m_attack->look();
            heldThroughout = m_attack->held(way) == most;
        }
        if (heldThroughout) {
            return;
        }
        QVERIFY2(attempt < kTries, "the attacker's holds had gone before the member's requests were all answered");
        m_attack.reset();
        QTRY_COMPARE_WITH_TIMEOUT(stage->front->clientConnections(), 0, kdtest::kStateWaitMs);
    }
}

// The attacker's requests without a pause between them, one connection of
// each address asking them all at once: the front serves no more of them
// than its rate lets a client have (its burst and 100 a second), and
// the member is served once the attacker has had them.
void TestFrontPlaces::askWithoutPause(const CStage &stage, int row, Key key, const QByteArray &member, int memberIndex)
{
    const int sources = sourcesOf(Place::RequestRate, key);
    const int each = attemptsPerSource(Place::RequestRate);
    QElapsedTimer clock;
    clock.start();
    // A connection is kept for 1000 requests at most.
    constexpr int kPerConnection = 1000;
    const int connectionsEach = (each + kPerConnection - 1) / kPerConnection;
    std::vector<std::unique_ptr<CRawConnection>> connections;
    // At the run's user's old naming, the attacker names him in a field too.
    const QByteArray naming =
        key == Key::RunUsersNaming ? "X-Confserver-Client: uid:" + QByteArray::number(::getuid()) + "\r\n" : "";
    QByteArray asked;
    for (int i = 0; i < each / connectionsEach; ++i) {
        asked += "GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n" + naming + "\r\n";
    }
    for (int source = 0; source < sources; ++source) {
        const QByteArray address = attackerAddress(key, row, source);
        for (int i = 0; i < connectionsEach; ++i) {
            connections.push_back(std::make_unique<CRawConnection>(stage.front->port(), address.constData()));
            QVERIFY(connections.back()->send(asked));
        }
    }
    int served = 0;
    for (auto &connection : connections) {
        for (int i = 0; i < each / connectionsEach; ++i) {
            const int status = answerOf(*connection, kdtest::kStateWaitMs);
            QVERIFY2(status == 200 || status == 429, qPrintable(QString::number(status)));
            served += status == 200 ? 1 : 0;
        }
    }
    // Its bucket: the burst, the request that finds it empty, and what
    // drained while the attacker asked (this clock runs longer than the front's).
    const int clients = clientsOf(Place::RequestRate, key);
    const qint64 most = clients * (kRateBurst + 2 + 100 * (clock.elapsed() + 999) / 1000);
    const QString notServed = servedMember(stage, memberIndex, member, Place::RequestRate);
    QVERIFY2(notServed.isEmpty(), qPrintable(notServed));
    QVERIFY2(served <= most,
             qPrintable(QStringLiteral("served %1 of %2 (the most: %3)").arg(served).arg(sources * each).arg(most)));
}

KD_FRONT_TEST_MAIN(TestFrontPlaces)
#include "tst_frontplaces.moc"

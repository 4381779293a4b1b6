#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "statewait.h"
#include "testnetwork.h"

namespace {

// A TCP connection of this machine's, both ends open in the test: the
// client's socket made as `owner`, through IPv4, IPv6, an IPv6 socket that
// reaches an IPv4 address (mapped), or an IPv4 one that reaches a server of
// both (which names it by its mapped address).
class CLocalConnection
{
public:
    enum class Kind { Ipv4, Ipv6, Mapped, ToBoth };

    CLocalConnection(Kind kind, uid_t owner)
    {
        const bool ipv4Server = kind == Kind::Ipv4 || kind == Kind::Mapped;
        sockaddr_storage server{};
        socklen_t length = ipv4Server ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (ipv4Server) {
            auto *address = reinterpret_cast<sockaddr_in *>(&server);
            address->sin_family = AF_INET;
            address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else {
            auto *address = reinterpret_cast<sockaddr_in6 *>(&server);
            address->sin6_family = AF_INET6;
            address->sin6_addr = in6addr_loopback;
        }
        m_listener = ::socket(server.ss_family, SOCK_STREAM, 0);
        const int both = 0;
        if (kind == Kind::ToBoth) {
            reinterpret_cast<sockaddr_in6 *>(&server)->sin6_addr = in6addr_any;
            ::setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof(both));
        }
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&server), length) != 0 || ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&server), &length) != 0) {
            return;
        }
        sockaddr_in6 mapped{};
        if (kind == Kind::Mapped) {
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = reinterpret_cast<sockaddr_in *>(&server)->sin_port;
            ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
        }
        sockaddr_in loopback{};
        if (kind == Kind::ToBoth) {
            loopback.sin_family = AF_INET;
            loopback.sin_port = reinterpret_cast<sockaddr_in6 *>(&server)->sin6_port;
            loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        const int ownUser = ::setfsuid(owner);
        m_client = ::socket(kind == Kind::Ipv4 || kind == Kind::ToBoth ? AF_INET : AF_INET6, SOCK_STREAM, 0);
        ::setfsuid(uid_t(ownUser));
        bool connected = false;
        switch (kind) {
        case Kind::Mapped:
            connected = ::connect(m_client, reinterpret_cast<sockaddr *>(&mapped), sizeof(mapped)) == 0;
            break;
        case Kind::ToBoth:
            connected = ::connect(m_client, reinterpret_cast<sockaddr *>(&loopback), sizeof(loopback)) == 0;
            break;
        default:
            connected = ::connect(m_client, reinterpret_cast<sockaddr *>(&server), length) == 0;
        }
        m_accepted = connected ? ::accept(m_listener, nullptr, nullptr) : -1;
        // As the front sees the client: its address and port, and the server's.
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof(peer);
        sockaddr_storage local{};
        socklen_t localLength = sizeof(local);
        if (m_accepted >= 0 && ::getpeername(m_accepted, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0 &&
            ::getsockname(m_accepted, reinterpret_cast<sockaddr *>(&local), &localLength) == 0) {
            m_address = textOf(peer, &m_port);
            m_serverAddress = textOf(local, &m_serverPort);
        }
    }
    ~CLocalConnection()
    {
        for (const int socket : {m_client, m_accepted, m_listener}) {
            if (socket >= 0) {
                ::close(socket);
            }
        }
    }
    CLocalConnection(const CLocalConnection &) = delete;
    CLocalConnection &operator=(const CLocalConnection &) = delete;

    // The client closes its end, and its socket is gone from its user.
    void closeClient()
    {
        ::close(m_client);
        m_client = -1;
    }
    // The question of the client's owner, as the gate asks it.
    QByteArray query() const
    {
        return "address=" + m_address + "&port=" + QByteArray::number(m_port) + "&server=" + m_serverAddress +
               "&serverPort=" + QByteArray::number(m_serverPort);
    }
    bool isOpen() const { return !m_address.isEmpty(); }

private:
    static QByteArray textOf(const sockaddr_storage &address, int *port)
    {
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
            *port = ntohs(v4->sin_port);
            return ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        }
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        *port = ntohs(v6->sin6_port);
        return ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
    }

    int m_listener = -1;
    int m_client = -1;
    int m_accepted = -1;
    QByteArray m_address;
    QByteArray m_serverAddress;
    int m_port = 0;
    int m_serverPort = 0;
};

} // namespace

Q_DECLARE_METATYPE(CLocalConnection::Kind)

// Whom the front counts a connection or a request for: a host of the
// network by its address (addresses.map beside nginx.conf, one rule for its
// gate and its edge), a local user by the socket he connects from
// (owner.lua, which the gate asks), run by nginx as the front runs them:
// addresses of other machines, which no test connects from, and the
// sockets of this machine's users, which share its loopback addresses.
class TestFrontClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyOfAddress_data();
    void keyOfAddress();
    void keyOfLocalSocket_data();
    void keyOfLocalSocket();
    void ownerOfNoSocket_data();
    void ownerOfNoSocket();

private:
    // The answer of the front's socket `socket` to a GET of `target` with
    // the fields given; "status N" for another than 200.
    QByteArray ask(const QString &socket, const QByteArray &target, const QByteArray &fields = QByteArray()) const;
    // The key the rule gives a client at the address.
    QByteArray keyOf(const QByteArray &address) const { return ask("key.sock", "/", "X-Address: " + address + "\r\n"); }
    // The owner of the loopback socket the query names (address, port, server, serverPort).
    QByteArray ownerOf(const QByteArray &query) const { return ask("owner.sock", "/owner?" + query); }

    QTemporaryDir m_folder;
    QProcess m_nginx;
};

void TestFrontClients::initTestCase()
{
    const QString folder = m_folder.path();
    QFile config(folder + "/nginx.conf");
    QVERIFY(config.open(QIODevice::WriteOnly));
    // nginx started by root would run its workers as another user, as the
    // front's does not (front.sh).
    if (::geteuid() == 0) {
        config.write("user root root;\n");
    }
    // The key of the address a request names (as the places take the
    // edge's word), as it is: bytes.
    config.write(QStringLiteral("daemon off;\n"
                                "pid %1/nginx.pid;\n"
                                "error_log %1/error.log error;\n"
                                "load_module /usr/lib/nginx/modules/ndk_http_module.so;\n"
                                "load_module /usr/lib/nginx/modules/ngx_http_lua_module.so;\n"
                                "events {}\n"
                                "http {\n"
                                "    access_log off;\n"
                                "    client_body_temp_path %1/body;\n"
                                "    proxy_temp_path %1/proxy;\n"
                                "    fastcgi_temp_path %1/fastcgi;\n"
                                "    uwsgi_temp_path %1/uwsgi;\n"
                                "    scgi_temp_path %1/scgi;\n"
                                "    lua_package_path \"%2/?.lua;;\";\n"
                                "    map $binary_remote_addr $key { include %2/addresses.map; }\n"
                                "    server {\n"
                                "        listen unix:%1/key.sock;\n"
                                "        set_real_ip_from unix:;\n"
                                "        real_ip_header X-Address;\n"
                                "        location / { return 200 \"$key\"; }\n"
                                "    }\n"
                                "    server {\n"
                                "        listen unix:%1/owner.sock;\n"
                                "        location = /owner { content_by_lua_block { require('owner').answer() } }\n"
                                "    }\n"
                                "}\n")
                     .arg(folder, QStringLiteral(CONFSERVER_SOURCE_DIR "/front"))
                     .toUtf8());
    config.close();
    m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    m_nginx.start("nginx", {"-p", folder, "-c", folder + "/nginx.conf", "-e", folder + "/error.log"});
    QVERIFY(m_nginx.waitForStarted(kdtest::kStateWaitMs));
    const auto listening = [this, folder] {
        return m_nginx.state() != QProcess::Running || QFileInfo(folder + "/nginx.pid").size() > 0;
    };
    QVERIFY(kdtest::waitForState(listening, kdtest::kStateWaitMs));
    QCOMPARE(m_nginx.state(), QProcess::Running);
}

void TestFrontClients::cleanupTestCase()
{
    m_nginx.terminate();
    if (!m_nginx.waitForFinished(10000)) {
        m_nginx.kill();
        m_nginx.waitForFinished();
    }
}

QByteArray TestFrontClients::ask(const QString &socketName, const QByteArray &target, const QByteArray &fields) const
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_folder.filePath(socketName));
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    QByteArray answer;
    const QByteArray ask = "GET " + target + " HTTP/1.0\r\n" + fields + "\r\n";
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::send(socket, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL) == ask.size()) {
        pollfd readable{socket, POLLIN, 0};
        char bytes[4096];
        ssize_t read = 0;
        while (::poll(&readable, 1, kdtest::kStateWaitMs) > 0 && (read = ::recv(socket, bytes, sizeof(bytes), 0)) > 0) {
            answer.append(bytes, int(read));
        }
    }
    ::close(socket);
    const int body = answer.indexOf("\r\n\r\n");
    return answer.startsWith("HTTP/1.1 200") && body > 0 ? answer.mid(body + 4) : "status " + answer.mid(9, 3);
}

void TestFrontClients::keyOfAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("key");
    const QByteArray ipv4 = QByteArray::fromHex("6ec0000207");
    const QByteArray itsNetwork = QByteArray::fromHex("6e20010db800010002");
    QTest::newRow("IPv4") << QByteArray("192.0.2.7") << ipv4;
    QTest::newRow("IPv6, its /64") << QByteArray("2001:db8:1:2:3:4:5:6") << itsNetwork;
    QTest::newRow("another host of that /64") << QByteArray("2001:db8:1:2::9") << itsNetwork;
    QTest::newRow("IPv4 on an IPv6 socket") << QByteArray("::ffff:192.0.2.7") << ipv4;
    // Bytes of a line's end or none in an address are an address's like any.
    QTest::newRow("IPv6 of line ends") << QByteArray("d0a:d0a::") << QByteArray::fromHex("6e0d0a0d0a00000000");
    QTest::newRow("IPv4 of zeros") << QByteArray("0.0.0.9") << QByteArray::fromHex("6e00000009");
    // Hosts of the network whatever their address looks like: one that
    // begins as the loopback's IPv4 range, and one the front once read as
    // its naming of the local user root.
    QTest::newRow("IPv6 beginning with 127") << QByteArray("7f00::1") << QByteArray::fromHex("6e7f00000000000000");
    QTest::newRow("the old naming of root") << QByteArray("100::1:0:0") << QByteArray::fromHex("6e0100000000000000");
    // Loopback addresses name no client: the owner of the socket tells.
    QTest::newRow("127.0.0.1") << QByteArray("127.0.0.1") << QByteArray();
    QTest::newRow("elsewhere in 127/8") << QByteArray("127.45.6.7") << QByteArray();
    QTest::newRow("::1") << QByteArray("::1") << QByteArray();
    QTest::newRow("mapped 127.0.0.1") << QByteArray("::ffff:127.0.0.1") << QByteArray();
}

// Every share of the front counts a host of the network by the key of its
// address: an IPv4 address, an IPv6 address's /64.
void TestFrontClients::keyOfAddress()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, key);
    QCOMPARE(keyOf(address).toHex(), key.toHex());
}

void TestFrontClients::keyOfLocalSocket_data()
{
    QTest::addColumn<CLocalConnection::Kind>("kind");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("closed");
    QTest::newRow("IPv4") << CLocalConnection::Kind::Ipv4 << false << false;
    QTest::newRow("IPv6") << CLocalConnection::Kind::Ipv6 << false << false;
    QTest::newRow("IPv6 socket to IPv4") << CLocalConnection::Kind::Mapped << false << false;
    QTest::newRow("IPv4 to a server of both") << CLocalConnection::Kind::ToBoth << false << false;
    QTest::newRow("another user's, IPv4") << CLocalConnection::Kind::Ipv4 << true << false;
    QTest::newRow("another user's, IPv6") << CLocalConnection::Kind::Ipv6 << true << false;
    QTest::newRow("closed by its user") << CLocalConnection::Kind::Ipv4 << false << true;
    QTest::newRow("IPv6, closed by its user") << CLocalConnection::Kind::Ipv6 << false << true;
}

// A loopback client is the user who owns its socket while it is open: the
// number the gate names him by to the layers after it.
void TestFrontClients::keyOfLocalSocket()
{
    QFETCH(CLocalConnection::Kind, kind);
    QFETCH(bool, otherUser);
    QFETCH(bool, closed);
    if (otherUser && !canActAsOtherUsers()) {
        QSKIP(kNoOtherUsers);
    }
    const uid_t owner = otherUser ? 54321 : ::getuid();
    CLocalConnection connection(kind, owner);
    QVERIFY(connection.isOpen());
    if (closed) {
        connection.closeClient();
    }
    QCOMPARE(ownerOf(connection.query()), closed ? QByteArray("status 404") : QByteArray::number(owner));
}

void TestFrontClients::ownerOfNoSocket_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("ports nothing listens on") << QByteArray("address=127.0.0.1&port=1&server=127.0.0.1&serverPort=2");
    QTest::newRow("IPv6, nothing there") << QByteArray("address=::1&port=1&server=::1&serverPort=2");
    QTest::newRow("families apart") << QByteArray("address=127.0.0.1&port=1&server=::1&serverPort=2");
    QTest::newRow("no address") << QByteArray("address=localhost&port=1&server=127.0.0.1&serverPort=2");
    QTest::newRow("port 0") << QByteArray("address=127.0.0.1&port=0&server=127.0.0.1&serverPort=2");
    QTest::newRow("port beyond") << QByteArray("address=127.0.0.1&port=65536&server=127.0.0.1&serverPort=2");
    QTest::newRow("part of a port") << QByteArray("address=127.0.0.1&port=1.5&server=127.0.0.1&serverPort=2");
    QTest::newRow("named twice") << QByteArray("address=127.0.0.1&address=::1&port=1&server=127.0.0.1&serverPort=2");
    QTest::newRow("nothing") << QByteArray();
}

// A question that names no open socket is answered, as one whose socket
// closed: no owner.
void TestFrontClients::ownerOfNoSocket()
{
    QFETCH(QByteArray, query);
    QCOMPARE(ownerOf(query), QByteArray("status 404"));
}

QTEST_GUILESS_MAIN(TestFrontClients)
#include "tst_frontclients.moc"

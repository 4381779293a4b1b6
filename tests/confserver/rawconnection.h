#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

// The front tells the clients on this machine apart by the local user who
// owns their socket, not by their loopback address, which any user may take:
// each source address of the tests but 127.0.0.1 stands for a client of its
// own, made as a user of its own (a number from the address, far above the
// machine's users); 127.0.0.1 is the test's own user. Only root makes a
// socket as another user: the others' sockets are all their own.
inline uid_t ownerOfSource(const char *source)
{
    in_addr address{};
    if (::inet_pton(AF_INET, source, &address) != 1 || address.s_addr == htonl(INADDR_LOOPBACK)) {
        return ::getuid();
    }
    return uid_t(0x10000000 + (ntohl(address.s_addr) & 0xffffff));
}

// Set by the front's tests where they make no socket as another user but
// have a network of their own (testnetwork.h): each source of the loopback
// range but 127.0.0.1 then stands for a host of that network, an IPv6 /64 of
// its own (127.a.b.c is fd00:2:a:(b * 256 + c)::1), whose connection goes to
// a server on ::1 (the front then listens on both).
inline bool &sourcesAreNetworkHosts()
{
    static bool hosts = false;
    return hosts;
}

// The address a connection from `source` comes from.
inline QByteArray sourceAddress(const char *source)
{
    in_addr address{};
    if (!sourcesAreNetworkHosts() || ::inet_pton(AF_INET, source, &address) != 1) {
        return source;
    }
    const quint32 host = ntohl(address.s_addr);
    if (host == INADDR_LOOPBACK) {
        return source;
    }
    return "fd00:2:" + QByteArray::number((host >> 16) & 0xff, 16) + ':' + QByteArray::number(host & 0xffff, 16) +
           "::1";
}

// A connection of the test's own to a server on 127.0.0.1, from an
// address of the loopback range (and its user, above), or to one on ::1
// from an IPv6 address (source's family), sending and reading bytes as they
// are.
class CRawConnection
{
public:
    // receiveBuffer: what the kernel holds of the server's bytes unread; 0:
    // its own default. An IPv6 source is bound whether or not the loopback
    // holds it: a network the test routes to the loopback as a whole
    // ("local" route) gives it as many sources as it likes. owner: the
    // socket's user, another than the source's (root only).
    explicit CRawConnection(quint16 port, const char *source = "127.0.0.1", int receiveBuffer = 0,
                            uid_t owner = kOwnerOfSource)
    {
        const QByteArray from = sourceAddress(source);
        const bool ipv6 = from.contains(':');
        // A socket belongs to the thread's file system user when it is made:
        // the other threads keep theirs.
        const int ownUser = ::setfsuid(owner == kOwnerOfSource ? ownerOfSource(source) : owner);
        m_socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        ::setfsuid(uid_t(ownUser));
        if (receiveBuffer > 0) {
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        m_bConnected = ipv6 ? connectIPv6(port, from.constData()) : connectIPv4(port, from.constData());
        // A send that the server does not take within the time fails.
        const timeval sendTime{2, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &sendTime, sizeof(sendTime));
    }
    ~CRawConnection() { ::close(m_socket); }
    CRawConnection(const CRawConnection &) = delete;
    CRawConnection &operator=(const CRawConnection &) = delete;

    static constexpr uid_t kOwnerOfSource = uid_t(-1);

    bool isConnected() const { return m_bConnected; }
    int descriptor() const { return m_socket; }
    // Ends the sending side: the server reads the end of the request.
    void endSending() { ::shutdown(m_socket, SHUT_WR); }
    bool send(const QByteArray &bytes)
    {
        return ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The head of the answer that arrives within the time, its blank line
    // included; what came of the body stays for read(). Empty when none came whole.
    QByteArray head(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_unread.contains("\r\n\r\n") && readSome(int(timeoutMs - clock.elapsed())) > 0) {
        }
        const int end = m_unread.indexOf("\r\n\r\n");
        if (end < 0) {
            return QByteArray();
        }
        const QByteArray head = m_unread.left(end + 4);
        m_unread.remove(0, end + 4);
        return head;
    }
    // Up to `bytes` of what came after the head or arrives within the time;
    // fewer when the server closes the connection or the time runs out.
    QByteArray read(int bytes, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_unread.size() < bytes && readSome(int(timeoutMs - clock.elapsed())) > 0) {
        }
        const QByteArray taken = m_unread.left(bytes);
        m_unread.remove(0, taken.size());
        return taken;
    }
    // Keeps what comes within the time; true once the server has closed the connection.
    bool ends(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (readSome(int(timeoutMs - clock.elapsed())) > 0) {
        }
        return m_bEnded;
    }
    // The server closed the connection, as far as it was read.
    bool hasEnded() const { return m_bEnded; }
    // Reads at most `most` bytes of what has come, without waiting, for
    // read() and head() or, unkept, to be forgotten: a client that reads at
    // a pace of its own. False once the server has closed the connection.
    bool take(int most, bool keep = true)
    {
        const int before = m_unread.size();
        readSome(0, most);
        if (!keep) {
            m_unread.truncate(before);
        }
        return !m_bEnded;
    }
    // How many bytes of the server's have been read so far.
    qint64 received() const { return m_received; }
    // The status of the answer that arrives within the time; -1 when the
    // server closes the connection without one, 0 when nothing came.
    int status(int timeoutMs)
    {
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            pollfd readable{m_socket, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t read = ::recv(m_socket, buffer, sizeof(buffer), 0);
            if (read <= 0) {
                return -1;
            }
            answer.append(buffer, int(read));
            if (answer.contains("\r\n")) {
                const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
                return words.size() >= 2 ? words.at(1).toInt() : -1;
            }
        }
        return 0;
    }

private:
    bool connectIPv4(quint16 port, const char *source)
    {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        sockaddr_in to = from;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::inet_pton(AF_INET, source, &from.sin_addr) == 1 && bindAndConnect(from, to);
    }
    bool connectIPv6(quint16 port, const char *source)
    {
        const int on = 1;
        ::setsockopt(m_socket, SOL_IP, IP_FREEBIND, &on, sizeof(on));
        sockaddr_in6 from{};
        from.sin6_family = AF_INET6;
        sockaddr_in6 to = from;
        to.sin6_port = htons(port);
        to.sin6_addr = in6addr_loopback;
        return ::inet_pton(AF_INET6, source, &from.sin6_addr) == 1 && bindAndConnect(from, to);
    }
    template <typename Address> bool bindAndConnect(Address from, Address to)
    {
        return ::bind(m_socket, reinterpret_cast<sockaddr *>(&from), sizeof(from)) == 0 &&
               ::connect(m_socket, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
    }

    // Bytes read into m_unread within the time, at most `most`; 0 when none
    // came, -1 when the connection ended.
    int readSome(int timeoutMs, int most = 4096)
    {
        pollfd readable{m_socket, POLLIN, 0};
        if (m_bEnded || ::poll(&readable, 1, std::max(timeoutMs, 0)) <= 0) {
            return m_bEnded ? -1 : 0;
        }
        char buffer[4096];
        const ssize_t read = ::recv(m_socket, buffer, size_t(std::min<int>(most, sizeof(buffer))), 0);
        if (read <= 0) {
            m_bEnded = true;
            return -1;
        }
        m_unread.append(buffer, int(read));
        m_received += read;
        return int(read);
    }

    int m_socket = -1;
    bool m_bConnected = false;
    bool m_bEnded = false;
    qint64 m_received = 0;
    QByteArray m_unread;
};

// The value of a field of an answer's head; empty without it.
inline QByteArray fieldOf(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return QByteArray();
}

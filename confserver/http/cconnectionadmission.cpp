#include "http/cconnectionadmission.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace confserver {

namespace {

bool addressOf(const sockaddr_storage &address, CConnectionAdmission::Peer *peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        *peer = {text, ntohs(v4->sin_port)};
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        *peer = {text, ntohs(v6->sin6_port)};
        return true;
    }
    return false;
}

} // namespace

CConnectionAdmission::CConnectionAdmission(int largeBodiesPerAddress, int largeBodies, int anonymousLargeBodies)
    : m_largeBodiesPerAddress(largeBodiesPerAddress), m_largeBodies(largeBodies),
      m_anonymousLargeBodies(anonymousLargeBodies)
{
}

bool CConnectionAdmission::peerOf(int socket, Peer *peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return false;
    }
    if (address.ss_family == AF_UNIX) {
        // Every process of the socket file's user is the same address. Each
        // connection has a socket of its own, whose number, unlike the
        // descriptor's, no later connection takes over at once.
        struct stat status = {};
        if (::fstat(socket, &status) != 0) {
            return false;
        }
        *peer = {kLocalSocketPeer, int(status.st_ino)};
        return true;
    }
    return addressOf(address, peer);
}

bool CConnectionAdmission::localOf(int socket, Peer *address)
{
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    return ::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) == 0 && addressOf(local, address);
}

void CConnectionAdmission::shutDown(const Peer &peer, int socket)
{
    // The worker serving the connection sees it end and lets go. The socket
    // is still the connection's own while it is listed, unless the worker
    // has just closed it and another connection got its number: the peer
    // tells them apart.
    Peer current;
    if (peerOf(socket, &current) && current == peer) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

bool CConnectionAdmission::admit(int socket, Peer *peer)
{
    const bool known = peerOf(socket, peer);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!known || m_bClosed) {
        return false;
    }
    CConnection connection;
    connection.socket = socket;
    m_connections[*peer] = connection;
    return true;
}

void CConnectionAdmission::leave(const Peer &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found != m_connections.end()) {
        releaseLargeBody(found->second);
        m_connections.erase(found);
    }
}

void CConnectionAdmission::headArrived(const Peer &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found != m_connections.end()) {
        found->second.waitingForHead = false;
    }
}

CConnectionAdmission::LargeBody CConnectionAdmission::admitLargeBody(const Peer &peer, const std::string &address,
                                                                     bool signedIn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found == m_connections.end()) {
        return LargeBody::ServerBusy;
    }
    if (found->second.largeBody) {
        return LargeBody::Admitted;
    }
    const auto ofAddress = m_largeBodiesOf.find(address);
    if ((ofAddress == m_largeBodiesOf.end() ? 0 : ofAddress->second) >= m_largeBodiesPerAddress) {
        return LargeBody::AddressBusy;
    }
    if (m_largeBodyCount >= m_largeBodies || (!signedIn && m_anonymousLargeBodyCount >= m_anonymousLargeBodies)) {
        return LargeBody::ServerBusy;
    }
    ++m_largeBodiesOf[address];
    ++m_largeBodyCount;
    found->second.largeBody = true;
    found->second.address = address;
    found->second.anonymousBody = !signedIn;
    m_anonymousLargeBodyCount += signedIn ? 0 : 1;
    return LargeBody::Admitted;
}

void CConnectionAdmission::releaseLargeBody(CConnection &connection)
{
    if (!connection.largeBody) {
        return;
    }
    connection.largeBody = false;
    --m_largeBodyCount;
    if (connection.anonymousBody) {
        connection.anonymousBody = false;
        --m_anonymousLargeBodyCount;
    }
    const auto ofAddress = m_largeBodiesOf.find(connection.address);
    if (ofAddress != m_largeBodiesOf.end() && --ofAddress->second <= 0) {
        m_largeBodiesOf.erase(ofAddress);
    }
}

void CConnectionAdmission::answered(const Peer &peer, bool ending)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found == m_connections.end()) {
        return;
    }
    // The body was read and handled with the request it came with.
    releaseLargeBody(found->second);
    if (ending || m_bClosed) {
        // The answer has gone out whole. The worker would wait for a next
        // request until the client closed or the keep-alive time ran out;
        // it sees the connection end now and lets go.
        shutDown(peer, found->second.socket);
        return;
    }
    found->second.waitingForHead = true;
}

void CConnectionAdmission::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    for (const auto &connection : m_connections) {
        if (connection.second.waitingForHead) {
            shutDown(connection.first, connection.second.socket);
        }
    }
}

} // namespace confserver

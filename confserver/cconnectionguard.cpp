/*
 * Tracks accepted sockets and served connections under one mutex, so that an address cannot hold
 * too many workers, stall before its request head, or read too many large bodies at once. A socket
 * is listed by arrive() when it is accepted and waits for a worker. admit() or drop() then removes
 * it from that list, and admit() moves it into m_connections, keyed by its peer, until leave().
 * headArrived(), admitLargeBody() and answered() change the connection's state in between. A
 * watcher thread, started in the constructor and joined in the destructor, wakes every step to
 * shut overdue connections and retry makeRoom(). Ending a connection only shuts the socket down,
 * so the worker serving it sees the end and closes it itself.
 */
#include "cconnectionguard.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace confserver {

namespace {

// How often overdue heads are looked for.
constexpr std::chrono::milliseconds kWatchStep(100);

// Writes the text address and host-order port of an IPv4 or IPv6 address; for any other family it
// returns false and leaves peer untouched.
bool addressOf(const sockaddr_storage &address, CConnectionGuard::Peer *peer)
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

CConnectionGuard::CConnectionGuard(int perAddress, std::chrono::milliseconds headTime, int largeBodiesPerAddress,
                                   int largeBodies, int anonymousLargeBodies, size_t workers)
    : m_perAddress(perAddress), m_headTime(headTime), m_largeBodiesPerAddress(largeBodiesPerAddress),
      m_largeBodies(largeBodies), m_anonymousLargeBodies(anonymousLargeBodies), m_workers(workers)
{
    // Started in the body, after every member is built, because watch() takes m_mutex and reads
    // the maps from its first step.
    m_watcher = std::thread([this] { watch(); });
}

bool CConnectionGuard::peerOf(int socket, Peer *peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    // Fails for a socket whose peer is gone or not connected, as well as for an unknown family.
    return ::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0 && addressOf(address, peer);
}

bool CConnectionGuard::localOf(int socket, Peer *address)
{
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    return ::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &length) == 0 && addressOf(local, address);
}

CConnectionGuard::~CConnectionGuard()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the watcher's wait predicate sees it; the notify saves it from
        // waiting out the step, and the join must end before the members it uses are destroyed.
        m_bStopping = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

bool CConnectionGuard::arrive(int socket, Peer *peer)
{
    if (!peerOf(socket, peer)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Listed before makeRoom() so this socket counts among those wanting a worker; once closed,
    // admit() refuses it anyway, so nobody gives way.
    m_arrivals[socket] = peer->first;
    if (!m_bClosed) {
        makeRoom(&peer->first);
    }
    return true;
}

void CConnectionGuard::drop(int socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An arrival is only in m_arrivals, so nothing else needs undoing.
    m_arrivals.erase(socket);
}

void CConnectionGuard::makeRoom(const std::string *newcomer)
{
    // Connections already made to give way have their workers back soon.
    std::map<std::string, size_t> held;
    // Arrivals plus connections not already evicted. Example: 4 workers, connections A, A, B and
    // arrivals C, A give 5 wanting, so one must give way.
    size_t wanting = m_arrivals.size();
    for (const auto &connection : m_connections) {
        if (!connection.second.evicted) {
            ++held[connection.first.first];
            ++wanting;
        }
    }
    if (wanting <= m_workers) {
        return;
    }
    std::map<std::string, size_t> wouldHold;
    for (const auto &arrival : m_arrivals) {
        // Each waiting address's held count plus its arrivals; in the example, C would hold 1 and
        // A 3.
        wouldHold.emplace(arrival.second, held[arrival.second]).first->second += 1;
    }
    // Without a newcomer, the waiting address that would hold the fewest.
    const auto fewest = std::min_element(wouldHold.begin(), wouldHold.end(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
    // With newcomer C, wouldHave is 1. With no arrivals, wouldHold is empty and fewest is end(),
    // so nothing is evicted.
    const auto waiting = newcomer != nullptr ? wouldHold.find(*newcomer) : fewest;
    if (waiting == wouldHold.end()) {
        return;
    }
    const size_t wouldHave = waiting->second;
    // Only a connection that waits on its client gives way: an answer the
    // server is working on, or a whiteboard poll waiting on purpose (those
    // have limits of their own), is left alone.
    std::map<Peer, CConnection>::iterator victim = m_connections.end();
    size_t victimHeld = 0;
    for (auto connection = m_connections.begin(); connection != m_connections.end(); ++connection) {
        const CConnection &candidate = connection->second;
        const size_t ofAddress = held[connection->first.first];
        // In the example only A's connections qualify, since A holds 2 > 1 and B holds 1.
        if (candidate.evicted || !(candidate.waitingForHead || candidate.sendingBody) || ofAddress <= wouldHave) {
            continue;
        }
        // The address holding most wins; among its connections, the one whose since is oldest.
        if (victim == m_connections.end() || ofAddress > victimHeld ||
            (ofAddress == victimHeld && candidate.since < victim->second.since)) {
            victim = connection;
            victimHeld = ofAddress;
        }
    }
    if (victim != m_connections.end()) {
        // Marked so it no longer counts as wanting; each call evicts at most one.
        victim->second.evicted = true;
        shutDown(victim->first, victim->second.socket);
    }
}

void CConnectionGuard::shutDown(const Peer &peer, int socket)
{
    // The worker serving the connection sees it end and lets go. The socket
    // is still the connection's own while it is listed, unless the worker
    // has just closed it and another connection got its number: the peer
    // tells them apart.
    Peer current;
    // Its entry stays listed until the worker calls leave().
    if (peerOf(socket, &current) && current == peer) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

bool CConnectionGuard::admit(int socket, Peer *peer)
{
    const bool known = peerOf(socket, peer);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The socket stops being an arrival whether or not it is admitted.
    m_arrivals.erase(socket);
    if (!known || m_bClosed) {
        return false;
    }
    int &count = m_perAddressCount[peer->first];
    // With a cap of zero or less, operator[] has just made a zero entry, which is removed again.
    if (count >= m_perAddress) {
        if (count == 0) {
            m_perAddressCount.erase(peer->first);
        }
        return false;
    }
    ++count;
    // The head deadline counts from here.
    m_connections[*peer] = CConnection{socket, true, std::chrono::steady_clock::now()};
    return true;
}

void CConnectionGuard::leave(const Peer &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found != m_connections.end()) {
        // Releasing first brings the large-body counters down before the record goes.
        releaseLargeBody(peer, found->second);
        m_connections.erase(found);
    }
    const auto count = m_perAddressCount.find(peer.first);
    // The address is forgotten once its last connection leaves.
    if (count != m_perAddressCount.end() && --count->second <= 0) {
        m_perAddressCount.erase(count);
    }
}

void CConnectionGuard::headArrived(const Peer &peer, bool withBody)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found == m_connections.end()) {
        return;
    }
    // Clearing the flag takes it off the watcher's deadline.
    found->second.waitingForHead = false;
    found->second.sendingBody = withBody;
    if (withBody) {
        found->second.since = std::chrono::steady_clock::now();
    }
}

CConnectionGuard::LargeBody CConnectionGuard::admitLargeBody(const Peer &peer, bool signedIn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found == m_connections.end()) {
        return LargeBody::ServerBusy;
    }
    // Asking again for the same request does not count it twice.
    if (found->second.largeBody) {
        return LargeBody::Admitted;
    }
    const auto ofAddress = m_largeBodiesOf.find(peer.first);
    if ((ofAddress == m_largeBodiesOf.end() ? 0 : ofAddress->second) >= m_largeBodiesPerAddress) {
        return LargeBody::AddressBusy;
    }
    // The anonymous limit is checked only without a sign-in; the total limit applies to every
    // body.
    if (m_largeBodyCount >= m_largeBodies || (!signedIn && m_anonymousLargeBodyCount >= m_anonymousLargeBodies)) {
        return LargeBody::ServerBusy;
    }
    ++m_largeBodiesOf[peer.first];
    ++m_largeBodyCount;
    found->second.largeBody = true;
    found->second.anonymousBody = !signedIn;
    m_anonymousLargeBodyCount += signedIn ? 0 : 1;
    return LargeBody::Admitted;
}

void CConnectionGuard::releaseLargeBody(const Peer &peer, CConnection &connection)
{
    // The flags make a second release, as from leave() after answered(), do nothing.
    if (!connection.largeBody) {
        return;
    }
    connection.largeBody = false;
    --m_largeBodyCount;
    if (connection.anonymousBody) {
        connection.anonymousBody = false;
        --m_anonymousLargeBodyCount;
    }
    const auto ofAddress = m_largeBodiesOf.find(peer.first);
    if (ofAddress != m_largeBodiesOf.end() && --ofAddress->second <= 0) {
        m_largeBodiesOf.erase(ofAddress);
    }
}

void CConnectionGuard::answered(const Peer &peer, bool ending)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(peer);
    if (found == m_connections.end()) {
        return;
    }
    // The body was read and handled with the request it came with.
    releaseLargeBody(peer, found->second);
    // Once closed, every connection ends with its answer; it stays listed until leave().
    if (ending || m_bClosed) {
        // The answer has gone out whole. The worker would wait for a next
        // request until the client closed or the keep-alive time ran out;
        // it sees the connection end now and lets go.
        ::shutdown(found->second.socket, SHUT_RDWR);
        return;
    }
    found->second.sendingBody = false;
    found->second.waitingForHead = true;
    // The next head is due within m_headTime of now.
    found->second.since = std::chrono::steady_clock::now();
}

void CConnectionGuard::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    // The others are within a request; answered() shuts them, since m_bClosed is set.
    for (const auto &connection : m_connections) {
        if (connection.second.waitingForHead) {
            ::shutdown(connection.second.socket, SHUT_RDWR);
        }
    }
}

void CConnectionGuard::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate makes wait_for return true only when stopping; a timeout runs one pass with
    // the lock held.
    while (!m_wake.wait_for(lock, kWatchStep, [this] { return m_bStopping; })) {
        // Example: with a head time of 5000 ms, a connection waiting since 5.1 s ago is shut.
        const auto overdue = std::chrono::steady_clock::now() - m_headTime;
        for (const auto &connection : m_connections) {
            if (connection.second.waitingForHead && connection.second.since <= overdue) {
                shutDown(connection.first, connection.second.socket);
            }
        }
        // A connection that came while the others' workers were still
        // starting found none to make room yet.
        if (!m_bClosed) {
            // Picks for the waiting address that would hold the fewest.
            makeRoom();
        }
    }
}

} // namespace confserver

#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace confserver {

// Keeps one client from holding the server's workers and memory:
// connections from one address are counted and those over the cap are
// closed at once, a connection that has not finished its next request's
// head in time (from its accept, or from its last answer) is shut down, and
// only a few large bodies are read at once, from one address and in all,
// and only a few of them without a sign-in. When more connections want a
// worker than there are, the address that holds the most gives one up to a
// newcomer from an address that would hold fewer: the one waiting longest
// on its client is shut down.
class CConnectionGuard
{
public:
    // workers: how many connections are served at once.
    CConnectionGuard(int perAddress, std::chrono::milliseconds headTime, int largeBodiesPerAddress, int largeBodies,
                     int anonymousLargeBodies, size_t workers);
    ~CConnectionGuard();
    CConnectionGuard(const CConnectionGuard &) = delete;
    CConnectionGuard &operator=(const CConnectionGuard &) = delete;

    // A connection's peer, as the HTTP library names it in a request.
    using Peer = std::pair<std::string, int>;
    // The socket's far end, or its own address; false when it has none.
    static bool peerOf(int socket, Peer *peer);
    static bool localOf(int socket, Peer *address);

    // The socket was accepted and waits for a worker; false when it has no
    // address. With more connections wanting workers than there are, one
    // of an address holding more than the socket's would makes room.
    bool arrive(int socket, Peer *peer);
    // The arrived socket is closed unserved.
    void drop(int socket);
    // False when the socket's address has its connections already, or has
    // no address; else the connection counts until leave().
    bool admit(int socket, Peer *peer);
    void leave(const Peer &peer);
    // The connection's request head has arrived: no deadline until answered.
    // withBody: the client has a body to send, it waits on the client.
    void headArrived(const Peer &peer, bool withBody = false);
    enum class LargeBody {
        Admitted,    // counts until the connection is answered or ends
        AddressBusy, // the connection's address has its share being read
        ServerBusy,  // the server has as many as it reads at once (of its kind)
    };
    // The connection's request has a large body to be read; signedIn: it
    // comes with a sign-in.
    LargeBody admitLargeBody(const Peer &peer, bool signedIn);
    // The connection was answered: the next head is due within the time,
    // or, when the answer ends it, it is shut now.
    void answered(const Peer &peer, bool ending = false);
    // The server stops: connections waiting for a next request are shut now
    // (their workers would otherwise wait out the keep-alive time), those
    // within a request once answered, and none is admitted any more.
    void close();

private:
    struct CConnection
    {
        int socket = -1;
        bool waitingForHead = true;
        std::chrono::steady_clock::time_point since;
        bool largeBody = false;
        bool anonymousBody = false;
        bool sendingBody = false;
        bool evicted = false;
    };

    void watch();
    // With more connections wanting workers than there are, shuts down one
    // of an address that holds more than the newcomer's would; without a
    // newcomer, for the waiting address that would hold the fewest.
    void makeRoom(const std::string *newcomer = nullptr);
    // Unless the worker has just closed the socket and another connection got its number.
    static void shutDown(const Peer &peer, int socket);
    void releaseLargeBody(const Peer &peer, CConnection &connection);

    const int m_perAddress;
    const std::chrono::milliseconds m_headTime;
    const int m_largeBodiesPerAddress;
    const int m_largeBodies;
    const int m_anonymousLargeBodies;
    const size_t m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStopping = false;
    bool m_bClosed = false;
    std::map<Peer, CConnection> m_connections;
    // Accepted sockets waiting for a worker, with their address.
    std::map<int, std::string> m_arrivals;
    std::map<std::string, int> m_perAddressCount;
    std::map<std::string, int> m_largeBodiesOf;
    int m_largeBodyCount = 0;
    int m_anonymousLargeBodyCount = 0;
    std::thread m_watcher;
};

} // namespace confserver

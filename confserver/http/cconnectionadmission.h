#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace confserver {

// Keeps track of the server's open connections: reads only a few large
// bodies at once, from one client address and in all, and only a few of
// them without a sign-in; ends a connection once an answer that ends it is
// out; and, when the server stops, ends those waiting for a next request
// instead of letting their workers wait out the keep-alive time. What one
// client may hold of the connections themselves is the front's to bound
// (confserver/front/nginx.conf).
class CConnectionAdmission
{
public:
    CConnectionAdmission(int largeBodiesPerAddress, int largeBodies, int anonymousLargeBodies);
    CConnectionAdmission(const CConnectionAdmission &) = delete;
    CConnectionAdmission &operator=(const CConnectionAdmission &) = delete;

    // A connection's peer, as the HTTP library names it in a request.
    using Peer = std::pair<std::string, int>;
    // The address of every peer of a local (unix) socket.
    static constexpr const char *kLocalSocketPeer = "unix";
    // The socket's far end, or its own address; false when it has none.
    static bool peerOf(int socket, Peer *peer);
    static bool localOf(int socket, Peer *address);

    // False when the socket has no address or the server stops; else the
    // connection counts until leave().
    bool admit(int socket, Peer *peer);
    void leave(const Peer &peer);
    // The connection's request head has arrived: it is no longer idle.
    void headArrived(const Peer &peer);
    enum class LargeBody {
        Admitted,    // counts until the connection is answered or ends
        AddressBusy, // the client's address has its share being read
        ServerBusy,  // the server has as many as it reads at once (of its kind)
    };
    // The connection's request, from the client at address, has a large
    // body to be read; signedIn: it comes with a sign-in.
    LargeBody admitLargeBody(const Peer &peer, const std::string &address, bool signedIn);
    // The connection was answered; when the answer ends it, it is shut now.
    void answered(const Peer &peer, bool ending = false);
    // The server stops: connections waiting for a next request are shut now,
    // those within a request once answered, and none is admitted any more.
    void close();

private:
    struct CConnection
    {
        int socket = -1;
        bool waitingForHead = true;
        bool largeBody = false;
        bool anonymousBody = false;
        // The client the large body is counted for.
        std::string address;
    };

    // Unless the worker has just closed the socket and another connection got its number.
    static void shutDown(const Peer &peer, int socket);
    void releaseLargeBody(CConnection &connection);

    const int m_largeBodiesPerAddress;
    const int m_largeBodies;
    const int m_anonymousLargeBodies;
    std::mutex m_mutex;
    bool m_bClosed = false;
    std::map<Peer, CConnection> m_connections;
    std::map<std::string, int> m_largeBodiesOf;
    int m_largeBodyCount = 0;
    int m_anonymousLargeBodyCount = 0;
};

} // namespace confserver

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kd {
namespace sdk {

// Stands between one connection to a server and the HTTP client that reads
// it, so that no answer costs more than its route allows: past a number of
// bytes (status line, headers and body alike) or a time after the request
// was last sent a byte of, the client sees the connection end. The client
// library has no bound of its own on any of these; an answer that never ends
// would otherwise grow the program until the machine runs out of memory.
//
// Only an orderly close from the server is passed on as one: a connection
// that fails (reset, unreachable) is told apart, as the client cannot tell it
// from the close that ends an answer without a length.
class CReplyBounds
{
public:
    // Broken: the server's connection failed before it closed; what the
    // client read of an answer that ends with the close is cut.
    enum class Breach { None, Size, Time, Broken };

    CReplyBounds(uint64_t maxBytes, std::chrono::milliseconds limit);
    ~CReplyBounds();
    CReplyBounds(const CReplyBounds &) = delete;
    CReplyBounds &operator=(const CReplyBounds &) = delete;

    // Takes over the connected socket and gives the one the client is to
    // use in its place (-1 when none could be made: the socket is closed).
    int interpose(int connected);
    Breach breach() const { return m_breach.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void run();
    enum class Passed { More, Finished, Stop };

    // Moves what the client sent on to the server; false when it hung up.
    bool passRequest();
    Passed passReply();
    void end(Breach breach);

    const uint64_t m_maxBytes;
    const std::chrono::milliseconds m_limit;
    Clock::time_point m_deadline;
    int m_server = -1;
    int m_client = -1; // our end of the pair whose other end the HTTP client holds
    int m_wake[2] = {-1, -1};
    std::atomic<Breach> m_breach{Breach::None};
    uint64_t m_bytesRead = 0; // on the bounds' own thread only
    std::thread m_thread;
};

} // namespace sdk
} // namespace kd

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kd {
namespace sdk {

// Stands between one connection to a server and the HTTP client that reads
// it, so that no exchange costs more than its route allows: past a number of
// bytes of the answer (status line, headers and body alike), past a time for
// sending the request, or past a time for the answer after the server took
// the request's last byte, the client sees the connection end. The client
// library has no bound of its own on any of these; an answer that never ends
// would otherwise grow the program until the machine runs out of memory.
//
// A request counts as sent once the server's system has acknowledged every
// byte of it, not once it was handed to ours: a system buffers megabytes, so
// an upload to a slow server would read as sent long before the server had
// it. A request that is given up before that is reset, never closed: the
// bytes still queued never go, and the server, which keeps only a body that
// arrived whole, keeps nothing of it.
//
// Only an orderly close from the server is passed on as one: a connection
// that fails (reset, unreachable) is told apart, as the client cannot tell it
// from the close that ends an answer without a length. What the server said
// before it failed still reaches the client (a refusal sent before the body
// was read, say), and the rest of the request is taken from the client and
// dropped, so that the client goes on to read it.
//
// A connection kept for further exchanges (keep above 0) carries one after
// another, each within bounds of its own (begin()); between two it waits at
// most the time kept, then closes, and it closes as soon as the server ends
// it or sends anything unasked.
class CReplyBounds
{
public:
    // Sending: the request did not go in its time. Broken: the server's
    // connection failed before it closed; what the client read of an answer
    // that ends with the close is cut.
    enum class Breach { None, Size, Time, Sending, Broken };

    // limit: the time an answer may take from the request's last byte, and
    // the longest the server may go without taking a byte of a request;
    // sendLimit: the time the whole request may take (these of the first
    // exchange); keep: how long the connection waits for a further exchange
    // once one is over (0: it closes then).
    CReplyBounds(uint64_t maxBytes, std::chrono::milliseconds limit, std::chrono::milliseconds sendLimit,
                 std::chrono::milliseconds keep = std::chrono::milliseconds(0));
    ~CReplyBounds();
    CReplyBounds(const CReplyBounds &) = delete;
    CReplyBounds &operator=(const CReplyBounds &) = delete;

    // Takes over the connected socket and gives the one the client is to
    // use in its place (-1 when none could be made, or the exchange was cut
    // already: the socket is closed).
    int interpose(int connected);
    // Ends the exchange from any thread, as a breach does: the client reads
    // the end of the connection at once, and the request goes no further.
    void cut();
    // The exchange is over, the client has read its answer: true when the
    // connection waits for a further one; otherwise it is closed.
    bool finish();
    // Starts a further exchange within these bounds, on a connection that
    // finish() kept: false when it has closed since (then nothing is sent).
    bool begin(uint64_t maxBytes, std::chrono::milliseconds limit, std::chrono::milliseconds sendLimit);
    // Whether this exchange follows another on the connection.
    bool reused() const { return m_reused.load(); }
    // Whether the server sent anything in this exchange.
    bool serverSpoke() const { return m_serverSpoke.load(); }
    Breach breach() const { return m_breach.load(); }
    // Whether what the server sent begins as an HTTP answer does: no TLS
    // server says that to a plain request.
    bool answeredInHttp() const { return m_answeredInHttp.load(); }

private:
    using Clock = std::chrono::steady_clock;
    // What the owner asks of the bounds' thread, which answers it.
    enum class Command { None, Begin, Finish };
    struct Limits
    {
        uint64_t maxBytes = 0;
        std::chrono::milliseconds limit{0};
        std::chrono::milliseconds sendLimit{0};
    };

    void run();
    // One turn of the loop; false once the exchange is over.
    bool turn();
    // One turn between two exchanges.
    bool keptTurn();
    bool command(Command command, const Limits &limits);
    bool startExchange(const Limits &limits);
    bool endExchange();
    // Once the exchange has ended, what the client still writes is taken
    // and dropped, never refused: a write into a socket closed for it
    // raises a signal that ends the program. False once the client hung up.
    bool drain();
    // The wake came: cut, a command, or the bounds go. False for the latter.
    bool woken();
    // Bytes of the request the server's system has not acknowledged yet.
    uint64_t unacknowledged() const;
    bool requestPending() const { return m_toServerSent < m_toServer.size() || m_unacknowledged > 0; }
    void noteAcknowledged(Clock::time_point now);
    // The time left until the nearest bound, or a breach that is due now.
    std::chrono::milliseconds timeLeft(Clock::time_point now, Breach *due) const;
    bool takeRequest();
    void passRequest(Clock::time_point now);
    void readReply();
    bool passReply();
    void end(Breach breach);

    const std::chrono::milliseconds m_keep;
    int m_server = -1;
    int m_client = -1;      // our end of the pair whose other end the HTTP client holds
    std::mutex m_wakeMutex; // guards the wake's end that others write, m_cut and the command
    int m_wake[2] = {-1, -1};
    bool m_cut = false;
    bool m_running = false;
    Command m_command = Command::None;
    Limits m_commandLimits;
    bool m_commandDone = false;
    bool m_commandResult = false;
    std::condition_variable m_commandAnswered;
    std::atomic<bool> m_closing{false};
    std::atomic<Breach> m_breach{Breach::None};
    std::atomic<bool> m_answeredInHttp{false};
    std::atomic<bool> m_reused{false};
    std::atomic<bool> m_serverSpoke{false};

    // On the bounds' own thread only, from here on (set before it starts).
    Limits m_limits;
    bool m_kept = false;            // between two exchanges
    Clock::time_point m_keptUntil;
    Clock::time_point m_sendDeadline;
    Clock::time_point m_answerDeadline;
    Clock::time_point m_lastTaken; // the server last took a byte of the request
    std::string m_toServer;        // request bytes taken from the client
    size_t m_toServerSent = 0;     // of them, handed to the system
    uint64_t m_handed = 0;         // request bytes handed to the system, in all
    uint64_t m_acknowledged = 0;   // of them, acknowledged by the server's
    uint64_t m_unacknowledged = 0; // the rest, as last looked at
    bool m_serverTakes = true;     // false once sending failed: the rest of the request is dropped
    std::string m_toClient;        // answer bytes the client has not taken yet
    std::string m_answerStart;     // the answer's first bytes, to tell HTTP
    bool m_replyOpen = true;
    bool m_replyEndPassed = false;
    bool m_ended = false;
    uint64_t m_bytesRead = 0;
    std::thread m_thread;
};

} // namespace sdk
} // namespace kd

#pragma once

#include <chrono>
#include <cstddef>

#include <openssl/ssl.h>

#include <httplib.h>

namespace confserver {

// One connection's bytes as the HTTP library reads and writes them, over TCP
// or TLS, each wait within the server's time-outs. The library keeps a line
// of a request's head until its end comes, however long, and the head's
// fields however many: this stream hands out a head only within bounds, and
// past them ends the request and says how to refuse it.
//
// A client that sends a byte now and then, or reads its answer as slowly,
// never lets a single wait run out and would hold its worker for ever. So
// each request, its answer included, may wait for its client only so long
// in all: the pace's slack, to which every byte that goes either way adds
// its share of the minimum rate, up to the slack again. Time the server
// itself takes (a handler, an answer that waits on purpose) is not counted.
class CConnectionStream : public httplib::Stream
{
public:
    // A line of the head with its line break; the whole head with its blank line.
    static constexpr size_t kMaxHeadLine = 8 * 1024;
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    // Fields of a head: each costs the library far more than its bytes.
    static constexpr size_t kMaxHeadFields = 100;

    struct Pace
    {
        std::chrono::microseconds slack;
        size_t minBytesPerSecond = 1;
    };

    // tls: the server's context, or null for plain TCP. The socket stays the caller's.
    CConnectionStream(int socket, SSL_CTX *tls, std::chrono::microseconds readTime, std::chrono::microseconds writeTime,
                      const Pace &pace);
    ~CConnectionStream() override;
    CConnectionStream(const CConnectionStream &) = delete;
    CConnectionStream &operator=(const CConnectionStream &) = delete;

    // The TLS handshake, when there is one; false when it fails or times out.
    bool open();
    // True when the client has sent something within the time (or closed).
    bool waitForRequest(std::chrono::milliseconds time);
    // What is read next is a request's head, line by line; the request has
    // the pace's whole slack.
    void beginHead();
    // The status a head past its bounds is refused with (414: its first
    // line, 431: its fields); 0 while it is within them.
    int refusal() const { return m_refusal; }
    // Answers the refusal; the connection is to end after it.
    void sendRefusal();
    // The request, or its answer, waited for its client longer than the pace allows.
    bool isOutOfTime() const { return m_slackLeft <= std::chrono::microseconds::zero(); }
    // The connection ended in good order: TLS says so before it closes.
    void setGraceful(bool graceful) { m_bGraceful = graceful; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_socket; }

private:
    bool fill();
    bool writeAll(const char *ptr, size_t size);
    // Of the n buffered bytes about to be handed out, those that belong to
    // the head (all of them, or up to its blank line); sets the refusal when
    // they go past a bound.
    size_t takeHead(size_t n);
    bool hasPending() const;
    bool waitFor(short events, std::chrono::microseconds time) const;
    // A wait for the client within the request's slack, which it uses up.
    bool waitForClient(short events, std::chrono::microseconds time) const;
    void earn(size_t bytes);

    const int m_socket;
    SSL_CTX *const m_tls;
    SSL *m_ssl = nullptr;
    const std::chrono::microseconds m_readTime;
    const std::chrono::microseconds m_writeTime;
    const Pace m_pace;
    // Waits are made from the library's const checks as well.
    mutable std::chrono::microseconds m_slackLeft;
    char m_buffer[4096];
    size_t m_begin = 0;
    size_t m_end = 0;

    bool m_bInHead = false;
    bool m_bFirstLine = true;
    size_t m_headBytes = 0;
    size_t m_lineBytes = 0;
    size_t m_fields = 0;
    char m_previous = '\0';
    int m_refusal = 0;
    bool m_bGraceful = false;
};

} // namespace confserver

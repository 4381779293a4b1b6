/*
 * Serves the HTTP library's reads and writes over a socket, wrapped in TLS by open() when a
 * context was given. Reads go through a 4096-byte buffer that fill() refills only once it is
 * empty. While a head is being read, read() hands out only the bytes takeHead() accepts; a crossed
 * bound sets m_refusal, and from then on every read and write fails until sendRefusal(). Every
 * wait on the client draws on m_slackLeft, each byte moved earns some of it back, and beginHead()
 * restores the whole slack; the constructor calls it, and it is called again before each later
 * head.
 */
#include "http/cconnectionstream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>

#include "http/cconnectionadmission.h"

namespace confserver {

namespace {

// What to wait for before an operation that could not go on may be tried again; 0: it failed.
short retryEvents(SSL *ssl, ssize_t result, short plainEvents)
{
    // With TLS the wanted event comes from SSL_get_error and not from the operation, since a read
    // can need the socket writable and a write can need it readable.
    if (ssl) {
        switch (SSL_get_error(ssl, int(result))) {
        case SSL_ERROR_WANT_READ:
            return POLLIN;
        case SSL_ERROR_WANT_WRITE:
            return POLLOUT;
        default:
            return 0;
        }
    }
    // A plain socket waits only after a transient error; a closed peer (0) or any other errno
    // gives 0, which every caller treats as failure.
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? plainEvents : 0;
}

} // namespace

CConnectionStream::CConnectionStream(int socket, SSL_CTX *tls, std::chrono::microseconds readTime,
                                     std::chrono::microseconds writeTime, const Pace &pace)
    : m_socket(socket), m_tls(tls), m_readTime(readTime), m_writeTime(writeTime), m_pace(pace), m_slackLeft(pace.slack)
{
    beginHead();
}

CConnectionStream::~CConnectionStream()
{
    if (!m_ssl) {
        return;
    }
    // The TLS close notice is sent only for a connection marked graceful; otherwise the session is
    // just freed.
    if (m_bGraceful) {
        SSL_shutdown(m_ssl);
    }
    SSL_free(m_ssl);
}

bool CConnectionStream::open()
{
    if (!m_tls) {
        return true;
    }
    m_ssl = SSL_new(m_tls);
    if (!m_ssl || SSL_set_fd(m_ssl, m_socket) != 1) {
        return false;
    }
    for (;;) {
        const int result = SSL_accept(m_ssl);
        if (result == 1) {
            return true;
        }
        // The handshake waits with waitFor and m_readTime, so it draws nothing from the pace's
        // slack.
        const short events = retryEvents(m_ssl, result, 0);
        if (!events || !waitFor(events, m_readTime)) {
            return false;
        }
    }
}

bool CConnectionStream::waitForRequest(std::chrono::milliseconds time)
{
    // Bytes already buffered, or already decrypted inside TLS, never make poll report the socket
    // readable, so they are checked first.
    return hasPending() || waitFor(POLLIN, time);
}

void CConnectionStream::beginHead()
{
    m_bInHead = true;
    m_bFirstLine = true;
    m_headBytes = 0;
    m_lineBytes = 0;
    m_fields = 0;
    m_previous = '\0';
    m_slackLeft = m_pace.slack;
}

void CConnectionStream::sendRefusal()
{
    const std::string answer = std::string("HTTP/1.1 ") +
                               (m_refusal == 414 ? "414 URI Too Long" : "431 Request Header Fields Too Large") +
                               "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    writeAll(answer.data(), answer.size());
}

bool CConnectionStream::is_readable() const
{
    return hasPending() || waitForClient(POLLIN, m_readTime);
}

bool CConnectionStream::is_writable() const
{
    return waitForClient(POLLOUT, m_writeTime);
}

ssize_t CConnectionStream::read(char *ptr, size_t size)
{
    // Once a head is refused, reads fail so that the library stops parsing it.
    if (m_refusal != 0 || (m_begin == m_end && !fill())) {
        return -1;
    }
    size_t count = std::min(size, m_end - m_begin);
    if (m_bInHead) {
        // takeHead can shorten the count so that it stops at the blank line. With 300 buffered
        // bytes and a head ending at byte 120, this read returns 120, and the next returns the
        // remaining 180 with head counting off.
        count = takeHead(count);
        if (m_refusal != 0) {
            return -1;
        }
    }
    std::memcpy(ptr, m_buffer + m_begin, count);
    m_begin += count;
    return ssize_t(count);
}

ssize_t CConnectionStream::write(const char *ptr, size_t size)
{
    // After a refusal only the refusal goes out: the library would answer
    // the head it could not read with a status of its own.
    if (m_refusal != 0 || !writeAll(ptr, size)) {
        return -1;
    }
    return ssize_t(size);
}

void CConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    CConnectionAdmission::Peer peer;
    if (CConnectionAdmission::peerOf(m_socket, &peer)) {
        ip = peer.first;
        port = peer.second;
    }
}

void CConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    CConnectionAdmission::Peer local;
    if (CConnectionAdmission::localOf(m_socket, &local)) {
        ip = local.first;
        port = local.second;
    }
}

bool CConnectionStream::fill()
{
    for (;;) {
        // fill runs only on an empty buffer, so a new read always lands at offset 0.
        const ssize_t result =
            m_ssl ? SSL_read(m_ssl, m_buffer, int(sizeof(m_buffer))) : ::recv(m_socket, m_buffer, sizeof(m_buffer), 0);
        if (result > 0) {
            m_begin = 0;
            m_end = size_t(result);
            earn(m_end);
            return true;
        }
        const short events = retryEvents(m_ssl, result, POLLIN);
        if (!events || !waitForClient(events, m_readTime)) {
            return false;
        }
    }
}

bool CConnectionStream::writeAll(const char *ptr, size_t size)
{
    while (size > 0) {
        // A TLS write that has to wait is tried again with the same bytes.
        const ssize_t result = m_ssl ? SSL_write(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX)))
                                     : ::send(m_socket, ptr, size, MSG_NOSIGNAL);
        if (result > 0) {
            ptr += result;
            size -= size_t(result);
            // Written bytes earn slack too, so a client reading a long answer at the minimum rate
            // is never cut off.
            earn(size_t(result));
            continue;
        }
        const short events = retryEvents(m_ssl, result, POLLOUT);
        if (!events || !waitForClient(events, m_writeTime)) {
            return false;
        }
    }
    return true;
}

size_t CConnectionStream::takeHead(size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char byte = m_buffer[m_begin + i];
        ++m_headBytes;
        ++m_lineBytes;
        // The count includes this byte: the 8193rd byte of the first line gives 414, and of any
        // later line gives 431.
        if (m_lineBytes > kMaxHeadLine || m_headBytes > kMaxHeadBytes) {
            m_refusal = m_bFirstLine ? 414 : 431;
            return 0;
        }
        if (byte != '\n') {
            m_previous = byte;
            continue;
        }
        // The head ends with a line of CR LF alone: the library skips a
        // bare LF and reads on, so it does not end the head here either.
        const bool blank = !m_bFirstLine && m_lineBytes == 2 && m_previous == '\r';
        // Neither the request line nor the closing blank line counts as a field, so the 101st
        // field line gets 431.
        if (!m_bFirstLine && !blank && ++m_fields > kMaxHeadFields) {
            m_refusal = 431;
            return 0;
        }
        m_bFirstLine = false;
        m_lineBytes = 0;
        m_previous = byte;
        if (blank) {
            m_bInHead = false;
            // The blank line's LF is still head; any body bytes after it stay buffered.
            return i + 1;
        }
    }
    return n;
}

bool CConnectionStream::hasPending() const
{
    return m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0);
}

bool CConnectionStream::waitForClient(short events, std::chrono::microseconds time) const
{
    if (m_slackLeft <= std::chrono::microseconds::zero()) {
        return false;
    }
    const auto began = std::chrono::steady_clock::now();
    // The wait is capped by the slack left, and the time actually spent is taken off whether or
    // not the client became ready.
    const bool ready = waitFor(events, std::min(time, m_slackLeft));
    m_slackLeft -= std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    return ready;
}

void CConnectionStream::earn(size_t bytes)
{
    using std::chrono::microseconds;
    // In whole microseconds, so that a byte at a time earns something at any rate up to a megabyte a second.
    const auto rate = microseconds::rep(std::max<size_t>(m_pace.minBytesPerSecond, 1));
    // With minBytesPerSecond 500, 100 bytes earn 100 * 1000000 / 500 = 200000 µs.
    const auto earned = microseconds(microseconds::rep(bytes) * 1000000 / rate);
    m_slackLeft = std::min(m_pace.slack, m_slackLeft + earned);
}

bool CConnectionStream::waitFor(short events, std::chrono::microseconds time) const
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd ready{m_socket, events, 0};
        const int result = ::poll(&ready, 1, int(std::max<decltype(left)>(left, 0)));
        // EINTR polls again for the time left to the fixed deadline; a time-out gives 0 and other
        // errors give false.
        if (result >= 0 || errno != EINTR) {
            return result > 0;
        }
    }
}

} // namespace confserver

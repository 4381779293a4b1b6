#include "creplybounds.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kd {
namespace sdk {

namespace {

const size_t kChunk = 16 * 1024;

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Writes all of it, or gives up when the peer does not take it in time.
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

void setSendTimeout(int fd, std::chrono::milliseconds limit)
{
    timeval timeout{};
    timeout.tv_sec = time_t(limit.count() / 1000);
    timeout.tv_usec = suseconds_t((limit.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

} // namespace

CReplyBounds::CReplyBounds(uint64_t maxBytes, std::chrono::milliseconds limit) : m_maxBytes(maxBytes), m_limit(limit)
{
}

CReplyBounds::~CReplyBounds()
{
    if (m_wake[1] >= 0) {
        const char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    closeFd(m_server);
    closeFd(m_client);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

int CReplyBounds::interpose(int connected)
{
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        closeFd(pair[0]);
        closeFd(pair[1]);
        ::close(connected);
        return -1;
    }
    m_server = connected;
    m_client = pair[0];
    setSendTimeout(m_server, m_limit);
    setSendTimeout(m_client, m_limit);
    m_deadline = Clock::now() + m_limit;
    m_thread = std::thread([this] { run(); });
    return pair[1];
}

void CReplyBounds::run()
{
    bool replyOpen = true;
    for (;;) {
        // Once the server has said all, the client only reads it to its end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (replyOpen && left.count() <= 0) {
            end(Breach::Time);
            return;
        }
        pollfd watched[3] = {{m_wake[0], POLLIN, 0}, {m_client, POLLIN, 0}, {replyOpen ? m_server : -1, POLLIN, 0}};
        const int wait = replyOpen ? int(std::min<int64_t>(left.count(), 1000)) : 1000;
        const int ready = ::poll(watched, 3, wait);
        if (ready < 0 && errno != EINTR) {
            end(Breach::None);
            return;
        }
        if (ready <= 0) {
            continue;
        }
        // Stopped, or the client hung up: its request is over.
        if (watched[0].revents != 0 || (watched[1].revents != 0 && !passRequest())) {
            end(Breach::None);
            return;
        }
        if (watched[2].revents == 0) {
            continue;
        }
        switch (passReply()) {
        case Passed::More:
            break;
        case Passed::Finished:
            ::shutdown(m_client, SHUT_WR);
            replyOpen = false;
            break;
        case Passed::Stop:
            return;
        }
    }
}

bool CReplyBounds::passRequest()
{
    char buffer[kChunk];
    const ssize_t got = ::recv(m_client, buffer, sizeof buffer, 0);
    if (got <= 0 || !sendAll(m_server, buffer, size_t(got))) {
        return false;
    }
    // The answer's time runs from the request's last byte: an upload takes
    // as long as the network needs.
    m_deadline = Clock::now() + m_limit;
    return true;
}

CReplyBounds::Passed CReplyBounds::passReply()
{
    char buffer[kChunk];
    const uint64_t allowed = m_maxBytes - m_bytesRead;
    // One byte past the bound tells an answer that is too large from one that fits exactly.
    const size_t asked = size_t(std::min<uint64_t>(sizeof buffer, allowed + 1));
    const ssize_t got = ::recv(m_server, buffer, asked, 0);
    if (got == 0) {
        return Passed::Finished;
    }
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            return Passed::More;
        }
        end(Breach::Broken);
        return Passed::Stop;
    }
    if (uint64_t(got) > allowed) {
        m_bytesRead += allowed;
        end(Breach::Size);
        return Passed::Stop;
    }
    m_bytesRead += uint64_t(got);
    if (!sendAll(m_client, buffer, size_t(got))) {
        end(Breach::None);
        return Passed::Stop;
    }
    return Passed::More;
}

void CReplyBounds::end(Breach breach)
{
    if (breach != Breach::None) {
        m_breach.store(breach);
    }
    // The client's reads end at once; the server's connection goes.
    ::shutdown(m_client, SHUT_RDWR);
    ::shutdown(m_server, SHUT_RDWR);
}

} // namespace sdk
} // namespace kd

#include "creplybounds.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

namespace kd {
namespace sdk {

namespace {

const size_t kChunk = 16 * 1024;
// The system raises no event when the server acknowledges what was sent, so
// the bounds looks this often while bytes wait for it.
const std::chrono::milliseconds kAcknowledgementLook(20);
// Once the server has said all, nothing bounds the client reading it.
const std::chrono::milliseconds kIdleLook(1000);
const char kHttpAnswer[] = "HTTP/";
const size_t kHttpAnswerSize = sizeof kHttpAnswer - 1;

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Closes the connection so that what is still queued for it never goes:
// the server sees a reset, not the end of what it was sent.
void resetFd(int &fd)
{
    if (fd < 0) {
        return;
    }
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    closeFd(fd);
}

bool nonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

CReplyBounds::CReplyBounds(uint64_t maxBytes, std::chrono::milliseconds limit, std::chrono::milliseconds sendLimit,
                           std::chrono::milliseconds keep)
    : m_keep(keep)
{
    m_limits.maxBytes = maxBytes;
    m_limits.limit = limit;
    m_limits.sendLimit = std::max(limit, sendLimit);
}

CReplyBounds::~CReplyBounds()
{
    // The thread waits in nothing but its poll, which the wake ends at once.
    m_closing.store(true);
    cut();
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
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    int pair[2] = {-1, -1};
    const bool made = !m_cut && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 &&
                      ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) == 0 && nonBlocking(connected) && nonBlocking(pair[0]);
    if (!made) {
        closeFd(pair[0]);
        closeFd(pair[1]);
        closeFd(m_wake[0]);
        closeFd(m_wake[1]);
        ::close(connected);
        return -1;
    }
    m_server = connected;
    m_client = pair[0];
    const Clock::time_point now = Clock::now();
    m_sendDeadline = now + m_limits.sendLimit;
    m_answerDeadline = now + m_limits.limit;
    m_lastTaken = now;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return pair[1];
}

void CReplyBounds::cut()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_cut = true;
    if (m_wake[1] >= 0) {
        const char wake = 'w';
        (void)!::write(m_wake[1], &wake, 1);
    }
}

bool CReplyBounds::finish()
{
    return command(Command::Finish, Limits());
}

bool CReplyBounds::begin(uint64_t maxBytes, std::chrono::milliseconds limit, std::chrono::milliseconds sendLimit)
{
    Limits limits;
    limits.maxBytes = maxBytes;
    limits.limit = limit;
    limits.sendLimit = std::max(limit, sendLimit);
    return command(Command::Begin, limits);
}

bool CReplyBounds::command(Command command, const Limits &limits)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    if (!m_running) {
        return false;
    }
    m_command = command;
    m_commandLimits = limits;
    m_commandDone = false;
    const char wake = 'c';
    (void)!::write(m_wake[1], &wake, 1);
    m_commandAnswered.wait(lock, [this] { return m_commandDone || !m_running; });
    return m_commandDone && m_commandResult;
}

void CReplyBounds::run()
{
    while (m_ended ? drain() : m_kept ? keptTurn() : turn()) {
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_running = false;
    }
    m_commandAnswered.notify_all();
}

bool CReplyBounds::keptTurn()
{
    const Clock::time_point now = Clock::now();
    if (now >= m_keptUntil) {
        end(Breach::None);
        return true;
    }
    // Rounded up, so that the poll does not end just before the time.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_keptUntil - now) +
                      std::chrono::milliseconds(1);
    pollfd watched[3] = {{m_wake[0], POLLIN, 0}, {m_client, POLLIN, 0}, {m_server, POLLIN, 0}};
    const int ready = ::poll(watched, 3, int(std::min(wait, kIdleLook).count()));
    if (ready < 0 && errno != EINTR) {
        end(Breach::None);
        return true;
    }
    if (ready <= 0) {
        return true;
    }
    if (watched[0].revents != 0) {
        return woken();
    }
    // Between exchanges the client sends nothing but its close, and a
    // server nothing but its own: what came ends the connection either way.
    if (watched[1].revents != 0 || watched[2].revents != 0) {
        end(Breach::None);
    }
    return true;
}

bool CReplyBounds::startExchange(const Limits &limits)
{
    if (m_ended || !m_kept) {
        return false;
    }
    // A close that came with the request's turn, or after the last look at
    // the kept connection, is seen before the request goes into it: the
    // server read nothing of it then, and the client takes a new connection.
    pollfd ends[2] = {{m_client, POLLIN, 0}, {m_server, POLLIN, 0}};
    if (::poll(ends, 2, 0) != 0) {
        end(Breach::None);
        return false;
    }
    m_limits = limits;
    m_kept = false;
    m_bytesRead = 0;
    m_answerStart.clear();
    m_breach.store(Breach::None);
    m_answeredInHttp.store(false);
    m_serverSpoke.store(false);
    m_reused.store(true);
    const Clock::time_point now = Clock::now();
    m_sendDeadline = now + m_limits.sendLimit;
    m_answerDeadline = now + m_limits.limit;
    m_lastTaken = now;
    return true;
}

bool CReplyBounds::endExchange()
{
    if (m_ended) {
        return false;
    }
    if (m_kept) {
        return true;
    }
    // Kept only when the exchange ended whole at both ends: nothing of the
    // request or of an answer waits anywhere, the server keeps its end open,
    // and the client left nothing unread that a further answer would follow.
    int unread = 0;
    const bool clientUnread = ::ioctl(m_client, SIOCOUTQ, &unread) != 0 || unread > 0;
    if (m_keep.count() <= 0 || requestPending() || !m_toClient.empty() || !m_replyOpen || !m_serverTakes ||
        clientUnread) {
        end(Breach::None);
        return false;
    }
    m_kept = true;
    m_keptUntil = Clock::now() + m_keep;
    return true;
}

bool CReplyBounds::turn()
{
    const Clock::time_point now = Clock::now();
    const bool wasPending = requestPending();
    noteAcknowledged(now);
    if (wasPending && !requestPending()) {
        // The server has the request's last byte: the answer's time begins.
        m_answerDeadline = now + m_limits.limit;
    }
    Breach due = Breach::None;
    std::chrono::milliseconds wait = timeLeft(now, &due);
    if (due != Breach::None) {
        end(due);
        return true;
    }
    if (m_unacknowledged > 0) {
        wait = std::min(wait, kAcknowledgementLook);
    }
    if (!m_replyOpen && m_toClient.empty() && !m_replyEndPassed) {
        // All the server said is with the client; the close tells it that it ended.
        ::shutdown(m_client, SHUT_WR);
        m_replyEndPassed = true;
    }
    const bool sending = m_serverTakes && m_toServerSent < m_toServer.size();
    short clientEvents = 0;
    if (!sending) {
        clientEvents |= POLLIN;
    }
    if (!m_toClient.empty()) {
        clientEvents |= POLLOUT;
    }
    short serverEvents = 0;
    if (sending) {
        serverEvents |= POLLOUT;
    }
    if (m_replyOpen && m_toClient.size() < kChunk) {
        serverEvents |= POLLIN;
    }
    pollfd watched[3] = {
        {m_wake[0], POLLIN, 0}, {m_client, clientEvents, 0}, {serverEvents != 0 ? m_server : -1, serverEvents, 0}};
    const int ready = ::poll(watched, 3, int(wait.count()));
    if (ready < 0 && errno != EINTR) {
        end(Breach::None);
        return true;
    }
    if (ready <= 0) {
        return true;
    }
    if (watched[0].revents != 0) {
        return woken();
    }
    const short client = watched[1].revents;
    const short server = watched[2].revents;
    // The client hung up (it has its answer, or gave up): its exchange is over.
    if (((client & POLLOUT) != 0 && !passReply()) || ((client & (POLLIN | POLLHUP | POLLERR)) != 0 && !takeRequest())) {
        end(Breach::None);
        return false;
    }
    if ((server & POLLOUT) != 0 || (sending && (server & (POLLHUP | POLLERR)) != 0)) {
        passRequest(now);
    }
    if (m_replyOpen && (server & (POLLIN | POLLHUP | POLLERR)) != 0) {
        readReply();
    }
    return true;
}

bool CReplyBounds::drain()
{
    pollfd watched[2] = {{m_wake[0], POLLIN, 0}, {m_client, POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0) {
        return errno == EINTR;
    }
    if (watched[0].revents != 0) {
        return woken();
    }
    char buffer[kChunk];
    const ssize_t got = ::recv(m_client, buffer, sizeof buffer, 0);
    return got > 0 || (got < 0 && wouldBlock(errno));
}

bool CReplyBounds::woken()
{
    char wakes[8];
    while (::read(m_wake[0], wakes, sizeof wakes) > 0) {
    }
    Command command = Command::None;
    Limits limits;
    bool cut = false;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        command = m_command;
        limits = m_commandLimits;
        cut = m_cut;
        m_command = Command::None;
    }
    if (cut && !m_ended) {
        end(Breach::None);
    }
    if (command != Command::None) {
        const bool result = command == Command::Begin ? startExchange(limits) : endExchange();
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_commandResult = result;
            m_commandDone = true;
        }
        m_commandAnswered.notify_all();
    }
    return !m_closing.load();
}

uint64_t CReplyBounds::unacknowledged() const
{
    int queued = 0;
    if (::ioctl(m_server, SIOCOUTQ, &queued) != 0 || queued < 0) {
        return 0;
    }
    return uint64_t(queued);
}

void CReplyBounds::noteAcknowledged(Clock::time_point now)
{
    if (!m_serverTakes) {
        m_unacknowledged = 0;
        return;
    }
    m_unacknowledged = std::min(unacknowledged(), m_handed);
    if (m_handed - m_unacknowledged > m_acknowledged) {
        m_acknowledged = m_handed - m_unacknowledged;
        m_lastTaken = now;
    }
}

std::chrono::milliseconds CReplyBounds::timeLeft(Clock::time_point now, Breach *due) const
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    Clock::time_point deadline;
    if (requestPending()) {
        // The whole request within its time, and no long pause in the server's taking it.
        deadline = std::min(m_sendDeadline, m_lastTaken + m_limits.limit);
        if (now >= deadline) {
            *due = Breach::Sending;
        }
    } else if (m_replyOpen) {
        deadline = m_answerDeadline;
        if (now >= deadline) {
            *due = Breach::Time;
        }
    } else {
        return kIdleLook;
    }
    // Rounded up, so that the poll does not end just before the deadline.
    return std::min(kIdleLook, duration_cast<milliseconds>(deadline - now) + milliseconds(1));
}

bool CReplyBounds::takeRequest()
{
    char buffer[kChunk];
    const ssize_t got = ::recv(m_client, buffer, sizeof buffer, 0);
    if (got < 0 && wouldBlock(errno)) {
        return true;
    }
    if (got <= 0) {
        return false;
    }
    if (!m_serverTakes) {
        // The server answered and stopped taking the request: the client is
        // let finish it, so that it reads the answer.
        return true;
    }
    if (!requestPending()) {
        m_lastTaken = Clock::now();
    }
    m_toServer.assign(buffer, size_t(got));
    m_toServerSent = 0;
    return true;
}

void CReplyBounds::passRequest(Clock::time_point now)
{
    const ssize_t sent =
        ::send(m_server, m_toServer.data() + m_toServerSent, m_toServer.size() - m_toServerSent, MSG_NOSIGNAL);
    if (sent < 0 && wouldBlock(errno)) {
        return;
    }
    if (sent < 0) {
        // The server takes no more (it answered and closed, or the
        // connection failed): what it said is still read.
        m_serverTakes = false;
        m_toServer.clear();
        m_toServerSent = 0;
        m_unacknowledged = 0;
        m_answerDeadline = now + m_limits.limit;
        return;
    }
    m_toServerSent += size_t(sent);
    if (m_toServerSent == m_toServer.size()) {
        m_toServer.clear();
        m_toServerSent = 0;
    }
    // Handed to the system is not yet taken: the acknowledgement says when.
    m_handed += uint64_t(sent);
    m_unacknowledged = m_handed - m_acknowledged;
}

void CReplyBounds::readReply()
{
    char buffer[kChunk];
    const uint64_t allowed = m_limits.maxBytes - m_bytesRead;
    // One byte past the bound tells an answer that is too large from one that fits exactly.
    const size_t asked = size_t(std::min<uint64_t>(sizeof buffer, allowed + 1));
    const ssize_t got = ::recv(m_server, buffer, asked, 0);
    if (got < 0 && wouldBlock(errno)) {
        return;
    }
    if (got == 0) {
        m_replyOpen = false;
        return;
    }
    if (got > 0) {
        m_serverSpoke.store(true);
    }
    if (got < 0) {
        // What came before the failure still goes to the client, which
        // tells a whole answer from a cut one where it knows the length.
        m_breach.store(Breach::Broken);
        m_replyOpen = false;
        m_serverTakes = false;
        m_toServer.clear();
        m_toServerSent = 0;
        m_unacknowledged = 0;
        return;
    }
    if (uint64_t(got) > allowed) {
        m_bytesRead += allowed;
        end(Breach::Size);
        return;
    }
    m_bytesRead += uint64_t(got);
    if (m_answerStart.size() < kHttpAnswerSize) {
        m_answerStart.append(buffer, std::min(size_t(got), kHttpAnswerSize - m_answerStart.size()));
        m_answeredInHttp.store(m_answerStart == kHttpAnswer);
    }
    m_toClient.append(buffer, size_t(got));
}

bool CReplyBounds::passReply()
{
    const ssize_t sent = ::send(m_client, m_toClient.data(), m_toClient.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        return wouldBlock(errno);
    }
    m_toClient.erase(0, size_t(sent));
    return true;
}

void CReplyBounds::end(Breach breach)
{
    if (breach != Breach::None) {
        m_breach.store(breach);
    }
    m_ended = true;
    m_toClient.clear();
    // The client's reads end at once; its writes still go (drain()).
    ::shutdown(m_client, SHUT_WR);
    if (requestPending()) {
        // Given up before the server had all of the request: none of it
        // may arrive whole later.
        resetFd(m_server);
        return;
    }
    ::shutdown(m_server, SHUT_RDWR);
}

} // namespace sdk
} // namespace kd

#include <memory>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <QElapsedTimer>
#include <QtTest>

#include "creplybounds.h"
#include "statewait.h"

using kd::sdk::CReplyBounds;

namespace {

// An upload through the bounds to a server that never reads it: the system
// takes the connection for the server, and a thread writes the upload for
// as long as the bounds take it.
class CStalledUpload
{
public:
    explicit CStalledUpload(CReplyBounds &bounds)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        m_connected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0 ||
            ::connect(m_connected, reinterpret_cast<sockaddr *>(&address), size) != 0) {
            return;
        }
        m_client = bounds.interpose(m_connected);
        if (m_client < 0) {
            return;
        }
        m_writer = std::thread([this] {
            const QByteArray piece(16 * 1024, 'u');
            while (::send(m_client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) > 0) {
            }
        });
    }
    ~CStalledUpload()
    {
        if (m_writer.joinable()) {
            ::shutdown(m_client, SHUT_RDWR);
            m_writer.join();
        }
        if (m_client >= 0) {
            ::close(m_client);
        }
        ::close(m_listener);
    }

    bool started() const { return m_writer.joinable(); }
    // The connection takes no more, and what the client wrote since waits
    // for the bounds. The bounds own the connection; it is only looked at.
    bool stuck() const
    {
        pollfd server{m_connected, POLLOUT, 0};
        int waiting = 0;
        return ::poll(&server, 1, 0) == 0 && ::ioctl(m_client, SIOCOUTQ, &waiting) == 0 && waiting > 0;
    }

private:
    int m_listener = -1;
    int m_connected = -1;
    int m_client = -1;
    std::thread m_writer;
};

} // namespace

// The bounds between the engine's HTTP client and a server, on their own:
// they let go of a connection at once when the engine ends, whatever the
// server does meanwhile.
class TestReplyBounds : public QObject
{
    Q_OBJECT

private slots:
    void endingDuringAStuckUploadTakesNoTime();
};

// A server that stopped reading an upload fills every buffer on the way;
// the program must still end at once, not after the time a send may take
// (10 s here, the engine's default limit).
void TestReplyBounds::endingDuringAStuckUploadTakesNoTime()
{
    const std::chrono::milliseconds limit(10000);
    auto bounds = std::make_unique<CReplyBounds>(1024, limit, 6 * limit);
    const CStalledUpload upload(*bounds);
    QVERIFY(upload.started());
    QVERIFY(kdtest::waitForState([&upload] { return upload.stuck(); }, kdtest::kStateWaitMs));

    QElapsedTimer clock;
    clock.start();
    bounds.reset();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestReplyBounds)
#include "tst_replybounds.moc"

#include <atomic>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QtTest>

#include "statewait.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"
#include "models/screenthread.h"
#include "ownxvfb.h"
#include "views/base/cwidgetframesource.h"

using kd_app::models::CKDSdkManager;
using kd_app::models::ScreenThread;
using kd_app::views::CWidgetFrameSource;

namespace {

// Smaller than a desktop: every test here grabs ten frames a second, and
// CI runs tests side by side. The benchmark takes a full 1920x1080.
const QSize kScreen(800, 600);

OwnXvfb::Options smallScreen()
{
    OwnXvfb::Options options;
    options.screen = "800x600x24";
    return options;
}

std::atomic<int> g_emptyGrabWarnings{0};
QtMessageHandler g_previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains("Empty grab")) {
        ++g_emptyGrabWarnings;
    }
    g_previousHandler(type, context, message);
}

} // namespace

// The capture thread on its own X server: frames reach the engine with the
// grab's size and format, and no start or stop from the graphical thread is
// lost, whenever it comes.
class TestScreenThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framesReachTheEngine();
    void stopBeforeStartIsTakenBack();
    void stopDuringThePauseEndsWithoutAnotherFrame();
    void startThenStopAtOnceEndsTheThread();
    void restartAfterTheEnd();
    void restartWhileStopping();
    void windowFrameFollowsTheWindowSize();
    void modeChangesWhileRunning();
    void windowPastTheScreenEdgeIsStillSent();
    void coveredWindowIsSentAsItPaints();
    void failedGrabWarnsOnceAndCallsNothing();
    void destructionAndExitStopTheThreads();

private:
    uint64_t taken() const { return m_control->contentFramesTaken(); }
    bool waitForFrames(uint64_t count, int timeoutMs = kdtest::kStateWaitMs) const;

    kd::sdk::IEngineControl *m_control = nullptr;
};

bool TestScreenThread::waitForFrames(uint64_t count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (taken() < count) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

void TestScreenThread::init()
{
    CKDSdkManager::initInstance();
    m_control = kd::sdk::currentEngineControl();
    QVERIFY(m_control);
}

void TestScreenThread::cleanup()
{
    CKDSdkManager::releaseInstance();
}

void TestScreenThread::framesReachTheEngine()
{
    ScreenThread thread;
    thread.setWhiteBoardAndWinId(false, 0);
    thread.start();
    QVERIFY(waitForFrames(1));

    // The loop keeps sending: twenty more frames come, however slowly. The
    // clock starts as a frame arrives, so twenty frames span twenty pauses.
    QVERIFY(waitForFrames(taken() + 1));
    const uint64_t first = taken();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(waitForFrames(first + 20));
    const double perSecond = double(taken() - first) * 1000.0 / double(timer.elapsed());
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
    qInfo("frames per second: %.2f", perSecond);
    // One grab, then a pause of 100 ms: a little under ten a second on an
    // idle machine (8 to 10 measured). A loaded machine stretches the grabs
    // and the pauses, never shortens them, so only a loop that does not
    // pause is a fault here.
    QVERIFY2(perSecond <= 10.2, qPrintable(QString::number(perSecond)));

    const kd::sdk::KDContentFrame frame = m_control->latestContentFrame();
    QCOMPARE(frame.width, kScreen.width());
    QCOMPARE(frame.height, kScreen.height());
    QCOMPARE(frame.format, int(QImage::Format_RGB32));
    QCOMPARE(frame.bytesPerLine, kScreen.width() * 4);
}

void TestScreenThread::stopBeforeStartIsTakenBack()
{
    ScreenThread thread;
    thread.stop();
    QVERIFY(thread.m_bIsStopped);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid m_bIsStopped, set its value to false"));
    thread.start();
    QVERIFY(waitForFrames(2));
    QVERIFY(thread.isRunning());
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

void TestScreenThread::stopDuringThePauseEndsWithoutAnotherFrame()
{
    // The hand-overs begun and when the latest began, seen from the
    // capture thread.
    std::atomic<uint64_t> handOvers{0};
    std::atomic<qint64> lastHandOver{0};
    QElapsedTimer clock;
    clock.start();
    m_control->setOperationListener([&](const std::string &name) {
        if (name == "setLocalContentSource") {
            lastHandOver = clock.nsecsElapsed();
            ++handOvers;
        }
    });
    // Each frame is followed by a pause, here a long one; stop in its
    // middle. Should a busy machine still let the stop land after the pause,
    // that try says nothing and is made again.
    constexpr int kPauseMs = 2000;
    bool stoppedInPause = false;
    for (int attempt = 0; attempt < 10 && !stoppedInPause; ++attempt) {
        ScreenThread thread;
        thread.setPause(kPauseMs);
        thread.start();
        QVERIFY(waitForFrames(taken() + 1));
        const uint64_t seen = taken();
        while (taken() == seen) {
            QThread::usleep(500);
        }
        QThread::msleep(30);
        const uint64_t atStop = taken();
        const bool handOverDone = handOvers.load() == atStop;
        const qint64 sinceHandOver = clock.nsecsElapsed() - lastHandOver.load();
        thread.stop();
        QVERIFY(thread.wait(kdtest::kStateWaitMs));
        QVERIFY(!thread.m_bIsStopped);
        if (handOverDone && sinceHandOver < qint64(kPauseMs) * 800 * 1000) {
            stoppedInPause = true;
            QCOMPARE(taken(), atStop);
        }
    }
    m_control->setOperationListener(nullptr);
    QVERIFY(stoppedInPause);
}

void TestScreenThread::startThenStopAtOnceEndsTheThread()
{
    ScreenThread thread;
    thread.start();
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
    QVERIFY(taken() <= 1);
    QVERIFY(!thread.m_bIsStopped);
    const uint64_t after = taken();
    QTest::qWait(300);
    QCOMPARE(taken(), after);
}

void TestScreenThread::restartAfterTheEnd()
{
    ScreenThread thread;
    thread.start();
    QVERIFY(waitForFrames(1));
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
    const uint64_t ended = taken();

    thread.start();
    QVERIFY(waitForFrames(ended + 2));
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

void TestScreenThread::restartWhileStopping()
{
    ScreenThread thread;
    thread.start();
    QVERIFY(waitForFrames(1));
    thread.stop();
    thread.start();
    const uint64_t restarted = taken();
    QVERIFY(waitForFrames(restarted + 3));
    QVERIFY(thread.isRunning());
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

void TestScreenThread::windowFrameFollowsTheWindowSize()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 320, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ScreenThread thread;
    thread.setWhiteBoardAndWinId(true, unsigned(window.winId()));
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_control->latestContentFrame().width, 320, kdtest::kStateWaitMs);
    QCOMPARE(m_control->latestContentFrame().height, 200);

    window.resize(410, 250);
    QTRY_COMPARE_WITH_TIMEOUT(m_control->latestContentFrame().width, 410, kdtest::kStateWaitMs);
    QCOMPARE(m_control->latestContentFrame().height, 250);
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

// The layout hands over the window on every whiteboard notification, also
// while the thread runs; the next frames follow at once.
void TestScreenThread::modeChangesWhileRunning()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(50, 50, 300, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ScreenThread thread;
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_control->latestContentFrame().width, kScreen.width(), kdtest::kStateWaitMs);
    thread.setWhiteBoardAndWinId(true, unsigned(window.winId()));
    QTRY_COMPARE_WITH_TIMEOUT(m_control->latestContentFrame().width, 300, kdtest::kStateWaitMs);
    thread.setWhiteBoardAndWinId(false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_control->latestContentFrame().width, kScreen.width(), kdtest::kStateWaitMs);
    QVERIFY(thread.isRunning());
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

// The whiteboard window dragged half off the screen still goes out.
void TestScreenThread::windowPastTheScreenEdgeIsStillSent()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(kScreen.width() - 120, kScreen.height() - 80, 320, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ScreenThread thread;
    thread.setWhiteBoardAndWinId(true, unsigned(window.winId()));
    thread.start();
    QVERIFY(waitForFrames(2));
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
    QVERIFY(m_control->latestContentFrame().width > 0);
}

// A window of ours under another one: on an X server without a compositor
// the grab has the other window (or black) there, the window's own picture
// has what the window paints, and it follows each repaint.
void TestScreenThread::coveredWindowIsSentAsItPaints()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    const auto paint = [&window](const QColor &colour) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colour);
        window.setPalette(palette);
    };
    paint(Qt::white);
    window.setGeometry(40, 40, 320, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setStyleSheet("background: #00ff00");
    cover.setGeometry(140, 90, 100, 80);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    const QPoint covered(150, 80); // in the window
    const auto colourAt = [this, covered] {
        const kd::sdk::KDContentFrame frame = m_control->latestContentFrame();
        if (frame.width != 320 || frame.height != 200) {
            return QColor();
        }
        return QImage(frame.pixels.data(), frame.width, frame.height, frame.bytesPerLine, QImage::Format(frame.format))
            .pixelColor(covered);
    };

    ScreenThread thread;
    thread.setWhiteBoardAndWinId(true, unsigned(window.winId()));
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(colourAt().isValid() && colourAt() != QColor(Qt::white), kdtest::kStateWaitMs);

    auto source = std::make_unique<CWidgetFrameSource>(&window);
    thread.setFrameSource(source->frames());
    QTRY_COMPARE_WITH_TIMEOUT(colourAt(), QColor(Qt::white), kdtest::kStateWaitMs);
    paint(QColor(0, 0, 255));
    QTRY_COMPARE_WITH_TIMEOUT(colourAt(), QColor(0, 0, 255), kdtest::kStateWaitMs);

    // The thread may still ask a source that is gone: no frame comes.
    source.reset();
    const uint64_t gone = taken();
    QTest::qWait(300);
    QVERIFY(taken() <= gone + 1);
    thread.stop();
    QVERIFY(thread.wait(kdtest::kStateWaitMs));
}

void TestScreenThread::failedGrabWarnsOnceAndCallsNothing()
{
    g_emptyGrabWarnings = 0;
    g_previousHandler = qInstallMessageHandler(countingHandler);
    m_control->clearOperations();
    {
        ScreenThread thread;
        // No window has this id: every grab comes back empty.
        thread.setWhiteBoardAndWinId(true, 0x7ffffff0u);
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(g_emptyGrabWarnings >= 1, kdtest::kStateWaitMs);
        QTest::qWait(450);
        thread.stop();
        QVERIFY(thread.wait(kdtest::kStateWaitMs));
    }
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(g_emptyGrabWarnings.load(), 1);
    QCOMPARE(taken(), uint64_t(0));
    for (const kd::sdk::KDOperationRecord &operation : m_control->operations()) {
        QVERIFY(operation.name != "setLocalContentSource");
    }
}

void TestScreenThread::destructionAndExitStopTheThreads()
{
    auto first = std::make_unique<ScreenThread>();
    ScreenThread second;
    first->start();
    second.start();
    QVERIFY(waitForFrames(2));

    first.reset();
    ScreenThread::stopAllAndWait();
    QVERIFY(second.isFinished());
    const uint64_t after = taken();
    QTest::qWait(300);
    QCOMPARE(taken(), after);
}

KD_OWN_XVFB_TEST_MAIN_OPTIONS(TestScreenThread, smallScreen())
#include "tst_screenthread.moc"

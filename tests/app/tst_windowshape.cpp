/*
 * Tests the window-shape helpers of CWindowShape on a private X server, judging each result by
 * what actually reaches the screen and the pointer rather than by return values alone. Compositor
 * detection is checked against a real xcompmgr process and against the answer that tests can
 * force. Bounding shapes are checked by grabbing single screen pixels. Input regions are checked
 * by clicking through xdotool on two stacked one-colour windows whose press counters show which
 * window got the click. cleanup drops any forced compositor answer after every test, and the click
 * tests need showPair to have stacked blue over red first.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include "statewait.h"
#include "app/cwindowshape.h"
#include "ownxvfb.h"

using kd_app::CWindowShape;

namespace {

// A plain top-level in one colour that counts the presses it gets.
class ColourWindow : public QWidget
{
public:
    // Frameless and bypassing the window manager, so the geometry set by a test is exactly where
    // the window lands on screen with no decoration offset.
    explicit ColourWindow(const QColor &colour)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        // Auto-filled with the palette colour, the whole window is one colour, so one grabbed
        // pixel tells which window is visible at a point.
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
    // Read by the tests to tell which of two stacked windows received a real click.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

QColor screenColourAt(const QPoint &pos)
{
    // Window 0 is the root, so the grab reads what the screen really shows at that point,
    // whichever window draws it.
    return QGuiApplication::primaryScreen()->grabWindow(0, pos.x(), pos.y(), 1, 1).toImage().pixelColor(0, 0);
}

// pos is in the widgets' coordinates; xdotool takes the screen's pixels,
// more of them where Qt scales its windows.
bool clickAt(const QPoint &pos)
{
    // For example, at a device pixel ratio of 2, the widget point (500, 350) becomes the screen
    // pixel (1000, 700).
    const QPoint pixel = pos * qApp->devicePixelRatio();
    // A zero exit code is the only success; a missing xdotool gives a negative result and so
    // false.
    return QProcess::execute("xdotool",
                             {"mousemove", QString::number(pixel.x()), QString::number(pixel.y()), "click", "1"}) == 0;
}

} // namespace

// Window shapes and the compositor check on a private X server.
class TestWindowShape : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void compositorCheckFollowsTheDisplay();
    void testsChooseTheCompositorAnswer();
    void boundingShapeCutsTheWindow();
    void emptyShapeHidesTheWindowAndItsInput();
    void inputRegionPassesTheRestBelow();

private:
    void showPair(ColourWindow &below, ColourWindow &above);
};

void TestWindowShape::cleanup()
{
    // Without this, a forced answer from one test would stay in effect for the tests that run
    // after it.
    CWindowShape::setCompositorRunningForTests(std::nullopt);
}

void TestWindowShape::compositorCheckFollowsTheDisplay()
{
    QVERIFY(!CWindowShape::isCompositorRunning());
    QProcess compositor;
    compositor.start("xcompmgr", QStringList());
    QVERIFY2(compositor.waitForStarted(), "xcompmgr is not installed");
    // The compositor needs time to claim the display after starting, so the check polls up to
    // kStateWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(CWindowShape::isCompositorRunning(), kdtest::kStateWaitMs);
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(10000));
    // The check follows the display: once the compositor exits, the answer falls back to false.
    QTRY_VERIFY_WITH_TIMEOUT(!CWindowShape::isCompositorRunning(), kdtest::kStateWaitMs);
}

void TestWindowShape::testsChooseTheCompositorAnswer()
{
    CWindowShape::setCompositorRunningForTests(true);
    QVERIFY(CWindowShape::isCompositorRunning());
    // nullopt returns to the real query, which is false because no compositor runs here.
    CWindowShape::setCompositorRunningForTests(std::nullopt);
    QVERIFY(!CWindowShape::isCompositorRunning());
}

void TestWindowShape::boundingShapeCutsTheWindow()
{
    ColourWindow window(Qt::blue);
    window.setGeometry(100, 100, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Screen point (250, 150) is local (150, 50), inside the window and away from every later edge
    // of the shape.
    QTRY_COMPARE(screenColourAt(QPoint(250, 150)), QColor(Qt::blue));
    // A fresh window has no shape set, so the optional is empty.
    QVERIFY(!CWindowShape::boundingShape(window.winId()));

    // A 2-px frame and a bar in the bottom-left corner, as a cell cover paints.
    const QRegion shape = QRegion(0, 0, 200, 100) - QRegion(2, 2, 196, 96) + QRegion(2, 70, 60, 28);
    QVERIFY(CWindowShape::setBoundingShape(window.winId(), shape));
    QCOMPARE(CWindowShape::boundingShape(window.winId()).value_or(QRegion()), shape);
    // Local (150, 50) lies in the frame's hole and right of the bar, which covers x 2..61 and y
    // 70..97, so what shows there is the black behind the window.
    QTRY_COMPARE(screenColourAt(QPoint(250, 150)), QColor(Qt::black));
    // Local (0, 50) is on the 2-px left border, which stays part of the shape.
    QCOMPARE(screenColourAt(QPoint(100, 150)), QColor(Qt::blue));
    // Local (20, 85) falls inside the bar.
    QCOMPARE(screenColourAt(QPoint(120, 185)), QColor(Qt::blue));

    // The shape survives hiding and showing the window.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(CWindowShape::boundingShape(window.winId()).value_or(QRegion()), shape);

    // Clearing makes the window rectangular again, so reading the shape back gives an empty
    // optional.
    QVERIFY(CWindowShape::clearBoundingShape(window.winId()));
    QVERIFY(!CWindowShape::boundingShape(window.winId()));
    QTRY_COMPARE(screenColourAt(QPoint(250, 150)), QColor(Qt::blue));
}

void TestWindowShape::showPair(ColourWindow &below, ColourWindow &above)
{
    // Both windows share one rectangle, so screen (500, 350), which is local (100, 50), is covered
    // by both.
    below.setGeometry(400, 300, 200, 100);
    above.setGeometry(400, 300, 200, 100);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    above.show();
    QVERIFY(QTest::qWaitForWindowExposed(&above));
    // Raised so that blue is above red whatever the order in which the windows were mapped.
    above.raise();
    QTRY_COMPARE(screenColourAt(QPoint(500, 350)), QColor(Qt::blue));
}

void TestWindowShape::emptyShapeHidesTheWindowAndItsInput()
{
    ColourWindow below(Qt::red);
    ColourWindow above(Qt::blue);
    showPair(below, above);
    // A failed QVERIFY inside showPair returns only from showPair, so the test stops here itself.
    if (QTest::currentTestFailed()) {
        return;
    }
    // An empty shape leaves the window with nothing to draw and nothing to hit, so red shows and
    // the click goes to the window below.
    QVERIFY(CWindowShape::setBoundingShape(above.winId(), QRegion()));
    QTRY_COMPARE(screenColourAt(QPoint(500, 350)), QColor(Qt::red));
    QVERIFY(clickAt(QPoint(500, 350)));
    QTRY_COMPARE(below.presses, 1);
    QCOMPARE(above.presses, 0);
}

void TestWindowShape::inputRegionPassesTheRestBelow()
{
    ColourWindow below(Qt::red);
    ColourWindow above(Qt::blue);
    showPair(below, above);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(CWindowShape::setInputRegion(above.winId(), QRegion(0, 0, 100, 100)));
    // Drawn whole, hit only on its left half.
    QCOMPARE(screenColourAt(QPoint(550, 350)), QColor(Qt::blue));
    // Screen x 550 is local x 150, outside the 100-px input region, so the press passes to the red
    // window.
    QVERIFY(clickAt(QPoint(550, 350)));
    // Clicks travel through the X server, so the count is polled rather than read at once.
    QTRY_COMPARE(below.presses, 1);
    // Screen x 450 is local x 50, inside the region, so the upper window takes this press.
    QVERIFY(clickAt(QPoint(450, 350)));
    QTRY_COMPARE(above.presses, 1);
    QCOMPARE(below.presses, 1);

    QVERIFY(CWindowShape::clearInputRegion(above.winId()));
    // With the input region cleared, the same point that passed below before now hits the upper
    // window.
    QVERIFY(clickAt(QPoint(550, 350)));
    QTRY_COMPARE(above.presses, 2);
    QCOMPARE(below.presses, 1);
}

KD_OWN_XVFB_TEST_MAIN(TestWindowShape)
#include "tst_windowshape.moc"

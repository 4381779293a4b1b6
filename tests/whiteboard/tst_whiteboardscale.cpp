#include "statewait.h"
#include "ownxvfb.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWebEngineView>
#include <QtTest>

#include "screendpi.h"
#include "views/whiteboard/whiteboarddlg.h"
#include "views/webengine/whiteboardwebwidget.h"
#include "webpagetest.h"
#include "whiteboardfixture.h"

using kd_app::views::WhiteBoardDlg;

namespace {

// The local server's board is white; around it the page shows its frame colour.
bool isBoard(const QColor &colour)
{
    return colour.red() > 245 && colour.green() > 245 && colour.blue() > 245;
}

// The first and the last board pixel along a line of the picture, or (-1, -1):
// across at half its height, down at a tenth of its width, beside the
// sharing toolbar that lies over the middle of the board's top.
QPair<int, int> boardExtent(const QImage &picture, bool horizontal)
{
    const int length = horizontal ? picture.width() : picture.height();
    int first = -1;
    int last = -1;
    for (int i = 0; i < length; ++i) {
        const QPoint at = horizontal ? QPoint(i, picture.height() / 2) : QPoint(picture.width() / 10, i);
        if (isBoard(picture.pixelColor(at))) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    return {first, last};
}

// The board reaches two opposite edges of its view: the page's margins
// are no more than its shape requires.
bool fillsView(const QImage &view, QString *what)
{
    const int slack = 3 * int(view.devicePixelRatio() + 0.5);
    const QPair<int, int> across = boardExtent(view, true);
    const QPair<int, int> down = boardExtent(view, false);
    *what = QStringLiteral("view %1x%2 pixels, board across %3..%4, down %5..%6")
                .arg(view.width())
                .arg(view.height())
                .arg(across.first)
                .arg(across.second)
                .arg(down.first)
                .arg(down.second);
    const bool wide = across.first >= 0 && across.first <= slack && across.second >= view.width() - 1 - slack;
    const bool high = down.first >= 0 && down.first <= slack && down.second >= view.height() - 1 - slack;
    return wide || high;
}

} // namespace

// The sender's whiteboard window on the local server's board, on a screen
// wider than the board's full width at scale 1: at every display scale the
// board fills the window's page, as the window's own sizes follow the scale.
class TestWhiteBoardScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_call.start());
        QVERIFY(m_call.join());
    }
    void cleanupTestCase() { m_call.leave(); }

    void boardFillsTheWindow_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::newRow("scale 1") << 96.0;
        QTest::newRow("scale 1.5") << 144.0;
        QTest::newRow("scale 2") << 192.0;
    }

    void boardFillsTheWindow()
    {
        QFETCH(qreal, dpi);
        const ScopedScreenDpi screenDpi(dpi);
        WhiteBoardDlg dlg(nullptr);
        dlg.updateWebPage();
        dlg.isSendWhiteBoard(true);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.stretchFactor(), dpi / 96.0);
        QTRY_VERIFY(dlg.webWidget()->isBoardConnected());

        QWebEngineView *view = dlg.webWidget()->webView();
        // The view spans the window, but for the window's border.
        QTRY_VERIFY2(
            view->width() >= dlg.width() - 4,
            qPrintable(QStringLiteral("view %1 wide in a window %2 wide").arg(view->width()).arg(dlg.width())));
        QScreen *screen = dlg.screen();
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        QString what;
        QTRY_VERIFY2(fillsView(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(), &what),
                     qPrintable(what));
        saveScreenshot(&dlg, QStringLiteral("whiteboard-scale-%1").arg(dpi / 96.0));
    }

private:
    CWhiteBoardCall m_call;
};

KD_OWN_XVFB_TEST_MAIN_OPTIONS(TestWhiteBoardScale, ([] {
                                  OwnXvfb::Options options;
                                  options.screen = "2560x1440x24";
                                  return options;
                              }()))
#include "tst_whiteboardscale.moc"

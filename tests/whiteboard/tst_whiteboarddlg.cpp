/*
 * Drives the whiteboard window end to end on a private X server. Each test builds a window,
 * usually as the sender through makeSender, then acts on it through the tool menu, the pickers,
 * the sender toolbar or the title bar. Board actions are checked by loading a recording page whose
 * stub functions push each call as text into window.calls; runScript reads that list back, and
 * clearCommands empties it so a test sees only the step under test. cleanup deletes the window
 * held in m_dlg after every test function or row. initTestCase starts the client once and checks
 * the screen size that the placement and size expectations depend on.
 */
#include "statewait.h"
#include "ownxvfb.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "../feedback/filedialoganswerer.h"
#include "alertanswerer.h"
#include "clientfixture.h"
#include "custom_controls/qmenubutton.h"
#include "screendpi.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"
#include "views/call/clayoutstacking.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/webengine/cwebpageenginecustomization.h"
#include "webpagetest.h"
#include "xstacking.h"
#include "views/whiteboard/whiteboarddlg.h"
#include "views/whiteboard/whiteboardselectbgwidget.h"
#include "views/whiteboard/whiteboardtopwidget.h"
#include "views/webengine/whiteboardwebwidget.h"

using namespace fixture;
using kd_app::views::ColorWidget;
using kd_app::views::PaintListWidget;
using kd_app::views::WhiteBoardDlg;
using kd_app::views::WhiteBoardTopWidget;

namespace {

// A page that keeps every board command it is given, in order, and shows a
// black bar where a snapshot must find it.
const char kRecordingPage[] = R"(<html><body style="margin:0;background:#ffffff">
<div style="position:absolute;left:100px;top:300px;width:600px;height:16px;background:#000000"></div>
<script>
window.calls = [];
['changeColor', 'lineWight', 'pencil', 'eraser', 'undoLastOperation', 'clearProject', 'changeBackground',
 'startBoard', 'disconnect'].forEach(function (name) {
    window[name] = function () {
        var args = Array.prototype.map.call(arguments, function (a) {
            return typeof a === 'string' ? "'" + a + "'" : String(a);
        });
        window.calls.push(name + '(' + args.join(',') + ')');
    };
});
window.recording = true;
</script></body></html>)";

// The exact text the recorder stores for a black colour. String arguments are wrapped in single
// quotes, so the JSON arrives inside them.
const QString kBlack = QStringLiteral("changeColor('{\"r\":0,\"g\":0,\"b\":0,\"a\":1}')");
// The colour command the tools rows expect when the marker tool is picked.
const QString kYellow = QStringLiteral("changeColor('{\"r\":255,\"g\":252,\"b\":0,\"a\":1}')");

// Looks up a descendant by object name and aborts the whole run with qFatal when there is none, so
// callers can dereference the result without a check.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found) {
        qFatal("no child %s", name);
    }
    return found;
}

// Puts the recording page in place of whatever the window loaded.
bool record(WhiteBoardDlg *dlg)
{
    // Returns false when the web widget has no page yet, so the caller's QVERIFY fails instead of
    // dereferencing null.
    QWebEnginePage *page = dlg->webWidget()->currentPage();
    if (!page) {
        return false;
    }
    page->setHtml(QString::fromLatin1(kRecordingPage));
    // setHtml loads asynchronously. Polling for window.recording, for up to kStateWaitMs, waits
    // until the script has run and the stubs exist, so commands sent next reach the recorder and
    // not the old page.
    return QTest::qWaitFor([page] { return runScript(page, "window.recording === true").toBool(); },
                           kdtest::kStateWaitMs);
}

QStringList commands(WhiteBoardDlg *dlg)
{
    // Recorded calls in the order they arrived, each as name(args). Strings are single-quoted and
    // other values go through String, e.g. lineWight(1) or pencil('pencil').
    return runScript(dlg->webWidget()->currentPage(), "window.calls").toStringList();
}

void clearCommands(WhiteBoardDlg *dlg)
{
    // The script ends in true so runScript has a plain value to return. After this, only commands
    // sent later are seen.
    runScript(dlg->webWidget()->currentPage(), "window.calls = []; true");
}

} // namespace

// The whiteboard window on a private X server of 1920 x 1040, as the layout
// engine shows it: tools as page commands, pickers and menu placement,
// sizes, roles, snapshots and stopping.
class TestWhiteBoardDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tools_data();
    void tools();
    void pickerToggles_data();
    void pickerToggles();
    void pickerPlacement_data();
    void pickerPlacement();
    void menuPosition_data();
    void menuPosition();
    void sizes_data();
    void sizes();
    void roleSwitches();
    void senderToolbarFollowsEachCall();
    void exitHidesTheMenuOnly();
    void firstShowPaints();
    void popupsCloseOnDeactivation();
    void pressOnThePageClosesPickers();
    void titleBarButtons();
    void snapshot_data();
    void snapshot();
    void backgroundChooser_data();
    void backgroundChooser();
    void stop_data();
    void stop();
    void stopAskedWhileTheCallEnds();

private:
    // Builds and shows a sender window with its page updated. The pointer is kept in m_dlg, so
    // cleanup deletes it.
    WhiteBoardDlg *makeSender();

    // Application data directory handed to the client once, at start.
    QTemporaryDir m_appData;
    // Snapshot folder set before every test. stop counts the pictures written into it.
    QTemporaryDir m_pictures;
    // Engine control returned by startClient. It is used to inject engine events such as a video
    // mute.
    kd::sdk::IEngineControl *m_control = nullptr;
    // Guarded pointer, so cleanup can delete it unconditionally: it reads null if the window is
    // already gone, and deleting null does nothing.
    QPointer<WhiteBoardDlg> m_dlg;
};

void TestWhiteBoardDlg::initTestCase()
{
    QVERIFY(m_appData.isValid());
    QVERIFY(m_pictures.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    // Placement and size rows are computed for exactly this area. The server is started with a
    // 1920 x 1040 screen by the main macro at the end.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1040));
}

void TestWhiteBoardDlg::init()
{
    // Each test starts with snapshots going to the temporary pictures folder and with automatic
    // capture off. snapshot and stop override these for their own run.
    CUserConfigUtils::getInstance()->setScreenPicPath(m_pictures.path());
    CUserConfigUtils::getInstance()->setAutoCaptureWin(false);
}

void TestWhiteBoardDlg::cleanup()
{
    delete m_dlg;
    // Lets events posted while the window was torn down be handled before the next test starts.
    QCoreApplication::processEvents();
}

WhiteBoardDlg *TestWhiteBoardDlg::makeSender()
{
    m_dlg = new WhiteBoardDlg(nullptr);
    // The page is updated before the sender role is set and the window is shown. The share lambda
    // in senderToolbarFollowsEachCall uses the same order.
    m_dlg->updateWebPage();
    m_dlg->isSendWhiteBoard(true);
    m_dlg->show();
    return m_dlg;
}

// ---- tools ----------------------------------------------------------------

void TestWhiteBoardDlg::tools_data()
{
    // Each row names an action, decoded in tools(), and the exact ordered list of page commands it
    // must produce.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");

    // Picking a tool sends three commands in order: line width, colour as JSON, then the tool
    // name.
    QTest::newRow("pen: size, colour, tool") << "pen" << QStringList{"lineWight(1)", kBlack, "pencil('pencil')"};
    QTest::newRow("marker: size, colour, tool")
        << "marker" << QStringList{"lineWight(1)", kYellow, "pencil('nitePen')"};
    // The arrow beside the pen sends the pen's three commands and also leaves the colour picker
    // open, which the end of tools() checks.
    QTest::newRow("pen options arrow sends what the pen sends")
        << "pen arrow" << QStringList{"lineWight(1)", kBlack, "pencil('pencil')"};
    // For size and colour rows the last word is an index. Here 4 invokes onButtonSize4Clicked,
    // which must send lineWight(4).
    QTest::newRow("pen size 12") << "pen size 4" << QStringList{"lineWight(4)"};
    QTest::newRow("marker size 8") << "marker size 2" << QStringList{"lineWight(2)"};
    QTest::newRow("marker size 12") << "marker size 3" << QStringList{"lineWight(3)"};
    // Index 6 selects the seventh entry of the colour slot table in tools(), onClickedRedColor.
    QTest::newRow("pen red") << "pen colour 6" << QStringList{"changeColor('{\"r\":255,\"g\":0,\"b\":0,\"a\":1}')"};
    QTest::newRow("marker pink, alpha not sent")
        << "marker colour 7" << QStringList{"changeColor('{\"r\":255,\"g\":172,\"b\":213,\"a\":1}')"};
    QTest::newRow("eraser") << "eraser" << QStringList{"eraser()"};
    QTest::newRow("undo") << "revoke" << QStringList{"undoLastOperation()"};
    QTest::newRow("clear") << "clear" << QStringList{"clearProject()"};
    QTest::newRow("black background") << "black" << QStringList{"changeBackground('black')"};
    QTest::newRow("white background") << "white" << QStringList{"changeBackground('white')"};
}

void TestWhiteBoardDlg::tools()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);

    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(record(dlg));
    ColorWidget *picker = dlg->colorPicker();
    PaintListWidget *menu = dlg->toolMenu();
    // Sizes and colours are chosen in the mode of their tool first.
    if (action.startsWith("marker ")) {
        // Marker rows switch to marker mode first. The commands this sends are cleared just after,
        // so only the picker's own command is compared.
        emit menu->nitePenClicked();
    }
    clearCommands(dlg);
    // Both pickers are opened beforehand, so the final check can see whether a tool closed them.
    picker->show();
    dlg->backgroundPicker()->show();

    // The last space-separated word: the index for size and colour rows, or the whole action when
    // it has no space.
    const QString argument = action.section(' ', -1);
    if (action == "pen") {
        emit menu->penClicked();
    } else if (action == "marker") {
        emit menu->nitePenClicked();
    } else if (action == "pen arrow") {
        // The picker is hidden first, so finding it visible afterwards can only come from the
        // arrow.
        picker->hide();
        emit menu->selectPenClicked();
    } else if (action.contains("size")) {
        const int index = argument.toInt();
        // The slot is invoked by name through the meta-object. A name that is not a slot on
        // ColorWidget makes invokeMethod fail, and no command arrives.
        QMetaObject::invokeMethod(picker, qPrintable(QString("onButtonSize%1Clicked").arg(index)));
    } else if (action.contains("colour")) {
        const char *const colourSlots[] = {"onClickedBlackColor", "onClickedWhiteColor",  "onClickedBlueColor",
                                           "onClickedGreenColor", "onClickedYellowColor", "onClickedOrangleColor",
                                           "onClickedRedColor",   "onClickedPurpleColor"};
        // The index picks from the eight-entry colourSlots table in its listed order. The rows use
        // 6 and 7.
        QMetaObject::invokeMethod(picker, colourSlots[argument.toInt()]);
    } else if (action == "eraser") {
        emit menu->eraserClicked();
    } else if (action == "revoke") {
        emit menu->revokeClicked();
    } else if (action == "clear") {
        emit menu->clearClicked();
    } else if (action == "black") {
        emit dlg->backgroundPicker()->sigClickedBlackBtn();
    } else if (action == "white") {
        emit dlg->backgroundPicker()->sigClickedWhiteBtn();
    }
    // The lists are joined into one string so a mismatch prints both full sequences. QTRY retries
    // because commands reach the page asynchronously.
    QTRY_COMPARE(commands(dlg).join(" ; "), expected.join(" ; "));
    // A tool closes the pickers; the pen's arrow opens the colour picker.
    const bool tool = !action.contains("size") && !action.contains("colour") && action != "black" && action != "white";
    if (tool) {
        QCOMPARE(picker->isVisible(), action == "pen arrow");
        QVERIFY(!dlg->backgroundPicker()->isVisible());
    }
}

void TestWhiteBoardDlg::pickerToggles_data()
{
    QTest::addColumn<QString>("entry");

    QTest::newRow("pen options") << "pen";
    QTest::newRow("marker options") << "marker";
    QTest::newRow("background") << "background";
}

void TestWhiteBoardDlg::pickerToggles()
{
    QFETCH(QString, entry);

    WhiteBoardDlg *dlg = makeSender();
    PaintListWidget *menu = dlg->toolMenu();
    // picker is the one this entry opens. other is the one that must close when it does.
    QWidget *picker = entry == "background" ? static_cast<QWidget *>(dlg->backgroundPicker()) : dlg->colorPicker();
    QWidget *other = entry == "background" ? static_cast<QWidget *>(dlg->colorPicker()) : dlg->backgroundPicker();
    const auto click = [menu, &entry] {
        if (entry == "pen") {
            emit menu->selectPenClicked();
        } else if (entry == "marker") {
            emit menu->selectNitePenClicked();
        } else {
            emit menu->bgClicked();
        }
    };
    // The other picker is shown first, so the test sees that opening one closes the other.
    other->show();
    click();
    QVERIFY(picker->isVisible());
    QVERIFY(!other->isVisible());
    QCOMPARE(picker->parentWidget(), dlg);
    // Pickers keep the window as parent yet are separate splash-type windows, which lets them
    // float over the page.
    QCOMPARE(picker->windowType(), Qt::SplashScreen);
    if (entry != "background") {
        // One colour picker serves both pen and marker. m_bMarkerMode must record which entry
        // opened it.
        QCOMPARE(dlg->colorPicker()->m_bMarkerMode, entry == "marker");
    }
    // A second click on the same entry toggles the picker closed.
    click();
    QVERIFY(!picker->isVisible());
}

void TestWhiteBoardDlg::pickerPlacement_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("menuY"); // the screen's available height is 1040
    QTest::addColumn<bool>("above");

    // For each entry, a menu top at 520 or less puts the picker below the menu, and 521 or more
    // puts it above. The switch sits at half of the 1040 available height.
    for (const char *entry : {"pen", "marker", "background"}) {
        QTest::addRow("%s, menu in the upper half", entry) << entry << 100 << false;
        QTest::addRow("%s, menu at exactly half", entry) << entry << 520 << false;
        QTest::addRow("%s, menu just below half", entry) << entry << 521 << true;
        QTest::addRow("%s, menu at the bottom", entry) << entry << 900 << true;
    }
}

void TestWhiteBoardDlg::pickerPlacement()
{
    QFETCH(QString, entry);
    QFETCH(int, menuY);
    QFETCH(bool, above);

    WhiteBoardDlg *dlg = makeSender();
    PaintListWidget *menu = dlg->toolMenu();
    // The menu is moved before the picker opens, and the picker's position must follow that new
    // place.
    menu->move(300, menuY);
    QWidget *picker = dlg->colorPicker();
    // Each entry's x offset inside the menu. The picker's left edge must be the menu's x, 300,
    // plus this offset.
    int entryX = menu->m_nPenBgX;
    if (entry == "pen") {
        emit menu->selectPenClicked();
    } else if (entry == "marker") {
        entryX = menu->m_nNitePenBgX;
        emit menu->selectNitePenClicked();
    } else {
        picker = dlg->backgroundPicker();
        entryX = menu->m_nBgBtnX;
        emit menu->bgClicked();
    }
    QVERIFY(picker->isVisible());
    // There is a 10 pixel gap either way. Below: menu top + menu height + 10, e.g. 100 + height +
    // 10 for the upper-half row. Above: the picker's bottom ends 10 pixels over the menu's top.
    const QPoint expected(300 + entryX, above ? menuY - picker->height() - 10 : menuY + menu->height() + 10);
    QTRY_COMPARE(picker->pos(), expected);
}

void TestWhiteBoardDlg::menuPosition_data()
{
    QTest::addColumn<bool>("sender");
    QTest::addColumn<bool>("embedded");
    // Rows at 192 dpi double every expected length through s in menuPosition.
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("wasSender");

    QTest::newRow("sender, under the toolbar") << true << false << 96.0 << false;
    QTest::newRow("sender at scale 2") << true << false << 192.0 << false;
    QTest::newRow("receiver, under the title bar") << false << false << 96.0 << false;
    QTest::newRow("receiver at scale 2") << false << false << 192.0 << false;
    QTest::newRow("embedded receiver, hidden title bar") << false << true << 96.0 << false;
    // The toolbar it kept is hidden: the menu goes under the title bar.
    QTest::newRow("receiver that was the sender") << false << false << 96.0 << true;
}

void TestWhiteBoardDlg::menuPosition()
{
    QFETCH(bool, sender);
    QFETCH(bool, embedded);
    QFETCH(double, dpi);
    QFETCH(bool, wasSender);

    // The dpi override holds while screenDpi is in scope, so it is already in force when the
    // window is built.
    ScopedScreenDpi screenDpi(dpi);
    const double s = dpi / 96.0;
    m_dlg = new WhiteBoardDlg(nullptr);
    WhiteBoardDlg *dlg = m_dlg;
    // The window is shown once as sender and hidden again, so it already owns a sender toolbar
    // before it becomes the receiver.
    if (wasSender) {
        dlg->isSendWhiteBoard(true);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        dlg->hide();
    }
    if (embedded) {
        // Embedded case: not a separate dialog, title bar hidden, a fixed 900 x 500 placed at
        // 200,150.
        dlg->setIsSeperateDlg(false);
        dlg->hideTitleBar();
        dlg->setFixedSize(900, 500);
        dlg->move(200, 150);
    }
    dlg->isSendWhiteBoard(sender);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    PaintListWidget *menu = dlg->toolMenu();
    QVERIFY(menu->isVisible());
    const QPoint origin = dlg->mapToGlobal(QPoint(0, 0));
    // Offset above the menu: the sender toolbar's height, or else 28 and 7 scaled, which is 35 at
    // scale 1 and 70 at scale 2. The embedded row expects the same value even with its title bar
    // hidden.
    const int top = sender ? dlg->getTopWidget()->height() : int(28 * s + 7 * s);
    // The menu is centred horizontally on the window, 10 scaled pixels under that offset, in
    // screen coordinates. E.g. receiver at scale 1: y = origin.y + 35 + 10.
    QTRY_COMPARE(menu->pos(), QPoint(origin.x() + (dlg->width() - menu->width()) / 2, int(origin.y() + top + 10 * s)));
    if (sender) {
        // The toolbar height scales too: 69 at scale 1, 138 at scale 2.
        QCOMPARE(dlg->getTopWidget()->height(), int(69 * s));
        // The toolbar sits centred at the top of the window.
        QCOMPARE(dlg->getTopWidget()->pos(), QPoint((dlg->width() - dlg->getTopWidget()->width()) / 2, 0));
        // The Drawing button brings a closed menu back to its place.
        menu->hide();
        // The menu is moved to the corner, so the check below proves the Drawing button
        // repositions it and does not merely show it.
        menu->move(0, 0);
        QTest::mouseClick(child<QMenuButton>(dlg->getTopWidget(), "m_drawBtn"), Qt::LeftButton);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QPoint(origin.x() + (dlg->width() - menu->width()) / 2, int(origin.y() + top + 10 * s)));
    }
}

// ---- window ---------------------------------------------------------------

void TestWhiteBoardDlg::sizes_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("titleHeight");

    // At scale 1 the window is centred in 1920 x 1040: x = (1920 - 1280) / 2 = 320 and y = (1040 -
    // 748) / 2 = 146.
    QTest::newRow("scale 1: 1280 x 748, centred") << 96.0 << QRect(320, 146, 1280, 748) << 28;
    // At scale 2 the scaled size would not fit, so the window takes the whole available area and
    // the title bar doubles from 28 to 56.
    QTest::newRow("scale 2: too big, the whole available area") << 192.0 << QRect(0, 0, 1920, 1040) << 56;
}

void TestWhiteBoardDlg::sizes()
{
    QFETCH(double, dpi);
    QFETCH(QRect, geometry);
    QFETCH(int, titleHeight);

    ScopedScreenDpi screenDpi(dpi);
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // stretchFactor must equal dpi / 96, and the minimum size must equal the size, so the window
    // cannot be shrunk.
    QCOMPARE(dlg->stretchFactor(), dpi / 96.0);
    QCOMPARE(dlg->size(), geometry.size());
    QCOMPARE(dlg->minimumSize(), geometry.size());
    // QTRY waits until the X server has applied the centring move.
    QTRY_COMPARE(dlg->frameGeometry(), geometry);
    QCOMPARE(child<QWidget>(dlg, "m_pWgtTitleBar")->height(), titleHeight);
    QCOMPARE(dlg->titleHeight(), titleHeight);

    // Shown again after it was moved: centred again.
    dlg->hide();
    // The window is moved away and shown again, so it must recentre on every show, not only the
    // first.
    dlg->move(10, 10);
    dlg->show();
    QTRY_COMPARE(dlg->frameGeometry(), geometry);
}

void TestWhiteBoardDlg::roleSwitches()
{
    m_dlg = new WhiteBoardDlg(nullptr);
    WhiteBoardDlg *dlg = m_dlg;
    // These buttons live inside the tool menu. isVisibleTo below judges them relative to the menu,
    // whether or not the menu itself is shown.
    QWidget *mouse = child<QWidget>(dlg->toolMenu(), "button_mouse");
    QWidget *exit = child<QWidget>(dlg->toolMenu(), "button_exit");

    dlg->isSendWhiteBoard(false);
    dlg->show();
    // As receiver, no toolbar exists: getTopWidget is null until the window first becomes the
    // sender.
    QVERIFY(!dlg->getTopWidget());
    QVERIFY(!mouse->isVisibleTo(dlg->toolMenu()));
    QVERIFY(!exit->isVisibleTo(dlg->toolMenu()));
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg->windowType(), Qt::Dialog);
    dlg->hide();

    QSignalSpy refresh(dlg, &WhiteBoardDlg::sigRefreshStatus);
    QSignalSpy manager(dlg, &WhiteBoardDlg::sigClickManagerButton);
    dlg->isSendWhiteBoard(true);
    dlg->show();
    // Guarded, so later checks notice if a role switch deleted or rebuilt the toolbar.
    QPointer<WhiteBoardTopWidget> toolbar = dlg->getTopWidget();
    QVERIFY(toolbar);
    QVERIFY(toolbar->isVisible());
    QCOMPARE(toolbar->parentWidget(), dlg);
    QVERIFY(!toolbar->isWindow());
    QVERIFY(!mouse->isVisibleTo(dlg->toolMenu()));
    QVERIFY(exit->isVisibleTo(dlg->toolMenu()));
    // Neither dialog nor pop-up: a plain window of its own.
    QCOMPARE(dlg->windowType(), Qt::Window);
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
    // The toolbar's signals come out of the window.
    QTest::mouseClick(child<QMenuButton>(toolbar, "m_muteBtn"), Qt::LeftButton);
    // Clicking mute must make the window itself emit sigRefreshStatus.
    QVERIFY(refresh.count() > 0);
    // Makes the manager button visible so the click below reaches it.
    toolbar->slotConfMngtVisible(true);
    QTest::mouseClick(child<QMenuButton>(toolbar, "m_managerBtn"), Qt::LeftButton);
    QCOMPARE(manager.count(), 1);
    dlg->hide();

    dlg->isSendWhiteBoard(false);
    dlg->show();
    // Switching back to receiver hides the toolbar without destroying it. The guarded pointer
    // stays non-null.
    QVERIFY(!toolbar->isVisible());
    dlg->hide();
    dlg->isSendWhiteBoard(true);
    dlg->show();
    // Becoming the sender again reuses the same toolbar, and exactly one toolbar child exists.
    QCOMPARE(dlg->getTopWidget(), toolbar.data());
    QVERIFY(toolbar->isVisible());
    QCOMPARE(dlg->findChildren<WhiteBoardTopWidget *>().size(), 1);
}

// The layout keeps one window, and so one sender toolbar, across calls:
// each switch to sender shows that call's controllability and camera, and
// the camera button follows the engine while the board is shared.
void TestWhiteBoardDlg::senderToolbarFollowsEachCall()
{
    m_dlg = new WhiteBoardDlg(nullptr);
    WhiteBoardDlg *dlg = m_dlg;
    const auto share = [dlg] {
        dlg->updateWebPage();
        dlg->isSendWhiteBoard(true);
        dlg->show();
    };
    // The controllability question and its answer's delivery.
    const auto answered = [] {
        // waitForDone blocks until pool tasks finish. sendPostedEvents then delivers, on this
        // thread, the events they posted.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    };
    // Camera on reads Stop Video with m_bActive false, and camera off reads Enable Video with
    // m_bActive true, so the flag is the inverse of the camera state.
    const auto cameraShows = [](QMenuButton *camera, bool on) {
        return camera->text() == (on ? QStringLiteral("Stop Video") : QStringLiteral("Enable Video")) &&
               camera->m_bActive == !on;
    };

    // Kept across both calls to prove the second share reuses the first call's toolbar.
    QPointer<WhiteBoardTopWidget> toolbar;
    {
        // The meeting's host, camera on.
        const CReviewMeetingCall call(m_control, "host1");
        // This call is scoped to the block, so it has ended before the second call is placed.
        QVERIFY(call.isConnected());
        QVERIFY(CCallController::enableCamera(true));
        share();
        toolbar = dlg->getTopWidget();
        QVERIFY(toolbar);
        auto *camera = child<QMenuButton>(toolbar, "m_cameraBtn");
        answered();
        // The host's toolbar shows the manager button once the answer has been delivered.
        QVERIFY(child<QWidget>(toolbar, "m_managerBtn")->isVisibleTo(toolbar));
        QVERIFY(cameraShows(camera, true));

        // The engine stops the camera during the share, and starts it again.
        QVERIFY(CKDSdkManager::getInstance()->enableCamera(false));
        // The SDK camera state and the engine's video-muted event both change, and the button must
        // follow within kStateWaitMs.
        m_control->injectVideoMuted(1);
        QTRY_VERIFY_WITH_TIMEOUT(cameraShows(camera, false), kdtest::kStateWaitMs);
        QVERIFY(CKDSdkManager::getInstance()->enableCamera(true));
        m_control->injectVideoMuted(0);
        QTRY_VERIFY_WITH_TIMEOUT(cameraShows(camera, true), kdtest::kStateWaitMs);
        // The window is hidden before the first call goes out of scope.
        dlg->hide();
    }

    // Then an attendee, camera off: the same toolbar shows this call.
    const CReviewMeetingCall call(m_control, "guest1");
    QVERIFY(call.isConnected());
    QVERIFY(CCallController::enableCamera(false));
    share();
    // The same toolbar object comes back for the new call.
    QCOMPARE(dlg->getTopWidget(), toolbar.data());
    answered();
    // As an attendee the manager button is hidden, and the camera reads off, on the reused
    // toolbar.
    QVERIFY(!child<QWidget>(toolbar, "m_managerBtn")->isVisibleTo(toolbar));
    QVERIFY(cameraShows(child<QMenuButton>(toolbar, "m_cameraBtn"), false));
    dlg->hide();
}

void TestWhiteBoardDlg::exitHidesTheMenuOnly()
{
    WhiteBoardDlg *dlg = makeSender();
    // The spy shows exit does not stop the board: sigHiddenWhiteBoard must not be emitted.
    QSignalSpy hidden(dlg, &WhiteBoardDlg::sigHiddenWhiteBoard);
    dlg->colorPicker()->show();
    // Exit hides the menu and the open colour picker but leaves the window shown.
    emit dlg->toolMenu()->exitClicked();
    QVERIFY(!dlg->toolMenu()->isVisible());
    QVERIFY(!dlg->colorPicker()->isVisible());
    QVERIFY(dlg->isVisible());
    QCOMPARE(hidden.count(), 0);

    // Hiding the window takes its floating windows with it; a show brings
    // the menu back.
    dlg->colorPicker()->show();
    dlg->hide();
    QVERIFY(!dlg->colorPicker()->isVisible());
    QVERIFY(!dlg->toolMenu()->isVisible());
    dlg->show();
    QVERIFY(dlg->toolMenu()->isVisible());
}

void TestWhiteBoardDlg::firstShowPaints()
{
    // The window is marked mapped before its first show; the X server must
    // still get its first picture.
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QScreen *screen = QGuiApplication::primaryScreen();
    // Grabs the window's pixels from the X server and compares the point 200 from the right edge
    // and 14 down against a fixed grey, retrying for up to kStateWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(screen->grabWindow(dlg->winId()).toImage().pixelColor(dlg->width() - 200, 14) ==
                                 QColor(0x31, 0x31, 0x31),
                             kdtest::kStateWaitMs);
}

void TestWhiteBoardDlg::popupsCloseOnDeactivation()
{
    // Without a window manager nothing activates a splash window but the
    // toolbar itself; activating another window then closes the pop-up.
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    WhiteBoardTopWidget *toolbar = dlg->getTopWidget();
    QCursor::setPos(0, 1000);
    QTest::mouseClick(child<QMenuButton>(toolbar, "m_pBtnVolume"), Qt::LeftButton);
    // Guarded, because the popup is expected to be destroyed, not just hidden, once it loses
    // activation.
    QPointer<QWidget> popup = toolbar->volumePopup();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isActiveWindow());
    // Activating the main window takes activation from the popup. The toolbar must then drop its
    // pointer, the widget must be deleted, and isPopupShown must read false.
    dlg->activateWindow();
    QTRY_VERIFY(!toolbar->volumePopup());
    QTRY_VERIFY(!popup);
    QVERIFY(!toolbar->isPopupShown());
}

// As over shared content, a press on the board closes an open picker.
void TestWhiteBoardDlg::pressOnThePageClosesPickers()
{
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QWebEngineView *view = dlg->webWidget()->webView();
    // The view's focus proxy is the widget that takes input for the page and may be absent right
    // after showing, so the test waits up to kPageRoundTripMs.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), kPageRoundTripMs);
    for (QWidget *picker :
         {static_cast<QWidget *>(dlg->colorPicker()), static_cast<QWidget *>(dlg->backgroundPicker())}) {
        if (picker == dlg->colorPicker()) {
            // Each picker is opened through the window's own slots rather than the menu signals.
            dlg->onBtnSelectPenClicked();
        } else {
            dlg->onBtnBgClicked();
        }
        QVERIFY(picker->isVisible());
        // The click goes to the centre of the page's input widget, and the picker must close at
        // once, with no retry.
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, view->focusProxy()->rect().center());
        QVERIFY(!picker->isVisible());
    }
}

void TestWhiteBoardDlg::titleBarButtons()
{
    WhiteBoardDlg *dlg = makeSender();
    auto *max = child<QPushButton>(dlg, "m_pBtnMax");
    auto *restore = child<QPushButton>(dlg, "m_pBtnRestore");
    // Maximize and restore swap visibility with the window state, and minimize sets the minimized
    // state.
    QVERIFY(max->isVisible());
    QVERIFY(!restore->isVisible());
    QTest::mouseClick(max, Qt::LeftButton);
    QVERIFY(dlg->windowState() & Qt::WindowMaximized);
    QVERIFY(!max->isVisible());
    QVERIFY(restore->isVisible());
    QTest::mouseClick(restore, Qt::LeftButton);
    QVERIFY(!(dlg->windowState() & Qt::WindowMaximized));
    QVERIFY(max->isVisible());
    QVERIFY(!restore->isVisible());
    QTest::mouseClick(child<QPushButton>(dlg, "m_pBtnMin"), Qt::LeftButton);
    QVERIFY(dlg->windowState() & Qt::WindowMinimized);
}

// ---- snapshot and stop ----------------------------------------------------

void TestWhiteBoardDlg::snapshot_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("message");

    QTest::newRow("saved") << true << "Save successfully";
    QTest::newRow("folder cannot be made") << false << "Save failed";
}

void TestWhiteBoardDlg::snapshot()
{
    QFETCH(bool, writable);
    QFETCH(QString, message);

    QTemporaryDir root;
    // A nested folder that does not exist yet, so saving must create both levels.
    QString folder = root.filePath("shots/new");
    if (!writable) {
        // A file stands where the folder should be.
        QFile blocker(root.filePath("shots"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    CUserConfigUtils::getInstance()->setScreenPicPath(folder);
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(record(dlg));
    // The page has painted its bar.
    const QPoint bar = child<QWidget>(dlg, "m_pLayout")->mapTo(dlg, QPoint(400, 308));
    // A grey level under 60 counts as black. Waiting for it ensures the snapshot is taken only
    // after the page has painted.
    QTRY_VERIFY_WITH_TIMEOUT(qGray(QGuiApplication::primaryScreen()->grabWindow(dlg->winId()).toImage().pixel(bar)) <
                                 60,
                             kdtest::kStateWaitMs);

    // One second earlier than now, so a file time written during this run passes the range check
    // below even across a second boundary.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Answers the next message box with Yes and records its text and title.
    CAlertAnswerer answerer(QMessageBox::Yes);
    emit dlg->toolMenu()->sigSaveClicked();
    // The result is reported in exactly one box, titled Note.
    QCOMPARE(answerer.texts(), QStringList{message});
    QCOMPARE(answerer.titles(), QStringList{"Note"});

    const QStringList files = QDir(folder).entryList(QDir::Files);
    // On failure, no file at all may appear in the folder.
    if (!writable) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 1);
    // The name is WhiteBoardshot_ plus date and time down to milliseconds, with underscores and
    // dashes as separators, ending in .jpg.
    const QRegularExpression name("^WhiteBoardshot_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.\\d{3})\\.jpg$");
    const QRegularExpressionMatch match = name.match(files.first());
    QVERIFY2(match.hasMatch(), qPrintable(files.first()));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-dd_hh-mm-ss.zzz");
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
    QImage picture(QDir(folder).filePath(files.first()), "JPG");
    // The picture has the window's full size, so the same window point bar indexes both the grab
    // and the file.
    QCOMPARE(picture.size(), dlg->size());
    // The page's black bar is in the picture, the white board around it.
    QVERIFY(qGray(picture.pixel(bar)) < 60);
    // 60 pixels below the bar lies the white page, which must read above 200.
    QVERIFY(qGray(picture.pixel(bar + QPoint(0, 60))) > 200);
}

void TestWhiteBoardDlg::backgroundChooser_data()
{
    QTest::addColumn<bool>("picturesFolder");

    QTest::newRow("pictures folder") << true;
    QTest::newRow("no pictures folder") << false;
}

// The background picker's upload button asks for a picture in the user's
// pictures, or at home without them, in a dialog above the tool menu: a
// window manager keeps it in its stay-on-top layer, and it stays above when
// the board's own windows are raised, as the call does when the board comes
// forward.
void TestWhiteBoardDlg::backgroundChooser()
{
    QFETCH(bool, picturesFolder);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    // HOME and XDG_CONFIG_HOME point into a fresh directory, so the pictures folder is resolved
    // from it. The guard puts back both values on every exit, including a failed QVERIFY.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        qputenv("XDG_CONFIG_HOME", configBefore);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    if (picturesFolder) {
        // Only the pictures-folder row creates Pictures. Without it, the dialog must open at home.
        QVERIFY(QDir(home.path()).mkdir("Pictures"));
    }

    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    PaintListWidget *menu = dlg->toolMenu();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    emit menu->bgClicked();
    QWidget *picker = dlg->backgroundPicker();
    QVERIFY(QTest::qWaitForWindowExposed(picker));

    QString folder;
    bool stateAbove = false;
    bool aboveWhenShown = false;
    bool aboveWhenRaised = false;
    // Answers the one expected file dialog. The inspector gets the open dialog.
    CFileDialogAnswerer answerer({QString()});
    answerer.setInspector([&](QFileDialog *chooser) {
        folder = chooser->directory().absolutePath();
        // If the dialog never appears, the flags stay false and the checks below fail.
        if (!QTest::qWaitForWindowExposed(chooser)) {
            return;
        }
        // Reads the dialog's X window for the standard _NET_WM_STATE_ABOVE stay-on-top state.
        stateAbove = hasNetWmState(screenWindowOf(chooser), "_NET_WM_STATE_ABOVE");
        aboveWhenShown = isStackedAbove(chooser, menu) && isStackedAbove(chooser, picker);
        // Raises the board's owned windows as the call does. The poll then shows the dialog still
        // stacked over both the menu and the picker.
        kd_app::views::CLayoutStacking::raiseOwned(dlg);
        aboveWhenRaised = QTest::qWaitFor([&] { return isStackedAbove(chooser, menu); }, kdtest::kStateWaitMs) &&
                          isStackedAbove(chooser, picker);
    });
    QTest::mouseClick(child<QPushButton>(picker, "m_selectImg"), Qt::LeftButton);
    // Exactly one dialog was opened by the upload button.
    QCOMPARE(answerer.asked(), 1);

    QCOMPARE(folder, picturesFolder ? home.filePath("Pictures") : home.path());
    QVERIFY(stateAbove);
    QVERIFY(aboveWhenShown);
    QVERIFY(aboveWhenRaised);
}

void TestWhiteBoardDlg::stop_data()
{
    QTest::addColumn<bool>("autoCapture");
    QTest::addColumn<bool>("confirmed");

    // Each row sets automatic capture and the answer to the stop question.
    QTest::newRow("automatic capture") << true << true;
    QTest::newRow("no capture") << false << true;
    QTest::newRow("not confirmed") << true << false;
}

void TestWhiteBoardDlg::stop()
{
    QFETCH(bool, autoCapture);
    QFETCH(bool, confirmed);

    // With capture on, confirming stop must also save a snapshot.
    CUserConfigUtils::getInstance()->setAutoCaptureWin(autoCapture);
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(record(dlg));
    // The last tool was the marker: stopping goes back to the pen.
    emit dlg->toolMenu()->nitePenClicked();
    // Clearing after choosing the marker leaves only what stopping sends.
    clearCommands(dlg);

    // What happened, in order: the box, the commands sent (seen by the
    // page in order), the signal.
    QStringList order;
    QPointer<WhiteBoardDlg> window = dlg;
    // Records hidden, then the number of commands the page holds when the signal arrives.
    connect(dlg, &WhiteBoardDlg::sigHiddenWhiteBoard, this, [&order, window] {
        order << "hidden";
        // Every command is already on its way when the signal comes.
        order << QString::number(commands(window).size());
    });
    // Answers up to two boxes with the row's choice: the stop question and, with capture on, the
    // save result.
    CAlertAnswerer answerer(confirmed ? QMessageBox::Yes : QMessageBox::No, 2);
    // Application-wide filter that notes each alert box as it is shown, with the page's command
    // count at that moment. This places the boxes in the shared order list.
    struct BoxWatcher : QObject
    {
        QStringList *order;
        WhiteBoardDlg *dlg;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<kd_app::views::AlertDlg *>(watched)) {
                *order << "box" << QString::number(commands(dlg).size());
            }
            // Returns false so the event is never consumed and the box shows normally.
            return false;
        }
    } boxWatcher;
    boxWatcher.order = &order;
    boxWatcher.dlg = dlg;
    const QDir pictures(m_pictures.path());
    // Pictures already in the folder are counted, so only those written by this stop are compared.
    const int snapshotsBefore = pictures.entryList({"WhiteBoardshot_*.jpg"}, QDir::Files).size();
    // The filter is installed only around the click on the toolbar's close button.
    qApp->installEventFilter(&boxWatcher);
    QTest::mouseClick(child<QMenuButton>(dlg->getTopWidget(), "m_closeBtn"), Qt::LeftButton);
    qApp->removeEventFilter(&boxWatcher);

    // Stopping asks first, as stopping a screen share does.
    QCOMPARE(answerer.texts().value(0), QStringLiteral("Are you sure to stop?"));
    const int snapshots = pictures.entryList({"WhiteBoardshot_*.jpg"}, QDir::Files).size() - snapshotsBefore;
    if (!confirmed) {
        // Declined: one box while no commands exist, nothing sent afterwards, no snapshot, and the
        // window stays shown.
        QCOMPARE(order, QStringList({"box", "0"}));
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(commands(dlg), QStringList());
        QCOMPARE(snapshots, 0);
        QVERIFY(dlg->isVisible());
        return;
    }
    // Confirmed: the pen is restored with the same three commands that picking it sends, then
    // disconnect.
    const QStringList expected = {"lineWight(1)", kBlack, "pencil('pencil')", "disconnect()"};
    QTRY_COMPARE(commands(dlg), expected);
    if (autoCapture) {
        // With capture: the stop box, then the save box, both while the page has 0 commands.
        // sigHiddenWhiteBoard comes only after all 4 were sent.
        QCOMPARE(order, QStringList({"box", "0", "box", "0", "hidden", "4"}));
        QCOMPARE(answerer.texts(), QStringList({"Are you sure to stop?", "Save successfully"}));
        QCOMPARE(snapshots, 1);
    } else {
        // Without capture, only the stop box appears before the signal, and one box was answered.
        QCOMPARE(order, QStringList({"box", "0", "hidden", "4"}));
        QCOMPARE(answerer.answered(), 1);
    }
}

// The call ends while Stop still asks: the question goes with the call, and
// nothing is stopped on its behalf.
void TestWhiteBoardDlg::stopAskedWhileTheCallEnds()
{
    WhiteBoardDlg *dlg = makeSender();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(record(dlg));
    clearCommands(dlg);
    QSignalSpy hidden(dlg, &WhiteBoardDlg::sigHiddenWhiteBoard);
    // While the stop box is open, the call status is set to Ended.
    CAlertDuring callEnds([] { CCallController::getInstance().setCallStatus(enums::Ended); });
    QTest::mouseClick(child<QMenuButton>(dlg->getTopWidget(), "m_closeBtn"), Qt::LeftButton);
    // Status goes back to Idle so later tests do not start in an ended call.
    CCallController::getInstance().setCallStatus(enums::Idle);

    // One box was asked, the in-box step ran, and the box was not open after it.
    QCOMPARE(callEnds.asked(), 1);
    QVERIFY(callEnds.stepDone());
    QVERIFY(!callEnds.openAfterStep());
    // No hide signal and no page command: nothing was stopped.
    QCOMPARE(hidden.count(), 0);
    QCOMPARE(commands(dlg), QStringList());
}

// Runs the tests under their own X server with a 1920 x 1040 screen at 24-bit depth, the size
// initTestCase checks.
KD_OWN_XVFB_TEST_MAIN_OPTIONS(TestWhiteBoardDlg, ([] {
                                  OwnXvfb::Options options;
                                  options.screen = "1920x1040x24";
                                  return options;
                              }()))
#include "tst_whiteboarddlg.moc"

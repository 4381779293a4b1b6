#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include "statewait.h"
#include "screendpi.h"
#include "alertanswerer.h"
#include "childprocesses.h"
#include "custom_controls/qmenubutton.h"
#include "demojoin.h"
#include "helpers/cuserconfigutils.h"
#include "homefixture.h"
#include "ownxvfb.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutcellcoverdlg.h"
#include "views/call/clayoutcelldlg.h"
#include "views/call/clayoutfloatingcellsdlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/share/cwidgetcontents.h"
#include "views/call/share/cwidgetcontentsub.h"
#include "views/home/chomedlg.h"
#include "views/whiteboard/whiteboarddlg.h"
#include "views/whiteboard/whiteboardtopwidget.h"
#include "views/webengine/whiteboardwebwidget.h"
#include "webpagetest.h"
#include "xdoinput.h"
#include "xstacking.h"

using kd_app::helpers::CUserConfigUtils;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutToolbarDlg;
using kd_app::views::CSelectShareContent;
using kd_app::views::WhiteBoardDlg;
namespace enums = kd_app::enums;
using demojoin::calls;
using demojoin::callWindow;
using demojoin::control;
using demojoin::engine;

namespace {

CSelectShareContent *sharePicker()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *picker = qobject_cast<CSelectShareContent *>(widget); picker && picker->isVisible()) {
            return picker;
        }
    }
    return nullptr;
}

QJsonObject boardState(const WhiteBoardDlg *dlg)
{
    if (!dlg || !dlg->webWidget()->currentPage()) {
        return {};
    }
    return QJsonObject::fromVariantMap(
        runScript(dlg->webWidget()->currentPage(), "window.boardState ? boardState() : {}").toMap());
}

int strokesOn(const WhiteBoardDlg *dlg)
{
    return boardState(dlg).value("strokes").toArray().size();
}

QImage pictureOf(const kd::sdk::KDContentFrame &frame)
{
    return QImage(frame.pixels.data(), frame.width, frame.height, frame.bytesPerLine, QImage::Format(frame.format))
        .copy();
}

// Dark pixels: the black pen on the white board (the frame around the board
// is a mid grey), or the dark windows over it on the screen.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 60) {
                ++dark;
            }
        }
    }
    return dark;
}

QList<qint64> browserProcesses()
{
    return ::browserProcesses(QCoreApplication::applicationPid());
}

QList<qint64> pageProcesses()
{
    return ::pageProcesses(QCoreApplication::applicationPid());
}

// The screen under a widget, as a person sees it.
QImage onScreen(const QWidget *widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
}

} // namespace

// The whiteboard in a call, as a user has it: signed in as the demo user
// against the local server, in meeting 80001 joined from the home window,
// shared from the call toolbar's share picker, drawn on with the mouse
// through the X server; the engine sends what the window shows, a receiver
// gets the stroke from the server, and Stop ends the sending.
class TestWhiteBoardCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shareDrawAndStop();
    void shareAgainAfterStop();
    void boardOpensOverTheStrip_data();
    void boardOpensOverTheStrip();
    void receiverInTheLayout();
    void receiverInItsOwnWindow();
    void meetingEndedWhileSharing();

private:
    void joinMeeting();
    // Shares the whiteboard from the call toolbar's share picker, until the
    // sender's board has started.
    void shareWhiteBoard();
    // Stop on the sender's toolbar: sending ends, the window goes, and with
    // it the page and its page process.
    void stopWhiteBoard(WhiteBoardDlg *sender);
    void receiveAndSeeTheStroke(WhiteBoardDlg *(*receiver)());

    CHomeFixture m_fixture;
    QRect m_strokeArea; // in the sender's view
};

void TestWhiteBoardCall::initTestCase()
{
    QVERIFY(m_fixture.start(serverSeed("demo.json")));
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(false);
    joinMeeting();
    // Signed in to a server without web pages and in a call, also with a
    // board window made ahead: no browser has started.
    QVERIFY(browserProcesses().isEmpty());
    {
        WhiteBoardDlg ahead(nullptr);
        ahead.isSendWhiteBoard(true);
        ahead.updateWebPage();
        QVERIFY(browserProcesses().isEmpty());
    }
}

void TestWhiteBoardCall::joinMeeting()
{
    demojoin::joinWhenAsked();
    CHomeDlg::getInstance()->slotJoinConf("80001", QString(), false, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QTRY_VERIFY(callWindow()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(callWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(!calls().getAcsJsonWebToken().isEmpty(), kdtest::kStateWaitMs);
}

void TestWhiteBoardCall::cleanupTestCase()
{
    m_fixture.signOut();
}

void TestWhiteBoardCall::shareWhiteBoard()
{
    auto *shareButton = engine()->getToolbarDlg()->findChild<QToolButton *>("m_pBtnShare");
    QVERIFY(shareButton);
    // Right after a share ends the call window is laid out again, and a move
    // of it hides the bar: the pointer brings it back, as often as needed.
    QTRY_VERIFY((engine()->showToolbar(), shareButton->isVisible()));
    QTest::mouseClick(shareButton, Qt::LeftButton);
    CSelectShareContent *picker = nullptr;
    QTRY_VERIFY((picker = sharePicker()) != nullptr);
    QTRY_VERIFY(!picker->screenGrid()->tiles().isEmpty());
    auto *whiteBoardTile = picker->screenGrid()->tiles().last();
    QVERIFY(whiteBoardTile->isWhiteBoard());
    QTest::mouseClick(whiteBoardTile, Qt::LeftButton);
    QTest::mouseClick(picker->shareButton(), Qt::LeftButton);
    QTRY_COMPARE(calls().getContentStreamStatus(), int(enums::ContentStreamStatus_SendingWhiteBoardStarted));
    QTRY_COMPARE(int(engine()->getLayoutMode()), int(enums::LayoutMode_LocalWhiteBoard));

    WhiteBoardDlg *sender = engine()->getWhiteBoardDlg();
    QVERIFY(sender);
    QTRY_VERIFY(sender->isVisible());
    QVERIFY(sender->isSender());
    QVERIFY(QTest::qWaitForWindowExposed(sender));
    QTRY_VERIFY_WITH_TIMEOUT(sender->webWidget()->isBoardConnected(), kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(boardState(sender).value("started").toBool(), kPageRoundTripMs);
}

void TestWhiteBoardCall::stopWhiteBoard(WhiteBoardDlg *sender)
{
    auto *stop = sender->getTopWidget()->findChild<QMenuButton *>("m_closeBtn");
    QVERIFY(stop);
    CAlertAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(answerer.texts(), QStringList{"Are you sure to stop?"});
    QTRY_COMPARE(calls().getContentStreamStatus(), int(enums::ContentStreamStatus_None));
    QTRY_VERIFY(!sender->isVisible());
    QVERIFY(engine()->getLayoutMode() != enums::LayoutMode_LocalWhiteBoard);
    QVERIFY(!sender->webWidget()->currentPage());
    QTRY_VERIFY_WITH_TIMEOUT(pageProcesses().isEmpty(), kdtest::kStateWaitMs);
    // Nor does the hidden window keep its picture buffer, the size of the
    // board, until the next share.
    QVERIFY(!sender->backingStore());
}

void TestWhiteBoardCall::shareDrawAndStop()
{
    // The share picker from the call toolbar, its whiteboard tile, Share.
    shareWhiteBoard();
    if (QTest::currentTestFailed()) {
        return;
    }
    WhiteBoardDlg *sender = engine()->getWhiteBoardDlg();
    QVERIFY(!browserProcesses().isEmpty());
    QCOMPARE(strokesOn(sender), 0);

    // Brought forward, as its activation does, the window keeps its tool
    // menu, an open picker and its toolbar's open device menu above it (no
    // window manager here keeps them there).
    sender->onBtnSelectPenClicked();
    sender->getTopWidget()->slotOnBtnSelectMicClicked();
    QWidget *deviceMenu = sender->getTopWidget()->audioMenu();
    QVERIFY(deviceMenu && deviceMenu->isVisible());
    QVERIFY(sender->toolMenu()->isVisible() && sender->colorPicker()->isVisible());
    sender->raise();
    // Looked at only once the raise has reached the X server: before, the
    // windows still lie as they did.
    syncWithXServer();
    for (QWidget *window :
         {static_cast<QWidget *>(sender->toolMenu()), static_cast<QWidget *>(sender->colorPicker()), deviceMenu}) {
        QTRY_VERIFY2_WITH_TIMEOUT(isStackedAbove(window, sender), window->metaObject()->className(),
                                  kdtest::kStateWaitMs);
    }
    deviceMenu->close();
    sender->onBtnSelectPenClicked();
    QTRY_VERIFY(!sender->colorPicker()->isVisible());

    // The engine takes pictures of the board before anything is drawn: the
    // page's own picture, without the window's bars.
    QWidget *board = sender->webWidget();
    const qreal ratio = board->devicePixelRatioF();
    const auto inFrame = [ratio](const QRect &area) { return QRect(area.topLeft() * ratio, area.size() * ratio); };
    const uint64_t taken = control()->contentFramesTaken();
    QTRY_VERIFY_WITH_TIMEOUT(control()->contentFramesTaken() > taken + 2, kdtest::kStateWaitMs);
    QCOMPARE(pictureOf(control()->latestContentFrame()).size(), board->size() * ratio);

    // Where the tool menu and the strip of people lie over the board on the
    // screen (an X server without a compositor keeps nothing of a covered
    // window), the frames show the board, not black and not our windows.
    QWidget *strip = engine()->getFloatingCellsDlg();
    for (QWidget *cover : {static_cast<QWidget *>(sender->toolMenu()), strip}) {
        QVERIFY2(cover->isVisible(), cover->metaObject()->className());
        cover->raise();
        QTRY_VERIFY2(isStackedAbove(cover, sender), cover->metaObject()->className());
        const QRect covered = QRect(board->mapFromGlobal(cover->mapToGlobal(QPoint(0, 0))), cover->size()) &
                              board->rect().adjusted(4, 4, -4, -4);
        QVERIFY2(!covered.isEmpty(), cover->metaObject()->className());
        // Raised, it shows once it has painted again.
        const QRect onBoard(board->mapToGlobal(covered.topLeft()), covered.size());
        const auto coverShows = [board, onBoard] {
            const QImage screen =
                board->screen()->grabWindow(0, onBoard.x(), onBoard.y(), onBoard.width(), onBoard.height()).toImage();
            return darkPixels(screen, screen.rect()) > screen.width() * screen.height() / 4;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(coverShows(), cover->metaObject()->className(), kdtest::kStateWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(darkPixels(pictureOf(control()->latestContentFrame()), inFrame(covered)), 0,
                                  kdtest::kStateWaitMs);
    }

    // A stroke with the mouse, through the X server, low on the left of the
    // page, clear of the windows over it.
    QWebEngineView *view = sender->webWidget()->webView();
    const QPoint from(view->width() / 8, view->height() * 3 / 5);
    const QPoint offset(view->width() / 4, view->height() / 8);
    m_strokeArea = QRect(view->mapTo(board, from), QSize(offset.x(), offset.y())).adjusted(-6, -6, 6, 6);
    const QRect area = inFrame(m_strokeArea);
    QTRY_COMPARE_WITH_TIMEOUT(darkPixels(pictureOf(control()->latestContentFrame()), area), 0, kdtest::kStateWaitMs);
    // A freshly shown page may miss the first press (slowly under the
    // sanitizers): drag again while no stroke has arrived.
    for (int attempt = 0; attempt < 3 && strokesOn(sender) == 0; ++attempt) {
        QVERIFY(xdoinput::drag(view, from, offset));
        (void)QTest::qWaitFor([&] { return strokesOn(sender) > 0; }, 8000);
    }
    QCOMPARE(strokesOn(sender), 1);
    QCOMPARE(boardState(sender).value("strokes").toArray().first().toObject().value("tool").toString(),
             QStringLiteral("pencil"));

    // The engine's content frames show the stroke where it was drawn.
    QTRY_VERIFY_WITH_TIMEOUT(darkPixels(pictureOf(control()->latestContentFrame()), area) > offset.x() / 2,
                             kdtest::kStateWaitMs);

    stopWhiteBoard(sender);
    if (QTest::currentTestFailed()) {
        return;
    }
    const uint64_t stopped = control()->contentFramesTaken();
    QTest::qWait(500);
    QVERIFY(control()->contentFramesTaken() <= stopped + 1);
}

// Shared again, the board loads anew and shows the meeting's stroke.
void TestWhiteBoardCall::shareAgainAfterStop()
{
    if (m_strokeArea.isEmpty()) {
        QSKIP("no stroke was drawn");
    }
    const uint64_t taken = control()->contentFramesTaken();
    shareWhiteBoard();
    if (QTest::currentTestFailed()) {
        return;
    }
    WhiteBoardDlg *sender = engine()->getWhiteBoardDlg();
    QTRY_COMPARE_WITH_TIMEOUT(strokesOn(sender), 1, kPageRoundTripMs);
    // Its tool windows belong to its window made anew, as window managers
    // keep them over it.
    for (QWidget *tool : {static_cast<QWidget *>(sender->toolMenu()), static_cast<QWidget *>(sender->colorPicker())}) {
        QVERIFY2(tool->windowHandle(), tool->metaObject()->className());
        QCOMPARE(tool->windowHandle()->transientParent(), sender->windowHandle());
    }
    // The engine sends the board's window made anew, stroke and all.
    const qreal ratio = sender->devicePixelRatioF();
    const QRect area(m_strokeArea.topLeft() * ratio, m_strokeArea.size() * ratio);
    QTRY_VERIFY_WITH_TIMEOUT(control()->contentFramesTaken() > taken + 2 &&
                                 darkPixels(pictureOf(control()->latestContentFrame()), area) > 0,
                             kdtest::kStateWaitMs);
    stopWhiteBoard(sender);
}

void TestWhiteBoardCall::boardOpensOverTheStrip_data()
{
    QTest::addColumn<int>("dpi");

    QTest::newRow("scale 1") << 96;
    QTest::newRow("scale 2") << 192;
}

// The board the user shares is a window the call opens: it comes up over
// the strip of people, and no click on it (which would draw) is needed to
// bring it forward.
void TestWhiteBoardCall::boardOpensOverTheStrip()
{
    QFETCH(int, dpi);
    const ScopedScreenDpi scale(dpi);
    shareWhiteBoard();
    if (QTest::currentTestFailed()) {
        return;
    }
    WhiteBoardDlg *sender = engine()->getWhiteBoardDlg();
    QWidget *strip = engine()->getFloatingCellsDlg();
    QVERIFY(strip->isVisible());
    QVERIFY(sender->frameGeometry().intersects(strip->frameGeometry()));
    syncWithXServer();
    for (QWidget *covered :
         {strip, static_cast<QWidget *>(engine()->getLocalCell()), static_cast<QWidget *>(engine()->getRemoteCell())}) {
        QTRY_VERIFY2(isStackedAbove(sender, covered), covered->metaObject()->className());
    }

    // The attendee list its toolbar opens (this server has no conference-
    // control page) stays over it when the layout is drawn again.
    auto *manager = sender->getTopWidget()->findChild<QMenuButton *>("m_managerBtn");
    QVERIFY(manager);
    QTRY_VERIFY(manager->isVisible());
    QTest::mouseClick(manager, Qt::LeftButton);
    auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(engine()->getToolbarDlg());
    QVERIFY(toolbar);
    QPointer<QWidget> attendees = toolbar->attendeesWindow();
    QVERIFY(attendees && attendees->isVisible());
    engine()->redrawLayout(engine()->getLayoutMode());
    syncWithXServer();
    QTRY_VERIFY(isStackedAbove(attendees, sender));
    QVERIFY(isStackedAbove(sender, strip));
    attendees->close();
    stopWhiteBoard(sender);
}

// The far end shares the same meeting's board: the receiver's page reads it
// from the server, the stroke drawn before included, and shows it.
void TestWhiteBoardCall::receiveAndSeeTheStroke(WhiteBoardDlg *(*receiver)())
{
    if (m_strokeArea.isEmpty()) {
        QSKIP("no stroke was drawn");
    }
    control()->injectRemoteContent(true, true, "Carol Lee");
    QTRY_COMPARE(calls().getContentStreamStatus(), int(enums::ContentStreamStatus_ReceivingWhiteBoardStarted));
    QTRY_VERIFY(receiver());
    WhiteBoardDlg *dlg = receiver();
    QTRY_VERIFY(dlg->isVisible());
    QVERIFY(!dlg->isSender());
    QTRY_VERIFY_WITH_TIMEOUT(dlg->webWidget()->isBoardConnected(), kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(strokesOn(dlg), 1, kPageRoundTripMs);
    // On the screen: the black line on the white board.
    QWebEngineView *view = dlg->webWidget()->webView();
    QTRY_VERIFY_WITH_TIMEOUT(darkPixels(onScreen(view), QRect(QPoint(0, 0), view->size()).adjusted(8, 8, -8, -8)) > 20,
                             kdtest::kStateWaitMs);

    control()->injectRemoteContent(false, true, "Carol Lee");
    QTRY_COMPARE(calls().getContentStreamStatus(), int(enums::ContentStreamStatus_None));
    QTRY_VERIFY(!dlg->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(pageProcesses().isEmpty(), kdtest::kStateWaitMs);
    QVERIFY(!dlg->backingStore());
}

void TestWhiteBoardCall::receiverInTheLayout()
{
    receiveAndSeeTheStroke([]() -> WhiteBoardDlg * {
        if (engine()->getLayoutMode() != enums::LayoutMode_RemoteWhiteBoardOnly) {
            return nullptr;
        }
        return engine()->getWhiteBoardDlgForLayout();
    });
}

void TestWhiteBoardCall::receiverInItsOwnWindow()
{
    // The choice is read when a call connects.
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(true);
    calls().hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    joinMeeting();
    receiveAndSeeTheStroke([]() -> WhiteBoardDlg * { return engine()->getWhiteBoardDlg(); });
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(false);
}

// The host ends the meeting while the board is shared: the call ends with
// one message, the board and its frames stop, and the next call starts
// without the content of this one.
void TestWhiteBoardCall::meetingEndedWhileSharing()
{
    shareWhiteBoard();
    if (QTest::currentTestFailed()) {
        return;
    }
    WhiteBoardDlg *sender = engine()->getWhiteBoardDlg();
    // The engine hears it; the attendee poll cannot tell.
    m_fixture.server().addFault(confserver::CFault{"/simpleparticipants", confserver::CFault::Kind::Http500, 0, -1});
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    confserver::CConfStore &store = m_fixture.store();
    QVERIFY(store.terminateMeeting(store.issueToken(1), "1").noContent);

    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QVERIFY(!sender->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(pageProcesses().isEmpty(), kdtest::kStateWaitMs);
    QTRY_COMPARE(alerts.answered(), 1);
    const uint64_t taken = control()->contentFramesTaken();

    // Dialling, the next call is one without content: its window shows.
    calls().dialOut("80005", QString(), true, QString());
    QCOMPARE(calls().getContentStreamStatus(), int(enums::ContentStreamStatus_None));
    QVERIFY(callWindow()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QVERIFY(!sender->isVisible());
    QVERIFY(control()->contentFramesTaken() <= taken + 1);
    QCOMPARE(alerts.texts(), QStringList{"Meeting ended or terminated by meeting host(100)."});
    m_fixture.server().clearFaults();
}

int main(int argc, char *argv[])
{
    OwnXvfb xvfb;
    if (!xvfb.ok()) {
        fprintf(stderr, "FAIL: no private X server: %s\n", xvfb.error().c_str());
        return 1;
    }
    const COwnBrowserData browserData;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWhiteBoardCall test;
    const int failed = QTest::qExec(&test, argc, argv);
    kd_app::views::CWebPageEngineCustomization::releaseAll();
    return failed;
}

#include "tst_whiteboardcall.moc"

/*
 * Drives the whiteboard sender toolbar, WhiteBoardTopWidget, through Qt Test inside a plain 1280
 * by 748 parent window, against a client started once for the whole run on a temporary data
 * directory. Each test builds a fresh toolbar with makeToolbar and finds its buttons by object
 * name through child. It then checks captions, icons, the active look and emitted signals after
 * clicks, engine events or entries on the tab. init puts the cursor at the screen centre and turns
 * microphone and camera on. cleanup deletes the window and drains pool work and posted events, so
 * no late answer from one test lands in the next.
 */
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include "statewait.h"
#include "clientfixture.h"
#include "custom_controls/button_share.h"
#include "custom_controls/qmenubutton.h"
#include "lightextent.h"
#include "models/clinguist.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/toolbar/menuvideowidget.h"
#include "views/settings/ccontainersettingsformwidget.h"
#include "views/whiteboard/whiteboardtopwidget.h"

using namespace fixture;
using kd_app::models::CLinguist;
using kd_app::views::CContainerSettingsFormWidget;
using kd_app::views::menuAudioWidget;
using kd_app::views::menuVideoWidget;
using kd_app::views::WhiteBoardTopWidget;

namespace {

// Searches all descendants by object name and stops the whole run with qFatal instead of returning
// null, so callers dereference the result directly; a renamed member shows up as a "no child"
// message rather than a crash.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found) {
        qFatal("no child %s", name);
    }
    return found;
}

// Prefixes that shownIcon() results are compared against, as in kDrawing +
// "icon_toolbar_mute.png"; a button showing its icon from another folder fails the comparison even
// with the right file name.
const QString kDrawing = QStringLiteral(":/resources/images/ScreenDrawing/");
const QString kOperationBar = QStringLiteral(":/resources/images/layout-operationbar/");

// The Enter event is delivered synchronously to the tab button; the tests treat each entry as a
// toggle, so two calls in a row fold and then unfold when no pop-up is open.
void hoverTab(WhiteBoardTopWidget *toolbar)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(child<Button_share>(toolbar, "m_shareBtnView"), &enter);
}

// The page under the toolbar, as the whiteboard window has it.
class CBoardStandIn : public QWidget
{
public:
    using QWidget::QWidget;
    // Counts presses only; QWidget's default double-click handler forwards to mousePressEvent, so
    // a double click delivered to this widget is counted as well.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A click, or a double click as the window system hands it to a widget:
// press, release, the second press as the double click, release.
void clickOn(QWidget *target, const QPoint &local, bool doubleClick)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    if (doubleClick) {
        QTest::mouseDClick(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }
}

// Clicks what lies at the global point of the window, as the pointer would.
void clickAt(QWidget *window, const QPoint &global, bool doubleClick = false)
{
    // childAt gives the topmost visible child at that point, so the click goes to whatever now
    // lies there, toolbar or page. A failing QVERIFY here only returns from this helper, and the
    // calling test goes on.
    QWidget *target = window->childAt(window->mapFromGlobal(global));
    QVERIFY(target);
    clickOn(target, target->mapFromGlobal(global), doubleClick);
}

// Lets the controllability question and its answer's delivery finish.
void settleControllability()
{
    // waitForDone blocks until every task of the global pool has returned, so the engine question
    // has been answered. Only then are the posted events flushed, because the answer is posted
    // when the task ends, and flushing first could miss it.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The whiteboard sender toolbar on the offscreen platform, inside a window
// as the whiteboard window holds it, against the engine's model.
class TestWhiteBoardTopWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsFollowTheEngine_data();
    void buttonsFollowTheEngine();
    void speakerVolume_data();
    void speakerVolume();
    void signalsOfTheButtons();
    void showPip();
    void folding();
    void unfoldingClickPressesNoButton_data();
    void unfoldingClickPressesNoButton();
    void foldingClickDrawsNothing_data();
    void foldingClickDrawsNothing();
    void popups_data();
    void popups();
    void settingsPopupPages_data();
    void settingsPopupPages();
    void controllability_data();
    void controllability();
    void answerAfterTheToolbarIsGone();
    void managementNamedForWhatItOpens_data();
    void managementNamedForWhatItOpens();
    void scale_data();
    void scale();
    void languageSwitch();

private:
    WhiteBoardTopWidget *makeToolbar();

    // Holds the client's data for the whole run; it lives as long as the test object, across every
    // test.
    QTemporaryDir m_appData;
    // Set once in initTestCase and shared by every test; this class never deletes it.
    kd::sdk::IEngineControl *m_control = nullptr;
    // A QPointer, so cleanup's delete does nothing when a test has already deleted the window
    // itself, as answerAfterTheToolbarIsGone does.
    QPointer<QWidget> m_window;
};

void TestWhiteBoardTopWidget::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    // Registers the servers that the sign-in tests choose between, kServerWithPages and
    // kServerWithoutPages.
    addServersWithAndWithoutPages(m_control);
    // The account that managementNamedForWhatItOpens and languageSwitch sign in with.
    m_control->addAccount(account("namer", "pass", "Namer", 601));
}

void TestWhiteBoardTopWidget::init()
{
    // An open pop-up survives deactivation while the cursor is over it, as popups shows, so each
    // test starts with the cursor at the screen centre rather than wherever the last one left it.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    CCallController::enableMic(true);
    CCallController::enableCamera(true);
    // Empties the engine's record of operations, so operationsNamed in controllability sees only
    // this test's questions.
    m_control->clearOperations();
}

void TestWhiteBoardTopWidget::cleanup()
{
    // Deleting the window takes the toolbar and every pop-up parented to it along.
    delete m_window;
    settleControllability();
    // Handles whatever the deletion and the late answers have posted before the next test starts.
    QCoreApplication::processEvents();
}

WhiteBoardTopWidget *TestWhiteBoardTopWidget::makeToolbar()
{
    m_window = new QWidget;
    // The window size the fixed geometry checks below are measured in.
    m_window->resize(1280, 748);
    auto *toolbar = new WhiteBoardTopWidget(m_window);
    m_window->show();
    toolbar->show();
    // Sets scale 1, so the pixel numbers used elsewhere apply: a 69 high panel, a 15 high tab and
    // 88 by 54 buttons.
    toolbar->onDpiChanged(1.0);
    return toolbar;
}

// ---- state ------------------------------------------------------------

void TestWhiteBoardTopWidget::buttonsFollowTheEngine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("on");         // the engine's state before the click
    QTest::addColumn<QString>("failing"); // the engine refuses this switch
    QTest::addColumn<QString>("captionOn");
    QTest::addColumn<QString>("captionOff");
    QTest::addColumn<QString>("iconOn");
    QTest::addColumn<QString>("iconOff");

    // Index 0 and 1 are the captions with the device on and off, 2 and 3 the icons; the "on" icon
    // is the unmute picture.
    const QString mic[] = {"Mute", "Unmute", "icon_toolbar_unmute.png", "icon_toolbar_mute.png"};
    const QString cam[] = {"Stop Video", "Enable Video", "icon_toolbar_unmute-camera.png",
                           "icon_toolbar_mute-camera.png"};
    QTest::newRow("microphone on, mute it") << "m_muteBtn" << true << "" << mic[0] << mic[1] << mic[2] << mic[3];
    QTest::newRow("microphone off, open it") << "m_muteBtn" << false << "" << mic[0] << mic[1] << mic[2] << mic[3];
    // The engine starts with the microphone on and refuses the click's switch, so the microphone
    // stays on.
    QTest::newRow("microphone switch refused")
        << "m_muteBtn" << true << "enableMic" << mic[0] << mic[1] << mic[2] << mic[3];
    QTest::newRow("camera on, stop it") << "m_cameraBtn" << true << "" << cam[0] << cam[1] << cam[2] << cam[3];
    QTest::newRow("camera off, start it") << "m_cameraBtn" << false << "" << cam[0] << cam[1] << cam[2] << cam[3];
    // The camera starts off here, so the refused switch leaves it off.
    QTest::newRow("camera switch refused")
        << "m_cameraBtn" << false << "enableCamera" << cam[0] << cam[1] << cam[2] << cam[3];
}

void TestWhiteBoardTopWidget::buttonsFollowTheEngine()
{
    QFETCH(QString, button);
    QFETCH(bool, on);
    QFETCH(QString, failing);
    QFETCH(QString, captionOn);
    QFETCH(QString, captionOff);
    QFETCH(QString, iconOn);
    QFETCH(QString, iconOff);

    // Any button name other than the microphone's is handled as the camera.
    const bool mic = button == QLatin1String("m_muteBtn");
    const auto engineState = [mic] {
        return mic ? CCallController::isMicEnabled() : CCallController::isCameraEnabled();
    };
    // The engine state is set before the toolbar is built, so the toolbar reads it when it is
    // created.
    if (mic) {
        CCallController::enableMic(on);
    } else {
        CCallController::enableCamera(on);
    }
    QCOMPARE(engineState(), on);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *menuButton = child<QMenuButton>(toolbar, qPrintable(button));
    // The active (red) look stands for "off".
    QCOMPARE(menuButton->m_bActive, !on);
    QCOMPARE(menuButton->text(), on ? captionOn : captionOff);
    QCOMPARE(menuButton->shownIcon(), kDrawing + (on ? iconOn : iconOff));

    QSignalSpy refreshed(toolbar, &WhiteBoardTopWidget::sigRefreshStatus);
    if (!failing.isEmpty()) {
        // The engine's next call with this name answers KD_ERR_GENERIC instead of switching.
        m_control->failNext(failing.toStdString(), kd::sdk::KD_ERR_GENERIC);
        if (mic) {
            // Only the microphone path expects this warning; if it is never printed, Qt Test fails
            // the case.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to enableMic: true"));
        }
    }
    QTest::mouseClick(menuButton, Qt::LeftButton);
    // For example, on true with no refusal gives false; on true with the switch refused stays
    // true.
    const bool expected = failing.isEmpty() ? !on : on;
    QCOMPARE(engineState(), expected);
    // The button shows what the engine holds, refused or not.
    QCOMPARE(menuButton->m_bActive, !expected);
    QCOMPARE(menuButton->text(), expected ? captionOn : captionOff);
    QCOMPARE(menuButton->shownIcon(), kDrawing + (expected ? iconOn : iconOff));
    // Exactly one refresh per click, whether the engine took the switch or not.
    QCOMPARE(refreshed.count(), 1);

    // The engine's own report of a muted microphone is shown too.
    if (mic) {
        // The engine and the event agree on the new state, and the caption follows it: expected
        // true leaves the microphone off and shows captionOff.
        CCallController::enableMic(!expected);
        emit CKDSdkManager::getInstance()->eventMicMutedShow(expected);
        QCOMPARE(menuButton->text(), !expected ? captionOn : captionOff);
    }
}

void TestWhiteBoardTopWidget::speakerVolume_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mute");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("active");

    // The row names give the device types: 1 for the speaker, 0 for the microphone; only the
    // speaker's mute changes the button.
    QTest::newRow("speaker muted") << 1 << 1 << "icon_volumeoff.png" << true;
    QTest::newRow("speaker unmuted") << 1 << 0 << "icon_volume_pop.png" << false;
    QTest::newRow("microphone muted is not the speaker") << 0 << 1 << "icon_volume_pop.png" << false;
}

void TestWhiteBoardTopWidget::speakerVolume()
{
    QFETCH(int, type);
    QFETCH(int, mute);
    QFETCH(QString, icon);
    QFETCH(bool, active);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *volume = child<QMenuButton>(toolbar, "m_pBtnVolume");
    kd::engine::KDVolume value;
    value.mute = mute;
    value.volume = 1.5f;
    // Emitted on the test thread, so the button has updated when emit returns.
    emit CKDSdkManager::getInstance()->eventVolume(kd::engine::KD_DEVICE_TYPE(type), value);
    QCOMPARE(volume->shownIcon(), kOperationBar + icon);
    QCOMPARE(volume->m_bActive, active);
    QCOMPARE(volume->text(), QStringLiteral("Volume"));

    // A click reads the speaker from the engine, whatever the event said.
    // The engine tells each change from its own thread: a click is made
    // once the change before has been told, so that a late word of it does
    // not stand over what the click read.
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    // Also counts the reports the engine sends from its own thread after each setVolume below.
    QSignalSpy told(sdk, &CKDSdkManager::eventVolume);
    kd::engine::KDVolume muted;
    muted.mute = 1;
    muted.volume = 1.5f;
    kd::engine::KDVolume unmuted = muted;
    unmuted.mute = 0;
    sdk->setVolume(kd::engine::KD_DEVICE_SPEAKER, muted);
    // The first click opens the volume pop-up and shows the muted state the engine now holds, not
    // the unmuted event sent earlier.
    QTest::mouseClick(volume, Qt::LeftButton);
    QCOMPARE(volume->shownIcon(), kOperationBar + "icon_volumeoff.png");
    QVERIFY(volume->m_bActive);
    QVERIFY(toolbar->volumePopup());
    // Waits for the report of the muted change before the next change, so that report cannot
    // arrive after the second click and overwrite it.
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, kdtest::kStateWaitMs);
    sdk->setVolume(kd::engine::KD_DEVICE_SPEAKER, unmuted);
    QPointer<QWidget> popup = toolbar->volumePopup();
    // A second click while it is open only refreshes the button.
    QTest::mouseClick(volume, Qt::LeftButton);
    QCOMPARE(volume->shownIcon(), kOperationBar + "icon_volume_pop.png");
    QVERIFY(!volume->m_bActive);
    QCOMPARE(static_cast<QWidget *>(toolbar->volumePopup()), popup.data());
    // The next case begins with nothing of this one's still to be told.
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, kdtest::kStateWaitMs);
}

void TestWhiteBoardTopWidget::signalsOfTheButtons()
{
    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *close = child<QMenuButton>(toolbar, "m_closeBtn");
    QCOMPARE(close->text(), QStringLiteral("Stop"));
    // The stop button wears the active (red) look from the start.
    QVERIFY(close->m_bActive);
    QCOMPARE(child<QMenuButton>(toolbar, "m_drawBtn")->text(), QStringLiteral("Drawing"));

    QSignalSpy closed(toolbar, &WhiteBoardTopWidget::sigClose);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);

    QSignalSpy tool(toolbar, &WhiteBoardTopWidget::sigOpenWhiteBoardTool);
    QTest::mouseClick(child<QMenuButton>(toolbar, "m_drawBtn"), Qt::LeftButton);
    QCOMPARE(tool.count(), 1);

    QSignalSpy manager(toolbar, &WhiteBoardTopWidget::sigClickedManagerButton);
    // Shows the management button first, as a positive controllability answer would.
    toolbar->slotConfMngtVisible(true);
    QTest::mouseClick(child<QMenuButton>(toolbar, "m_managerBtn"), Qt::LeftButton);
    QCOMPARE(manager.count(), 1);
}

void TestWhiteBoardTopWidget::showPip()
{
    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *showPic = child<QToolButton>(toolbar, "m_pBtnShowPic");
    QCOMPARE(showPic->text(), QStringLiteral("Show PIP"));
    // Makes the show-picture button visible; the click then hides it and emits once, and
    // slotHidePicture brings it back.
    toolbar->updateShowPicture(true);
    QVERIFY(showPic->isVisible());
    QSignalSpy shown(toolbar, &WhiteBoardTopWidget::sigOnShowPicture);
    QTest::mouseClick(showPic, Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QVERIFY(!showPic->isVisible());
    QVERIFY(!toolbar->isShowPictureVisible());
    toolbar->slotHidePicture();
    QVERIFY(showPic->isVisible());
}

void TestWhiteBoardTopWidget::folding()
{
    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *panel = child<QWidget>(toolbar, "PropertyWidget");
    auto *row = child<QWidget>(toolbar, "m_bg");
    const QRect before = toolbar->geometry();
    // Unfolded height at scale 1; folding shrinks the panel and the toolbar to the 15 pixel tab.
    QCOMPARE(panel->height(), 69);

    hoverTab(toolbar);
    QVERIFY(toolbar->isFolded());
    QVERIFY(!row->isVisible());
    QCOMPARE(panel->height(), 15);
    QCOMPARE(toolbar->height(), 15);
    // Folding keeps position and width; only the height changes.
    QCOMPARE(toolbar->pos(), before.topLeft());
    QCOMPARE(toolbar->width(), before.width());
    // Beside the panel the page takes the mouse.
    QVERIFY(!toolbar->mask().contains(QPoint(2, 2)));
    QVERIFY(toolbar->mask().contains(panel->geometry().center()));

    hoverTab(toolbar);
    QVERIFY(!toolbar->isFolded());
    QVERIFY(row->isVisible());
    QCOMPARE(toolbar->height(), 69);

    // Not while a pop-up is open; after it closed, the next entry folds.
    QTest::mouseClick(child<QWidget>(toolbar, "m_pBtnSelectMicUp"), Qt::LeftButton);
    QVERIFY(toolbar->isPopupShown());
    hoverTab(toolbar);
    QVERIFY(!toolbar->isFolded());
    QWidget *menu = toolbar->audioMenu();
    // Moves the cursor 40 pixels past the menu's bottom-right corner, because a deactivation with
    // the cursor still over the menu keeps it open.
    QCursor::setPos(menu->geometry().bottomRight() + QPoint(40, 40));
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(menu, &deactivate);
    hoverTab(toolbar);
    QVERIFY(toolbar->isFolded());

    // A change of scale unfolds.
    toolbar->onDpiChanged(1.0);
    QVERIFY(!toolbar->isFolded());
}

void TestWhiteBoardTopWidget::unfoldingClickPressesNoButton_data()
{
    QTest::addColumn<bool>("doubleClick"); // what the user gives the tab

    QTest::newRow("click") << false;
    QTest::newRow("double click") << true;
}

// The pointer rests on the folded tab, which unfolds the toolbar under it:
// the click or double click meant for the tab presses no button now lying
// there, the next click does.
void TestWhiteBoardTopWidget::unfoldingClickPressesNoButton()
{
    QFETCH(bool, doubleClick);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    // Showing the management button changes the row's layout; the test needs a button lying where
    // the folded tab sits, as asserted below.
    toolbar->slotConfMngtVisible(true);
    // Delivers pending layout requests, so the geometry used for mapping points is final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *tab = child<Button_share>(toolbar, "m_shareBtnView");
    hoverTab(toolbar);
    QVERIFY(toolbar->isFolded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The tab's centre while folded, where the cursor is put to rest.
    const QPoint spot = tab->mapToGlobal(tab->rect().center());
    QCursor::setPos(spot);
    hoverTab(toolbar);
    QVERIFY(!toolbar->isFolded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // childAt may hit a label or icon inside a button, so the walk goes up to the nearest
    // enclosing button.
    QWidget *under = toolbar->childAt(toolbar->mapFromGlobal(spot));
    while (under && !qobject_cast<QAbstractButton *>(under)) {
        under = under->parentWidget();
    }
    auto *button = qobject_cast<QAbstractButton *>(under);
    QVERIFY2(button, "no button under the tab's place");
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // The click meant for the tab is swallowed, whether single or double; the plain click after it
    // reaches the button.
    clickOn(button, button->mapFromGlobal(spot), doubleClick);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFromGlobal(spot));
    QCOMPARE(clicked.count(), 1);
}

void TestWhiteBoardTopWidget::foldingClickDrawsNothing_data()
{
    // Uses the same two rows: a single click and a double click.
    unfoldingClickPressesNoButton_data();
}

// Folding moves the tab up from under the resting pointer: the click or
// double click meant for the tab draws nothing on the board now lying there.
void TestWhiteBoardTopWidget::foldingClickDrawsNothing()
{
    QFETCH(bool, doubleClick);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *board = new CBoardStandIn(m_window);
    board->setGeometry(m_window->rect());
    board->show();
    board->lower();
    auto *tab = child<Button_share>(toolbar, "m_shareBtnView");
    // Taken before folding, while the tab still lies under the spot.
    const QPoint spot = tab->mapToGlobal(tab->rect().center());
    QCursor::setPos(spot);
    hoverTab(toolbar);
    QVERIFY(toolbar->isFolded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // After folding, the page is what lies under the resting pointer.
    QCOMPARE(m_window->childAt(m_window->mapFromGlobal(spot)), board);

    // Clicked by position, so the event goes to whatever now lies at the spot, the page itself.
    clickAt(m_window, spot, doubleClick);
    QCOMPARE(board->presses, 0);
    clickAt(m_window, spot);
    QCOMPARE(board->presses, 1);
}

void TestWhiteBoardTopWidget::popups_data()
{
    QTest::addColumn<QString>("button");

    QTest::newRow("microphone menu") << "m_pBtnSelectMicUp";
    QTest::newRow("camera menu") << "m_pBtnSelectCameraUp";
    QTest::newRow("volume") << "m_pBtnVolume";
}

void TestWhiteBoardTopWidget::popups()
{
    QFETCH(QString, button);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    QWidget *opener = child<QWidget>(toolbar, qPrintable(button));
    // Maps the opener's name to its pop-up accessor; any name other than the two menus means the
    // volume pop-up.
    const auto popup = [toolbar, &button]() -> QWidget * {
        if (button == QLatin1String("m_pBtnSelectMicUp")) {
            return toolbar->audioMenu();
        }
        if (button == QLatin1String("m_pBtnSelectCameraUp")) {
            return toolbar->cameraMenu();
        }
        return toolbar->volumePopup();
    };
    QTest::mouseClick(opener, Qt::LeftButton);
    QPointer<QWidget> first = popup();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Parented to the toolbar, yet a separate splash-screen window.
    QCOMPARE(first->parentWidget(), toolbar);
    QCOMPARE(first->windowType(), Qt::SplashScreen);
    const QRect at(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    // Centred under the opener with a 10 pixel gap: an opener at x 500, 40 wide, with a 100 wide
    // pop-up gives x 470; a top of 20 and a height of 54 give bottom() 73 and y 84.
    QCOMPARE(first->pos(), QPoint(at.x() - (first->width() - at.width()) / 2, at.bottom() + 1 + 10));

    QTest::mouseClick(opener, Qt::LeftButton);
    // A second click while it is open keeps the same pop-up.
    QCOMPARE(popup(), first.data());

    QCursor::setPos(first->geometry().center());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(first, &deactivate);
    QVERIFY(first && first->isVisible());
    // Outside the pop-up, the same deactivation closes it.
    QCursor::setPos(first->geometry().bottomRight() + QPoint(50, 50));
    QCoreApplication::sendEvent(first, &deactivate);
    // The accessor is cleared at once, while the object itself goes only later, so the QPointer is
    // awaited.
    QVERIFY(!popup());
    QVERIFY(!toolbar->isPopupShown());
    QTRY_VERIFY(!first);

    // The next click opens a fresh one.
    QTest::mouseClick(opener, Qt::LeftButton);
    QVERIFY(popup());
}

void TestWhiteBoardTopWidget::settingsPopupPages_data()
{
    QTest::addColumn<QString>("menuButton");
    QTest::addColumn<int>("page");

    QTest::newRow("audio settings from the microphone menu") << "m_pBtnSelectMicUp" << 2;
    QTest::newRow("video settings from the camera menu") << "m_pBtnSelectCameraUp" << 3;
}

void TestWhiteBoardTopWidget::settingsPopupPages()
{
    QFETCH(QString, menuButton);
    QFETCH(int, page);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    QSignalSpy closed(toolbar, &WhiteBoardTopWidget::sigSettingWinClosed);
    QTest::mouseClick(child<QWidget>(toolbar, qPrintable(menuButton)), Qt::LeftButton);
    QPointer<QWidget> menu;
    // The row names give the pages: 2 for audio, 3 for video settings.
    if (page == 2) {
        menu = toolbar->audioMenu();
        // Emitted as if the menu's settings entry were chosen; the menu is dropped at once and
        // deleted later.
        emit toolbar->audioMenu()->sigShowAudioSetting();
        QVERIFY(!toolbar->audioMenu());
    } else {
        menu = toolbar->cameraMenu();
        emit toolbar->cameraMenu()->sigShowVideoSetting();
        QVERIFY(!toolbar->cameraMenu());
    }
    QTRY_VERIFY(!menu);
    QPointer<CContainerSettingsFormWidget> settings = toolbar->settingsPopup();
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->parentWidget(), toolbar);
    QCOMPARE(settings->windowType(), Qt::SplashScreen);
    auto *list = settings->findChild<QListWidget *>();
    auto *pages = settings->findChild<QStackedWidget *>();
    QVERIFY(list && pages);
    // The list row and the stacked page both land on the chosen index.
    QCOMPARE(list->currentRow(), page);
    QCOMPARE(pages->currentIndex(), page);

    // Asked again while it is visible: only centred.
    settings->move(0, 0);
    // The settings pop-up is visible, so it is only re-centred; the move to 0,0 above makes that
    // visible.
    toolbar->showSetting(page == 2);
    QCOMPARE(toolbar->settingsPopup(), settings.data());
    QVERIFY(settings->pos() != QPoint(0, 0));

    // Closing emits sigSettingWinClosed once, clears the accessor and deletes the pop-up later.
    settings->close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!toolbar->settingsPopup());
    QTRY_VERIFY(!settings);
}

void TestWhiteBoardTopWidget::controllability_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("visible");

    QTest::newRow("the meeting's host") << "host1" << true;
    QTest::newRow("an attendee") << "guest1" << false;
}

void TestWhiteBoardTopWidget::controllability()
{
    QFETCH(QString, user);
    QFETCH(bool, visible);

    // The call object lives for the whole test; the row's user decides whether the toolbar may
    // manage it.
    const CReviewMeetingCall call(m_control, user);
    QVERIFY(call.isConnected());

    WhiteBoardTopWidget *toolbar = makeToolbar();
    QWidget *manager = child<QWidget>(toolbar, "m_managerBtn");
    // Hidden until the answer comes.
    QVERIFY(!manager->isVisibleTo(toolbar));
    // Waits until the toolbar's question has reached the engine, then lets it finish and its
    // answer be delivered.
    QTRY_VERIFY(!operationsNamed(m_control, "conferenceControllable").isEmpty());
    settleControllability();
    QCOMPARE(manager->isVisibleTo(toolbar), visible);
    // The meeting's server has no conference-control page: the button opens
    // the attendee list.
    QCOMPARE(child<QMenuButton>(toolbar, "m_managerBtn")->text(), QStringLiteral("Attendees"));
}

void TestWhiteBoardTopWidget::answerAfterTheToolbarIsGone()
{
    // The engine is still being asked when the whiteboard window, and the
    // toolbar with it, goes: the answer finds nothing.
    QSemaphore asked;
    QSemaphore answer;
    // Runs on the thread asking the question: it signals that the question started, then blocks
    // until the test lets it answer.
    m_control->setOperationListener([&asked, &answer](const std::string &name) {
        if (name == "conferenceControllable") {
            asked.release();
            answer.acquire();
        }
    });
    QPointer<WhiteBoardTopWidget> toolbar = makeToolbar();
    // Fails if the toolbar asks nothing within kStateWaitMs.
    QVERIFY(asked.tryAcquire(1, kdtest::kStateWaitMs));
    // Deleting the window destroys the toolbar while its question is still open, as the QPointer
    // confirms.
    delete m_window;
    QVERIFY(!toolbar);
    answer.release();
    QThreadPool::globalInstance()->waitForDone();
    // Removed before the semaphores go out of scope, because the listener holds them by reference.
    m_control->setOperationListener(nullptr);
    // Delivers the late answer with the toolbar gone; nothing is checked after this.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestWhiteBoardTopWidget::managementNamedForWhatItOpens_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("otherServer"); // signed in on for the next call
    QTest::addColumn<QString>("otherName");

    // Each row signs in on one server and then on the other, to see the caption follow the second
    // sign-in on the same toolbar.
    QTest::newRow("control page, then none") << kServerWithPages << "Management" << kServerWithoutPages << "Attendees";
    QTest::newRow("no control page, then one")
        << kServerWithoutPages << "Attendees" << kServerWithPages << "Management";
}

// Without a conference-control page the button opens the attendee list; the
// whiteboard window keeps its toolbar from one call to the next, of another
// account perhaps.
void TestWhiteBoardTopWidget::managementNamedForWhatItOpens()
{
    QFETCH(QString, server);
    QFETCH(QString, name);
    QFETCH(QString, otherServer);
    QFETCH(QString, otherName);

    // Runs on every way out of the test, a failing QVERIFY included, so the next test does not
    // start signed in.
    const auto signOut = qScopeGuard([this] {
        settleControllability();
        resetClient(m_control);
    });
    QVERIFY(signInAs(m_control, "namer", "pass", qPrintable(server)));
    WhiteBoardTopWidget *toolbar = makeToolbar();
    auto *manager = child<QMenuButton>(toolbar, "m_managerBtn");
    QCOMPARE(manager->text(), name);

    // Lets the pending question finish under the first sign-in before the client is reset.
    settleControllability();
    resetClient(m_control);
    QVERIFY(signInAs(m_control, "namer", "pass", qPrintable(otherServer)));
    // The same toolbar reads the new sign-in's state again.
    toolbar->readCallState();
    QCOMPARE(manager->text(), otherName);
}

// ---- scale and language ---------------------------------------------------

void TestWhiteBoardTopWidget::scale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<int>("tabHeight");
    QTest::addColumn<QSize>("buttonSize");
    QTest::addColumn<QString>("fontSize");

    // Sizes are truncated: at 1.5 the panel is int(69 × 1.5) = 103, the tab int(15 × 1.5) = 22,
    // and the width int(957 × 1.5) = 1435.
    QTest::newRow("1") << 1.0 << 69 << 15 << QSize(88, 54) << "12px";
    QTest::newRow("1.5") << 1.5 << 103 << 22 << QSize(132, 81) << "18px";
    QTest::newRow("2") << 2.0 << 138 << 30 << QSize(176, 108) << "24px";
}

void TestWhiteBoardTopWidget::scale()
{
    QFETCH(double, scale);
    QFETCH(int, panelHeight);
    QFETCH(int, tabHeight);
    QFETCH(QSize, buttonSize);
    QFETCH(QString, fontSize);

    WhiteBoardTopWidget *toolbar = makeToolbar();
    hoverTab(toolbar);
    QVERIFY(toolbar->isFolded());
    // A change of scale unfolds the toolbar, as folding also showed.
    toolbar->onDpiChanged(scale);
    QVERIFY(!toolbar->isFolded());
    QCOMPARE(toolbar->width(), int(957 * scale));
    QCOMPARE(child<QWidget>(toolbar, "PropertyWidget")->height(), panelHeight);
    auto *draw = child<QMenuButton>(toolbar, "m_drawBtn");
    QCOMPARE(draw->size(), buttonSize);
    QVERIFY2(draw->textStyle().contains(fontSize), qPrintable(draw->textStyle()));
    // The device menus' arrows grow with the rest.
    for (const char *name : {"m_pBtnSelectMicUp", "m_pBtnSelectCameraUp"}) {
        const QSize shown = lightExtent(toolbar, child<QWidget>(toolbar, name));
        // The 8 by 4 arrow scaled, e.g. 12 by 6 at 1.5, compared loosely by aboutTheSize.
        QVERIFY2(aboutTheSize(shown, QSize(8, 4) * scale), name);
    }
    // Folds again at the new scale; the tab height follows the row's truncated number.
    hoverTab(toolbar);
    QCOMPARE(toolbar->height(), tabHeight);
}

void TestWhiteBoardTopWidget::languageSwitch()
{
    // The button manages the meeting only on a server with the page.
    QVERIFY(signInAs(m_control, "namer", "pass", kServerWithPages));
    const auto signOut = qScopeGuard([this] { resetClient(m_control); });
    WhiteBoardTopWidget *toolbar = makeToolbar();
    toolbar->slotConfMngtVisible(true);
    toolbar->updateShowPicture(true);
    // Microphone off, so the mute button shows its "Unmute" caption in both languages.
    CCallController::enableMic(false);
    CLinguist::getInstance()->changeLanguage(CLinguist::ZH_CN);
    const QStringList chinese = {
        child<QMenuButton>(toolbar, "m_muteBtn")->text(),    child<QMenuButton>(toolbar, "m_cameraBtn")->text(),
        child<QMenuButton>(toolbar, "m_managerBtn")->text(), child<QMenuButton>(toolbar, "m_drawBtn")->text(),
        child<QMenuButton>(toolbar, "m_pBtnVolume")->text(), child<QMenuButton>(toolbar, "m_closeBtn")->text(),
        child<QToolButton>(toolbar, "m_pBtnShowPic")->text()};
    // Switched back before the comparison, so a failing compare does not leave the language
    // changed.
    CLinguist::getInstance()->changeLanguage(CLinguist::EN_US);
    QCOMPARE(chinese, QStringList({QString::fromUtf8("取消静音"), QString::fromUtf8("停止视频"),
                                   QString::fromUtf8("会控"), QString::fromUtf8("标注"), QString::fromUtf8("音量"),
                                   QString::fromUtf8("停止"), QString::fromUtf8("显示画中画")}));
    QCOMPARE(child<QMenuButton>(toolbar, "m_muteBtn")->text(), QStringLiteral("Unmute"));
    QCOMPARE(child<QToolButton>(toolbar, "m_pBtnShowPic")->text(), QStringLiteral("Show PIP"));
}

// Creates the application object Qt Test needs for widgets and runs every slot in order.
QTEST_MAIN(TestWhiteBoardTopWidget)
#include "tst_whiteboardtopwidget.moc"

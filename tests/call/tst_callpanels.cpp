/*
 * Checks the incoming-call, waiting, compact-bar and audio-only panels against one client engine
 * that initTestCase starts. Each test builds a parentless panel, finds its children by object
 * name, drives them with QTest mouse events and checks the result through QSignalSpy counts, label
 * text, style sheets or rendered icons. The microphone and camera states live in CCallController,
 * so the device test sets them itself before building the bar. Icons are compared by their
 * rendered pixels, through the two helpers below, rather than by path.
 */
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "clientfixture.h"
#include "fittedtext.h"
#include "screendpi.h"
#include "views/call/caudiomodewidget.h"
#include "views/call/callinvitewidget.h"
#include "views/call/callwaitingwidget.h"
#include "views/call/compactwidget.h"

using namespace fixture;
using kd_app::views::CallInviteWidget;
using kd_app::views::CallWaitingWidget;
using kd_app::views::CAudioModeWidget;
using kd_app::views::CompactWidget;

namespace {

// Renders the icon at a fixed 56x56 so that two icons can be compared pixel by pixel, since QIcon
// objects cannot be compared by content.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(56, 56).toImage();
}

// True when the button's current icon renders the same as the resource file that iconForScale
// picks for this icon and scale.
bool showsIcon(const QToolButton *button, const CompactWidget::ScaledIcon &icon, double scale)
{
    return iconImage(button->icon()) == iconImage(QIcon(CompactWidget::iconForScale(icon, scale)));
}

} // namespace

// The incoming-call and waiting panels, the compact title bar and the
// audio-only panel: what they show and what they report.
class TestCallPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void invitePanelAnswers_data();
    void invitePanelAnswers();
    void invitePanelShowsTheCallerAsText();
    void panelsFitTheCallersName_data();
    void panelsFitTheCallersName();
    void waitingPanelCountsThePeopleAhead_data();
    void waitingPanelCountsThePeopleAhead();
    void compactIconsForScale_data();
    void compactIconsForScale();
    void compactDeviceButtonsFollowTheEngine();
    void compactBarReportsItsButtons();
    void audioPanelShowsTheMicrophone();
    void audioPanelReportsMovementWithoutButtons();

private:
    // App data folder for startClient; as a member it lasts for the whole run.
    QTemporaryDir m_appData;
    // Engine control from startClient, used to make the next engine call fail; it is null until
    // initTestCase runs.
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestCallPanels::initTestCase()
{
    // A failure in initTestCase stops the whole run, so no test runs without a client.
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestCallPanels::invitePanelAnswers_data()
{
    QTest::addColumn<bool>("audioOnlyCall");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("accepts"); // -1: no answer signal
    QTest::addColumn<bool>("declines");

    // An accepts value of 1 means sigAcceptCall's first argument is true (audio answer) and 0
    // means it is false (video answer). No audio-only row clicks the video button, because that
    // button is hidden.
    QTest::newRow("video call, audio answer") << false << "m_pBtnAudioAccept" << 1 << false;
    QTest::newRow("video call, video answer") << false << "m_pBtnVideoAccept" << 0 << false;
    QTest::newRow("video call, decline") << false << "m_pBtnHangup" << -1 << true;
    QTest::newRow("audio-only call, audio answer") << true << "m_pBtnAudioAccept" << 1 << false;
    QTest::newRow("audio-only call, decline") << true << "m_pBtnHangup" << -1 << true;
}

void TestCallPanels::invitePanelAnswers()
{
    QFETCH(bool, audioOnlyCall);
    QFETCH(QString, button);
    QFETCH(int, accepts);
    QFETCH(bool, declines);

    CallInviteWidget panel(nullptr);
    panel.setIsAudioOnlyCall(audioOnlyCall);
    // The panel must be shown, because isVisible is false for any child of a hidden widget.
    panel.show();
    // An audio-only call offers only the audio answer and the decline.
    QCOMPARE(panel.findChild<QPushButton *>("m_pBtnVideoAccept")->isVisible(), !audioOnlyCall);
    QVERIFY(panel.findChild<QPushButton *>("m_pBtnAudioAccept")->isVisible());
    QVERIFY(panel.findChild<QPushButton *>("m_pBtnHangup")->isVisible());

    // The spies are attached just before the click, so they count only what the click emits.
    QSignalSpy accepted(&panel, &CallInviteWidget::sigAcceptCall);
    QSignalSpy hungUp(&panel, &CallInviteWidget::sigHangUp);
    QTest::mouseClick(panel.findChild<QPushButton *>(button), Qt::LeftButton);
    // For the row "video call, video answer", accepts is 0: one signal is expected, and its
    // argument must be false.
    QCOMPARE(accepted.count(), accepts < 0 ? 0 : 1);
    if (accepts >= 0) {
        QCOMPARE(accepted.first().first().toBool(), accepts == 1);
    }
    QCOMPARE(hungUp.count(), declines ? 1 : 0);
}

void TestCallPanels::invitePanelShowsTheCallerAsText()
{
    CallInviteWidget panel(nullptr);
    // The caller text looks like markup. The label must keep PlainText so that it shows these
    // characters literally instead of rendering them.
    panel.onSetMeetingNumber("<img src=x> Eve");
    auto *caller = panel.findChild<QLabel *>("confNumber");
    QCOMPARE(caller->textFormat(), Qt::PlainText);
    QCOMPARE(caller->text(), QString("<img src=x> Eve"));
}

void TestCallPanels::panelsFitTheCallersName_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("name");

    // The names differ in length and script, and the short last one should fit easily.
    const QString names[] = {
        "Oluwaseun Adebayo-Fitzgerald-Montgomery Oyelaran-Castellan",
        QString::fromUtf8("\u202Eאבגדהוזחטיכלמנסעפצקרשת אבגדהוזחטיכלמנסעפצקרשת"),
        QString::fromUtf8("欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜"),
        "Carol Lee",
    };
    // Each name is tried at 96 and 192 dpi, which gives eight rows; the row title uses only the
    // first 12 characters.
    for (const int dpi : {96, 192}) {
        for (const QString &name : names) {
            QTest::addRow("%s, %d dpi", qPrintable(name.left(12)), dpi) << dpi << name;
        }
    }
}

// The ring and the waiting panel, as large as the call window makes them
// at first, show the far end's name from its start: a long one ends with
// an ellipsis inside the panel instead of running off both its sides.
void TestCallPanels::panelsFitTheCallersName()
{
    QFETCH(int, dpi);
    QFETCH(QString, name);
    ScopedScreenDpi screen(dpi);
    const auto shownIn = [&name, dpi](auto &panel, const char *label) {
        // Integer division: 96 dpi gives a factor of 1 (1026x585) and 192 gives 2 (2052x1170). Any
        // other dpi would be truncated.
        panel.setFixedSize(QSize(1026, 585) * (dpi / 96));
        panel.show();
        // The fit check needs real geometry, so a panel that never gets exposed returns a
        // non-empty message that the QCOMPARE below reports.
        if (!QTest::qWaitForWindowExposed(&panel)) {
            return QStringLiteral("the panel did not show");
        }
        // The name is set after the panel has its final size, so the label is laid out at that
        // size.
        panel.onSetMeetingNumber(name);
        // `template` is required because panel has a dependent type inside the generic lambda.
        auto *number = panel.template findChild<QLabel *>(label);
        // Activating the layout updates the label's geometry now, before it is measured.
        number->parentWidget()->layout()->activate();
        // An empty string means the label fits, which is what both QCOMPAREs expect.
        return kdtest::notFitted(number);
    };
    CallInviteWidget ring(nullptr);
    QCOMPARE(shownIn(ring, "confNumber"), QString());
    CallWaitingWidget waiting(nullptr);
    QCOMPARE(shownIn(waiting, "meetingNumber"), QString());
}

void TestCallPanels::waitingPanelCountsThePeopleAhead_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("shown");

    // The count is placed into fixed text; an empty count gives empty text.
    QTest::newRow("three ahead") << "3"
                                 << "Waiting...# 3 now";
    QTest::newRow("one ahead") << "1"
                               << "Waiting...# 1 now";
    QTest::newRow("nobody") << ""
                            << "";
}

void TestCallPanels::waitingPanelCountsThePeopleAhead()
{
    QFETCH(QString, count);
    QFETCH(QString, shown);

    CallWaitingWidget panel(nullptr);
    // Setting "7" first makes the "nobody" row prove that an empty count clears earlier text
    // rather than leaving it.
    panel.onSetPeopleNumber("7");
    panel.onSetPeopleNumber(count);
    QCOMPARE(panel.peopleNumber(), shown);

    QSignalSpy hungUp(&panel, &CallWaitingWidget::sigHangUp);
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton *>("m_pBtnHangup"), Qt::LeftButton);
    QCOMPARE(hungUp.count(), 1);
}

void TestCallPanels::compactIconsForScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("minimise");
    QTest::addColumn<QString>("microphone");

    const QString bar = ":/resources/images/window-title-bar/";
    const QString tools = ":/resources/images/layout-operationbar/";
    // Only 1.5 and 2 have their own files; 1.25 and 1.75 fall back to the 1x files. The title-bar
    // names use an _Nx suffix, while the toolbar names use @Nx, with no suffix for 1x.
    QTest::newRow("1") << 1.0 << bar + "icon_mini_1x.png" << tools + "icon_unmute.png";
    QTest::newRow("1.25 takes 1x") << 1.25 << bar + "icon_mini_1x.png" << tools + "icon_unmute.png";
    QTest::newRow("1.5") << 1.5 << bar + "icon_mini_1.5x.png" << tools + "icon_unmute@1.5x.png";
    QTest::newRow("1.75 takes 1x") << 1.75 << bar + "icon_mini_1x.png" << tools + "icon_unmute.png";
    QTest::newRow("2") << 2.0 << bar + "icon_mini_2x.png" << tools + "icon_unmute@2x.png";
}

void TestCallPanels::compactIconsForScale()
{
    QFETCH(double, scale);
    QFETCH(QString, minimise);
    QFETCH(QString, microphone);

    QCOMPARE(CompactWidget::iconForScale(CompactWidget::MINIMISE_ICON, scale), minimise);
    QCOMPARE(CompactWidget::iconForScale(CompactWidget::MIC_ON_ICON, scale), microphone);
    // A returned path that no resource backs would make the icon empty, so the files' existence is
    // also checked.
    QVERIFY(QFile::exists(minimise));
    QVERIFY(QFile::exists(microphone));
}

void TestCallPanels::compactDeviceButtonsFollowTheEngine()
{
    // The engine state is set before the bar is built, and the first checks expect the bar's icons
    // to match it.
    CCallController::enableMic(true);
    CCallController::enableCamera(false);
    CompactWidget bar(nullptr);
    bar.show();
    auto *mute = bar.findChild<QToolButton *>("m_pBtnMute");
    auto *camera = bar.findChild<QToolButton *>("m_pBtnCamera");
    QVERIFY(showsIcon(mute, CompactWidget::MIC_ON_ICON, 1.0));
    QVERIFY(showsIcon(camera, CompactWidget::CAMERA_OFF_ICON, 1.0));

    // Each click flips the engine's microphone state, and the icon follows it.
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(!CCallController::isMicEnabled());
    QVERIFY(showsIcon(mute, CompactWidget::MIC_OFF_ICON, 1.0));
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(CCallController::isMicEnabled());
    QVERIFY(showsIcon(mute, CompactWidget::MIC_ON_ICON, 1.0));

    QTest::mouseClick(camera, Qt::LeftButton);
    QVERIFY(CCallController::isCameraEnabled());
    QVERIFY(showsIcon(camera, CompactWidget::CAMERA_ON_ICON, 1.0));

    // The host mutes the microphone: the icon reads the state again.
    m_control->failNext("enableMic", kd::sdk::KD_ERR_NOT_PERMITTED);
    // The mute attempt fails with not permitted, so the microphone stays enabled and the icon must
    // stay on MIC_ON.
    QTest::mouseClick(mute, Qt::LeftButton);
    QVERIFY(CCallController::isMicEnabled());
    QVERIFY(showsIcon(mute, CompactWidget::MIC_ON_ICON, 1.0));

    // After the scale changes to 2.0, both the mute and restore buttons must show their 2x files.
    bar.onDpiUpdate(2.0);
    QVERIFY(showsIcon(mute, CompactWidget::MIC_ON_ICON, 2.0));
    QVERIFY(showsIcon(bar.findChild<QToolButton *>("m_pBtnRecover"), CompactWidget::RESTORE_ICON, 2.0));
}

void TestCallPanels::compactBarReportsItsButtons()
{
    CompactWidget bar(nullptr);
    bar.show();
    QSignalSpy minimised(&bar, &CompactWidget::sigMin);
    QSignalSpy recovered(&bar, &CompactWidget::sigRecover);
    // Each click should emit its own signal exactly once.
    QTest::mouseClick(bar.findChild<QToolButton *>("m_pBtnWinMin"), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<QToolButton *>("m_pBtnRecover"), Qt::LeftButton);
    QCOMPARE(minimised.count(), 1);
    QCOMPARE(recovered.count(), 1);
}

void TestCallPanels::audioPanelShowsTheMicrophone()
{
    CAudioModeWidget panel(nullptr);
    auto *status = panel.findChild<QWidget *>("m_pWgtAudioStatus");
    // The argument is the microphone's enabled state.
    panel.setMicMuted(true);
    QVERIFY(status->styleSheet().contains("audio_unmute-1x.png"));
    panel.setMicMuted(false);
    // false gives the mute image. The check that "unmute" is absent shows that the earlier image
    // was replaced, not kept beside the new one.
    QVERIFY(status->styleSheet().contains("audio_mute-1x.png"));
    QVERIFY(!status->styleSheet().contains("unmute"));
}

void TestCallPanels::audioPanelReportsMovementWithoutButtons()
{
    CAudioModeWidget panel(nullptr);
    panel.resize(400, 300);
    panel.show();
    // Events are sent through the real window below, so the panel must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy moved(&panel, &CAudioModeWidget::sigMouseMove);
    QSignalSpy pressed(&panel, &CAudioModeWidget::sigMousePress);
    // As the window system gives them: over the background, then over the
    // microphone's picture, which does not track the mouse itself.
    QWindow *window = panel.windowHandle();
    // The point (30,30) lies on the background. QTRY waits because the window's events arrive
    // asynchronously.
    QTest::mouseMove(window, QPoint(30, 30));
    QTRY_COMPARE(moved.count(), 1);
    const QWidget *picture = panel.findChild<QWidget *>("m_pWgtAudioStatus");
    // The panel is top-level, so panel coordinates match window coordinates; this point is the
    // centre of the status picture.
    QTest::mouseMove(window, picture->mapTo(&panel, picture->rect().center()));
    QTRY_COMPARE(moved.count(), 2);
    // A press and release at (5,5) must give exactly one sigMousePress, even though no button lies
    // under that point.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_COMPARE(pressed.count(), 1);
}

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCallPanels)
#include "tst_callpanels.moc"

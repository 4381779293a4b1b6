/*
 * Drives the login dialog singleton, CLoginDlg, under a started CWindowsTestEnv, through the calls
 * the program makes on it: login progress changes that pick the page of its stacked widget, hiding
 * and showing it again, clicks on its buttons, and a change of screen DPI. Every case works on
 * that one dialog and the engine the environment started, so the page, the fields and the windows
 * one case leaves carry into the next. The settings window is found among the top-level widgets,
 * since the dialog keeps no handle to it that the test can reach.
 */
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "statewait.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/curljoinconfargsparser.h"
#include "screendpi.h"
#include "views/base/cwaitingdlg.h"
#include "views/login/cloginchangepasswordform.h"
#include "views/login/clogindlg.h"
#include "views/settings/ccontainersettingsformwidget.h"
#include "views/upgrade/cupdatemessagewidget.h"
#include "windowstestenv.h"

using kd_app::models::CKDSdkManager;
using kd_app::models::CLoginManager;
using kd_app::models::CUrlJoinConfArgsParser;
using kd_app::views::CContainerSettingsFormWidget;
using kd_app::views::CLoginDlg;
using kd_app::views::CUpdateMessageWidget;
using kd_app::views::CWaitingDlg;
using namespace kd_app::enums;

namespace {

// The settings window the login window's button opened.
CContainerSettingsFormWidget *shownSettings()
{
    // The last visible settings window found wins, and nullptr comes back when none is shown;
    // every caller checks for that.
    CContainerSettingsFormWidget *settings = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<CContainerSettingsFormWidget *>(widget);
            candidate && candidate->isVisible()) {
            settings = candidate;
        }
    }
    return settings;
}

} // namespace

// The login window around its pages: which page shows, what its delayed
// start-up does again after a new show, its settings window and its scale.
class TestLoginDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageChoice_data();
    void pageChoice();
    void passwordPageAlwaysOpensEmpty();
    void showAgainOnlyRunsThePendingLink();
    void settingsWindowIsModalAndOwnsItself();
    void upgradePromptAnswersBesideSettings();
    void logoFollowsTheScale_data();
    void logoFollowsTheScale();

private:
    // Always the one dialog, so each case sees what the earlier ones left.
    CLoginDlg *dlg() const { return CLoginDlg::getInstance(); }
    // The pages are found by object name; their index order is what the page column of
    // pageChoice_data counts.
    QStackedWidget *stack() const { return dlg()->findChild<QStackedWidget *>("m_pStackedWgtContent"); }

    // Started in initTestCase, before any case touches the dialog.
    CWindowsTestEnv m_env;
};

void TestLoginDlg::initTestCase()
{
    // The environment must be up first. No waiting dialog may show before the cases, as
    // showAgainOnlyRunsThePendingLink later waits for it to go.
    QVERIFY(m_env.start());
    QVERIFY(!CWaitingDlg::getInstance()->isVisible());
}

void TestLoginDlg::pageChoice_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("page");

    // Each row sets from first, then progress, so an unknown progress keeps the page that from
    // chose: 7 after 2 stays on the guest page (1), and -1 after 0 stays on the login page (0).
    QTest::newRow("initial") << 2 << 0 << 0;
    QTest::newRow("login") << 2 << 1 << 0;
    QTest::newRow("guest join") << 0 << 2 << 1;
    QTest::newRow("password change") << 0 << 3 << 2;
    QTest::newRow("unknown keeps the guest page") << 2 << 7 << 1;
    QTest::newRow("unknown keeps the login page") << 0 << -1 << 0;
}

void TestLoginDlg::pageChoice()
{
    QFETCH(int, from);
    QFETCH(int, progress);
    QFETCH(int, page);

    // Going through from first puts the stack on a known page, so a row does not rest on what the
    // previous row left.
    dlg()->onLoginProgressChanged(LoginProgress(from));
    dlg()->onLoginProgressChanged(LoginProgress(progress));
    QCOMPARE(stack()->currentIndex(), page);
}

void TestLoginDlg::passwordPageAlwaysOpensEmpty()
{
    QWidget *form = dlg()->changePasswordForm();
    // Opened once, typed into, then opened again while already on that page: the second opening
    // alone must clear both fields.
    dlg()->onLoginProgressChanged(ChangePassword);
    form->findChild<QLineEdit *>("m_pEditPassword")->setText("typed");
    form->findChild<QLineEdit *>("m_pEditConfirmPassword")->setText("typed");
    dlg()->onLoginProgressChanged(ChangePassword);
    QVERIFY(form->findChild<QLineEdit *>("m_pEditPassword")->text().isEmpty());
    QVERIFY(form->findChild<QLineEdit *>("m_pEditConfirmPassword")->text().isEmpty());
}

void TestLoginDlg::showAgainOnlyRunsThePendingLink()
{
    CKDSdkManager *engine = CKDSdkManager::getInstance();
    CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    // The parsed link waits in the parser until the dialog's delayed start-up picks it up at the
    // next show.
    QVERIFY(parser->parse("--url=brivana://joinmeeting/99999/0/pw/127.0.0.1:1"));
    // Spied before the show, so the first status change the link causes is caught.
    QSignalSpy statuses(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged);

    // Hiding and showing again runs the dialog's delayed start-up once more.
    dlg()->hide();
    dlg()->show();
    // No saved sign-in: the link is joined as a guest, and then dropped.
    QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), kdtest::kStateWaitMs);
    // The first status change must be a guest sign-in, which shows the link was acted on.
    QCOMPARE(statuses.first().first().value<LoginStatus>(), AnonymousLoggingIn);
    // m_joinConfProtocol back at 0 is how the test sees the link was dropped, so a later show
    // joins nothing.
    QCOMPARE(parser->m_joinConfProtocol, 0);
    // Showing again must keep the same engine manager rather than make a new one.
    QCOMPARE(CKDSdkManager::getInstance(), engine);
    // The guest attempt has to end, and the waiting dialog close, before the next case runs.
    QTRY_VERIFY_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus() != AnonymousLoggingIn, kdtest::kStateWaitMs);
    QTRY_VERIFY(!CWaitingDlg::getInstance()->isVisible());
}

void TestLoginDlg::settingsWindowIsModalAndOwnsItself()
{
    QPushButton *button = dlg()->findChild<QPushButton *>("m_pBtnSetting");
    // Each opening builds a new window, which is gone once closed.
    for (int round = 0; round < 2; ++round) {
        button->click();
        QPointer<CContainerSettingsFormWidget> settings = shownSettings();
        QVERIFY(settings);
        QVERIFY(settings->isModal());
        // closeWindow must come exactly once for each close.
        QSignalSpy closed(settings.data(), &CContainerSettingsFormWidget::closeWindow);
        settings->findChild<QPushButton *>("m_pBtnClose")->click();
        QCOMPARE(closed.size(), 1);
        // The QPointer goes null only once the window is deleted, so the second round cannot find
        // the first window again.
        QTRY_VERIFY(!settings);
    }
}

void TestLoginDlg::upgradePromptAnswersBesideSettings()
{
    dlg()->findChild<QPushButton *>("m_pBtnSetting")->click();
    QPointer<CContainerSettingsFormWidget> settings = shownSettings();
    QVERIFY(settings);
    // Settings has to be on screen before the prompt, so the prompt opens while Settings is up.
    QVERIFY(QTest::qWaitForWindowExposed(settings));

    // The prompt that Settings' "Check for Updates" shows.
    auto *prompt = new CUpdateMessageWidget(nullptr);
    prompt->showUpdateMessage(QStringLiteral("9.9.9"));
    QVERIFY(QTest::qWaitForWindowExposed(prompt));
    QSignalSpy cancelled(prompt, &CUpdateMessageWidget::signal_Cancel);
    // The prompt has no parent and opens while Settings is up: a mouse click on its Cancel button
    // must still be answered.
    QTest::mouseClick(prompt->findChild<QPushButton *>("m_pBtnCancel"), Qt::LeftButton);
    QCOMPARE(cancelled.size(), 1);
    // Deleted by hand, as nothing owns it.
    delete prompt;

    // The login window itself waits for Settings to close.
    QSignalSpy opened(dlg()->findChild<QPushButton *>("m_pBtnSetting"), &QPushButton::clicked);
    QTest::mouseClick(dlg()->findChild<QPushButton *>("m_pBtnSetting"), Qt::LeftButton);
    // No click reaches the button while Settings is open.
    QCOMPARE(opened.size(), 0);
    settings->findChild<QPushButton *>("m_pBtnClose")->click();
    // Closing Settings by its own button deletes it, which leaves the dialog free for the next
    // case.
    QTRY_VERIFY(!settings);
}

void TestLoginDlg::logoFollowsTheScale_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<QSize>("window");

    // Both rows scale one logo of 272 by 44: 1.5 times gives 408 by 66 and 2 times gives 544 by
    // 88. The window sizes divided by their scale both come to 320 wide.
    QTest::newRow("1.5") << qreal(144) << QSize(408, 66) << QSize(480, 853);
    QTest::newRow("2") << qreal(192) << QSize(544, 88) << QSize(640, 1138);
}

void TestLoginDlg::logoFollowsTheScale()
{
    QFETCH(qreal, dpi);
    QFETCH(QSize, logo);
    QFETCH(QSize, window);

    // Kept so the test can check the dialog goes back to its size once the DPI is restored.
    const QSize before = dlg()->size();
    {
        // The DPI change lasts for this block only; leaving the block restores the screen.
        ScopedScreenDpi scale(dpi);
        auto *button = dlg()->findChild<QPushButton *>("m_pBtnLogo");
        // The logo is resized only once the DPI change has been handled, so its size is waited
        // for.
        QTRY_COMPARE(button->size(), logo);
        // The icon must yield a pixmap at the new size, not just keep the old one.
        QVERIFY(!button->icon().pixmap(logo).isNull());
        QCOMPARE(dlg()->size(), window);
    }
    // Back at the old DPI, the dialog has to return to the size it had before.
    QTRY_COMPARE(dlg()->size(), before);
}

QTEST_MAIN(TestLoginDlg)
#include "tst_logindlg.moc"

/*
 * Exercises AlertDlg, the app's message box, and CModualDlgsManager::closeAllModualDlgs, which
 * closes modal dialogs from the top. The AlertDlg tests cover the button value the static helpers
 * return, default focus and button names, one box replacing another, the free-form two-button
 * mode, DPI scaling, and the parent provider. Blocking calls are answered by a CAlertAnswerer, or
 * by a QTimer::singleShot(0) callback that runs inside the box's own event loop. The closeAll
 * tests stack real dialogs and check which ones go and which one is left as the active modal
 * widget. Cleanup deletes every top-level window, so no dialog carries over into the next test.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "helpers/cuserconfigutils.h"
#include "views/base/alertdlg.h"
#include "views/base/cmodualdlgsmanager.h"
#include "views/call/toolbar/cdtmfdlg.h"
#include "views/home/cjoinconfdlg.h"

using kd_app::views::AlertDlg;
using kd_app::views::CModualDlgsManager;

namespace {

// A message box busy with something it will not drop on request. It keeps
// its class's name (no meta-object of its own), which is all the clean-up
// looks at.
class CStubbornDlg : public AlertDlg
{
public:
    CStubbornDlg() : AlertDlg(nullptr, "Title", "Busy", QMessageBox::Ok, QMessageBox::Ok) {}
    // Counts each request and never closes, so the dialog stays visible after the clean-up asks it
    // to go.
    void reject() override { ++rejects; }
    int rejects = 0;
};

} // namespace

namespace {

// Application modality is set before show, so the dialog becomes
// QApplication::activeModalWidget(); the same pointer is returned so it can go straight into a
// QPointer.
QDialog *showModal(QDialog *dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

} // namespace

class TestAlertDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answersWithButtonPressed_data();
    void answersWithButtonPressed();
    void defaultButtonHasFocus();
    void newBoxReplacesOpenOne();
    void nonModalBoxClosesItselfAndIsReplaced();
    void freeFormReportsButtonsAndStaysOpen();
    void scalesWithDisplay();
    void parentProviderOnlyStandsInForMissingParent();
    void closeAllStopsAtFirstUnlistedDialog();
    void closeAllWithoutOnlyAlertsEndsListedDialogs();
    void closeAllGivesUpOnDialogThatStays();
    void closeAllEndsADialogOverOurs();
    void parentDestroyedWhileAsking();

private:
    QTemporaryDir m_appData;
};

void TestAlertDlg::initTestCase()
{
    // The real join dialog reads the user's recent numbers when shown.
    QVERIFY(m_appData.isValid());
    // Points the user config at the temporary directory, which QTemporaryDir removes when
    // m_appData is destroyed.
    qputenv("appdata", QFile::encodeName(m_appData.path()));
    kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
}

void TestAlertDlg::cleanup()
{
    // Resets the provider, because a test's lambda may capture a local widget that no longer
    // exists once that test ends.
    AlertDlg::setParentProvider(nullptr);
    // Deleting one window may delete others with it (a combo's popup).
    QList<QPointer<QWidget>> windows;
    // The windows are collected into QPointers first; a window deleted along with an earlier one
    // turns null, and delete on null does nothing.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        windows << window;
    }
    for (const QPointer<QWidget> &window : windows) {
        delete window.data();
    }
}

void TestAlertDlg::answersWithButtonPressed_data()
{
    // Each row gives the buttons offered, the button the answerer picks, and the value the call
    // should return.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expected");
    QTest::newRow("ok") << int(QMessageBox::Ok) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("yes of yes/no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
                                   << int(QMessageBox::Yes);
    QTest::newRow("no of yes/no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No)
                                  << int(QMessageBox::No);
    QTest::newRow("cancel of ok/cancel") << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel)
                                         << int(QMessageBox::Cancel);
    // Answering NoButton stands for closing the box; the call then returns Cancel, a button that
    // is not among Yes and No.
    QTest::newRow("closed") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::NoButton)
                            << int(QMessageBox::Cancel);
}

void TestAlertDlg::answersWithButtonPressed()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QFETCH(int, expected);
    CAlertAnswerer answerer{QMessageBox::StandardButton(answer)};
    // Ok alone goes through information(); any other set goes through question() with no default
    // button.
    const int result = buttons == QMessageBox::Ok
                           ? AlertDlg::information(nullptr, "Title", "Text")
                           : AlertDlg::question(nullptr, "Title", "Text", QMessageBox::StandardButtons(buttons),
                                                QMessageBox::NoButton);
    QCOMPARE(result, expected);
    // Exactly one text is expected, so the answerer met one box and no other.
    QCOMPARE(answerer.texts(), QStringList("Text"));
}

void TestAlertDlg::defaultButtonHasFocus()
{
    AlertDlg box(nullptr, "Title", "Leave?", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QPushButton *no = box.buttonBox()->button(QDialogButtonBox::No);
    QPushButton *yes = box.buttonBox()->button(QDialogButtonBox::Yes);
    QVERIFY(no->isDefault());
    QVERIFY(no->hasFocus());
    // The default button No has focus. Object names follow the button's role: No is CancelNoButton
    // and Yes is OkYesButton.
    QCOMPARE(no->text(), QString("No"));
    QCOMPARE(no->objectName(), QString("CancelNoButton"));
    QCOMPARE(yes->text(), QString("Yes"));
    QCOMPARE(yes->objectName(), QString("OkYesButton"));
    QCOMPARE(box.findChild<QLabel *>("m_title")->text(), QString("Title"));
}

void TestAlertDlg::newBoxReplacesOpenOne()
{
    int second = -1;
    // This callback fires inside the first box's modal loop, so the second box opens while the
    // first is still waiting for an answer.
    QTimer::singleShot(0, [&second] {
        CAlertAnswerer answerer(QMessageBox::Ok);
        second = AlertDlg::information(nullptr, "Second", "Second message");
    });
    // The first box has only Ok, yet being replaced counts as not answered.
    const int first = AlertDlg::information(nullptr, "First", "First message");
    QCOMPARE(second, int(QMessageBox::Ok));
    QCOMPARE(first, int(QMessageBox::Cancel));
}

void TestAlertDlg::nonModalBoxClosesItselfAndIsReplaced()
{
    AlertDlg::informationNonModal(nullptr, "Error", "First error");
    // informationNonModal has already returned here, yet its box is the active modal widget, which
    // is how the test finds it.
    QPointer<AlertDlg> first = qobject_cast<AlertDlg *>(QApplication::activeModalWidget());
    QVERIFY(first);
    QVERIFY(first->isNonModal());

    AlertDlg::informationNonModal(nullptr, "Error", "Second error");
    // The first box may not vanish at once, so the check is retried until the QPointer turns null.
    QTRY_VERIFY(!first);
    QPointer<AlertDlg> second = qobject_cast<AlertDlg *>(QApplication::activeModalWidget());
    QVERIFY(second);
    QCOMPARE(second->findChild<QLabel *>("m_alertContent")->text(), QString("Second error"));

    second->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!second);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestAlertDlg::freeFormReportsButtonsAndStaysOpen()
{
    // Built with only a parent: the free-form mode, where the text and button labels are set
    // afterwards.
    QPointer<AlertDlg> box = new AlertDlg(nullptr);
    box->setContent("Leave the meeting?");
    box->setButton1Text("Leave");
    box->setButton2Text("Stay");
    QSignalSpy one(box.data(), &AlertDlg::sigClickButton1);
    QSignalSpy two(box.data(), &AlertDlg::sigClickButton2);
    QSignalSpy closed(box.data(), &AlertDlg::sigCloseWindow);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->findChild<QPushButton *>("m_button1")->isVisible());
    // Only two labels were set, so the third button stays hidden.
    QVERIFY(!box->findChild<QPushButton *>("m_button3")->isVisible());

    QTest::mouseClick(box->findChild<QPushButton *>("m_button1"), Qt::LeftButton);
    QTest::mouseClick(box->findChild<QPushButton *>("m_button2"), Qt::LeftButton);
    QCOMPARE(one.count(), 1);
    QCOMPARE(two.count(), 1);
    // Clicking the buttons only emits signals; the box stays open until the close button is
    // pressed.
    QVERIFY(box->isVisible());

    QTest::mouseClick(box->findChild<QPushButton *>("m_closeBtn"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    // The close button emits sigCloseWindow, and the box is then deleted, so the QPointer turns
    // null.
    QTRY_VERIFY(!box);
}

void TestAlertDlg::scalesWithDisplay()
{
    AlertDlg box(nullptr, "Title", "Text", QMessageBox::Ok, QMessageBox::NoButton);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.size(), QSize(430, 230));

    // 192 dpi is twice the 96 default, so 430x230 becomes 860x460, the title height 30 becomes 60,
    // and the style sheet switches to _2x images.
    box.updateDpi(192);
    QCOMPARE(box.size(), QSize(860, 460));
    QCOMPARE(box.findChild<QLabel *>("m_alertContent")->font().pixelSize(), 28);
    QCOMPARE(box.findChild<QPushButton *>("m_button1")->font().pixelSize(), 24);
    QCOMPARE(box.titleHeight(), 60);
    QVERIFY(box.styleSheet().contains("closed_normal_2x.png"));

    // Going back to 96 restores the original size and drops every _2x image.
    box.updateDpi(96);
    QCOMPARE(box.size(), QSize(430, 230));
    QCOMPARE(box.titleHeight(), 30);
    QVERIFY(!box.styleSheet().contains("_2x.png"));
}

void TestAlertDlg::parentProviderOnlyStandsInForMissingParent()
{
    QWidget main;
    QWidget other;
    // The provider returns main, and each callback below records the parent of the box that is
    // open at that moment.
    AlertDlg::setParentProvider([&main] { return &main; });
    QList<QWidget *> parents;
    QTimer::singleShot(0, [&parents] { parents << QApplication::activeModalWidget()->parentWidget(); });
    CAlertAnswerer first(QMessageBox::Ok);
    AlertDlg::information(nullptr, "t", "no parent");
    QTimer::singleShot(0, [&parents] { parents << QApplication::activeModalWidget()->parentWidget(); });
    CAlertAnswerer second(QMessageBox::Ok);
    AlertDlg::information(&other, "t", "own parent");
    // Only the box opened with nullptr got main; the box given other kept it.
    QCOMPARE(parents, QList<QWidget *>({&main, &other}));
}

void TestAlertDlg::closeAllStopsAtFirstUnlistedDialog()
{
    QPointer<QDialog> join = showModal(new kd_app::views::CJoinConfDlg(QString(), QString(), false, nullptr));
    AlertDlg::informationNonModal(nullptr, "Error", "On top of the join dialog");
    QPointer<QWidget> alert = QApplication::activeModalWidget();
    QVERIFY(qobject_cast<AlertDlg *>(alert));

    // With true, only message boxes go: the alert closes, and the join dialog under it stops the
    // sweep.
    CModualDlgsManager::closeAllModualDlgs(true);
    QTRY_VERIFY(!alert);
    QVERIFY(join->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), join.data());

    // Nothing above the join dialog is a message box: it stays.
    CModualDlgsManager::closeAllModualDlgs(true);
    QVERIFY(join->isVisible());
}

// The message boxes and the call's own dialogs go; a dialog of the home
// window, with what the user typed into it, is not this clean-up's to end.
void TestAlertDlg::closeAllWithoutOnlyAlertsEndsListedDialogs()
{
    QPointer<QDialog> join = showModal(new kd_app::views::CJoinConfDlg(QString(), QString(), false, nullptr));
    QSignalSpy joinRejected(join.data(), &QDialog::rejected);
    QPointer<QDialog> box = showModal(new AlertDlg(nullptr, "Question", "Sure?", QMessageBox::Ok, QMessageBox::Ok));
    QSignalSpy boxRejected(box.data(), &QDialog::rejected);
    QPointer<QWidget> dial = new kd_app::views::CDTMFDlg(nullptr);
    dial->setAttribute(Qt::WA_DeleteOnClose);
    dial->setWindowModality(Qt::ApplicationModal);
    dial->show();
    AlertDlg::informationNonModal(nullptr, "Error", "Top");

    // With false, the sweep closes the top alert, the DTMF dialog and the question box, then stops
    // at the join dialog, which gets no reject.
    CModualDlgsManager::closeAllModualDlgs(false);

    QVERIFY(!dial || !dial->isVisible());
    QCOMPARE(boxRejected.count(), 1);
    QVERIFY(join->isVisible());
    QCOMPARE(joinRejected.count(), 0);
    QCOMPARE(QApplication::activeModalWidget(), join.data());
}

void TestAlertDlg::closeAllGivesUpOnDialogThatStays()
{
    QPointer<QDialog> bottom = showModal(new kd_app::views::CJoinConfDlg(QString(), QString(), false, nullptr));
    auto *stubborn = new CStubbornDlg;
    showModal(stubborn);

    // The stubborn dialog is asked once and stays, so the sweep ends there and never reaches the
    // join dialog under it.
    CModualDlgsManager::closeAllModualDlgs(false);

    QCOMPARE(stubborn->rejects, 1);
    QVERIFY(stubborn->isVisible());
    QVERIFY(bottom->isVisible());
}

// A dialog one of ours opened lies over it: it goes too, or ours could not.
void TestAlertDlg::closeAllEndsADialogOverOurs()
{
    QPointer<QDialog> bottom = showModal(new QDialog);
    QPointer<QWidget> dial = new kd_app::views::CDTMFDlg(nullptr);
    dial->setAttribute(Qt::WA_DeleteOnClose);
    dial->setWindowModality(Qt::ApplicationModal);
    dial->show();
    // A non-native file dialog is a Qt widget, and as a child of dial it lies over one of the
    // listed dialogs.
    auto *files = new QFileDialog(dial, "Open", QDir::tempPath());
    files->setOption(QFileDialog::DontUseNativeDialog);
    QPointer<QDialog> picker = showModal(files);
    QSignalSpy pickerRejected(picker.data(), &QDialog::rejected);
    QCOMPARE(QApplication::activeModalWidget(), picker.data());

    // A message box asks only for message boxes to go.
    CModualDlgsManager::closeAllModualDlgs(true);
    QVERIFY(picker->isVisible());

    // With false, the picker is rejected first, which lets dial close under it.
    CModualDlgsManager::closeAllModualDlgs(false);

    QCOMPARE(pickerRejected.count(), 1);
    QVERIFY(!picker || !picker->isVisible());
    QVERIFY(!dial || !dial->isVisible());
    // Nothing of ours lies under the last one: it is not ours to end.
    QVERIFY(bottom->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), bottom.data());
}

void TestAlertDlg::parentDestroyedWhileAsking()
{
    auto *window = new QWidget;
    window->show();
    // The window is deleted from inside the question's modal loop, while the question is still
    // open; the answer then comes back as Cancel.
    QTimer::singleShot(0, window, [window] { window->deleteLater(); });
    const int answer =
        AlertDlg::question(window, "Title", "Text", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    QCOMPARE(answer, int(QMessageBox::Cancel));
}

QTEST_MAIN(TestAlertDlg)
#include "tst_alertdlg.moc"

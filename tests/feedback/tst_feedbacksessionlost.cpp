#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "alertanswerer.h"
#include "filedialoganswerer.h"
#include "homefixture.h"
#include "statewait.h"
#include "testmembers.h"
#include "views/feedback/feedbackdlg.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"

using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CHomeDlg;
using kd_app::views::CLoginDlg;
using kd_app::views::FeedBackDlg;
namespace enums = kd_app::enums;

namespace {

const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                             .member(kdtest::kAlice);

const QString kSignInAgain =
    QStringLiteral("Upload failed: you are not signed in. Please sign in again, then send it again.");

} // namespace

// Feedback written in the home window while the server restarts and forgets
// the sign-in: the user learns why it failed, the dialog makes way for the
// login window, and the same feedback goes out once signed in again.
class TestFeedbackSessionLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sentAgainAfterSigningInAgain();

private:
    CHomeFixture m_fixture;
    QTemporaryDir m_pictures;
};

void TestFeedbackSessionLost::initTestCase()
{
    QVERIFY(m_fixture.start(kSeed));
}

void TestFeedbackSessionLost::cleanup()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<FeedBackDlg *>(window)) {
            dialog->hideWaitingDlg();
            dialog->deleteLater();
        }
    }
    m_fixture.signOut();
}

void TestFeedbackSessionLost::sentAgainAfterSigningInAgain()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    // As the settings page opens it.
    const QPointer<FeedBackDlg> dialog = new FeedBackDlg(nullptr);
    dialog->show();
    auto *description = dialog->findChild<QPlainTextEdit *>("m_textEdit");
    description->setPlainText("The picture freezes");
    dialog->findChild<QLineEdit *>("m_contactsEdit")->setText("alice@harbour.example");
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_pictures.filePath("shot.png")));
    {
        CFileDialogAnswerer chooser({m_pictures.filePath("shot.png")});
        dialog->findChild<QPushButton *>("m_imgButton")->click();
    }
    QCOMPARE(dialog->imageCount(), 1);

    QVERIFY(m_fixture.restartServer(kSeed));
    CLoginManager &login = CLoginManager::getInstance();
    bool toldAtOnce = false;
    bool toldLater = false;
    {
        // Boxes are closed unanswered: the upload's own, and the login
        // window's once signed out.
        CAlertAnswerer answerer(QMessageBox::NoButton, 4);
        dialog->findChild<QPushButton *>("m_uploadButton")->click();
        // Either the upload is the first to find the sign-in lost, and says
        // so at once; or the engine's own requests found it before, the
        // client signed out, and the upload's answer waits for the dialog;
        // or they found it before the upload went out at all, which then
        // stops unsent (the dialog keeps the work to send again).
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSending() && (answerer.texts().contains(kSignInAgain) ||
                                                          login.getLoginStatus() == enums::NotLogin),
                                 kdtest::kStateWaitMs);
        toldAtOnce = answerer.texts().contains(kSignInAgain);
        toldLater = dialog->holdsResult();
        if (login.getLoginStatus() == enums::LoggedIn) {
            // Still signed in: the dialog stays over the home window, which
            // hears of the lost sign-in from the server's next answer.
            QVERIFY(dialog->isVisible());
            CUCMApiManager::getInstance()->getConferences(login.getServerUrl(), login.getLoginToken());
        }
        // The home window gives way to the login window; the dialog must
        // not cover it.
        QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
        QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(answerer.texts().count(kSignInAgain), toldAtOnce ? 1 : 0);
    }

    // Signed in again, the dialog is back with what the user wrote, and
    // tells why the upload failed if the server's answer came meanwhile.
    {
        CAlertAnswerer answerer(QMessageBox::NoButton, toldLater ? 1 : 0);
        QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
        QTRY_VERIFY(dialog && dialog->isVisible());
        if (toldLater) {
            QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{kSignInAgain}, kdtest::kStateWaitMs);
        }
        QVERIFY(!dialog->holdsResult());
    }
    QCOMPARE(description->toPlainText(), QString("The picture freezes"));
    QCOMPARE(dialog->imageCount(), 1);
    const size_t before = m_fixture.store().feedbacks().size();
    CAlertAnswerer answerer(QMessageBox::Ok);
    dialog->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{"Uploaded successfully"}, kdtest::kStateWaitMs);
    QTRY_VERIFY(!dialog);
    const std::vector<confserver::CFeedbackRecord> received = m_fixture.store().feedbacks();
    QCOMPARE(received.size(), before + 1);
    QCOMPARE(received.back().user, QString(kdtest::kAlice.name));
    QCOMPARE(received.back().description, QString("The picture freezes"));
    QCOMPARE(received.back().contact, QString("alice@harbour.example"));
}

QTEST_MAIN(TestFeedbackSessionLost)
#include "tst_feedbacksessionlost.moc"

/*
 * Tests the avatar dialog while signed in to the account model: an upload with no picture,
 * choosing a picture through the file dialog, a successful upload that replaces the avatar, and
 * the ways an upload fails. For each test, init signs in, clears the recorded engine operations
 * and shows a new dialog. cleanup destroys the dialog, removes whatever sits at the upload's
 * temporary path, whether a file or a folder, and resets the client. Tests seed the avatar file
 * with known bytes so they can tell whether it was replaced. They block a path by creating a
 * folder where a file should go.
 */
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "profilefixture.h"
#include "views/base/cwaitingdlg.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/profile/cpictureeditwidget.h"

using namespace fixture;
using kd_app::views::CMyHeadpicDlg;

namespace {

QString writePicture(const QString &path, QColor colour)
{
    // A solid 120 by 80 picture; the tests later check this size in the edit frame.
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    // Returns an empty string when saving fails, which initTestCase rejects.
    return image.save(path) ? path : QString();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An unreadable file yields empty bytes, so a comparison with the seeded content fails rather
    // than passing by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The avatar dialog on the engine's account model: choosing, uploading and
// the ways an upload fails.
class TestMyHeadpicDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void uploadWithoutAPictureDoesNothing();
    void opensThroughTheFileDialog();
    void uploadReplacesTheAvatar();
    void failures_data();
    void failures();
    void unwritableAvatarKeepsTheOldOne();

private:
    QString avatarPath() const { return CUserConfigUtils::getInstance()->getHeadPicPath(); }

    QTemporaryDir m_appData;
    QTemporaryDir m_pictures;
    kd::sdk::IEngineControl *m_control = nullptr;
    // Recreated in init and destroyed in cleanup, so no state carries between tests.
    std::unique_ptr<CMyHeadpicDlg> m_dialog;
};

void TestMyHeadpicDlg::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    profile::addModel(m_control);
    QVERIFY(!writePicture(m_pictures.filePath("red.png"), Qt::red).isEmpty());
}

void TestMyHeadpicDlg::init()
{
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    // After this, operationsNamed sees only the calls the test itself causes.
    m_control->clearOperations();
    m_dialog = std::make_unique<CMyHeadpicDlg>(nullptr);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestMyHeadpicDlg::cleanup()
{
    m_dialog.reset();
    // Removes the folder left by the "folder not writable" row.
    QDir(CMyHeadpicDlg::uploadFilePath()).removeRecursively();
    // Removes a temporary upload file if one was left behind.
    QFile::remove(CMyHeadpicDlg::uploadFilePath());
    resetClient(m_control);
}

void TestMyHeadpicDlg::uploadWithoutAPictureDoesNothing()
{
    // Answers any alert with Ok; the test then demands that none appeared.
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    // Lets any queued handling of the click run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(operationsNamed(m_control, "uploadUserImage").isEmpty());
    QVERIFY(!QFile::exists(CMyHeadpicDlg::uploadFilePath()));
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(m_dialog->isVisible());
}

void TestMyHeadpicDlg::opensThroughTheFileDialog()
{
    const QString picture = m_pictures.filePath("red.png");
    QString caption;
    QStringList filters;
    // The probe ignores modals other than a file dialog. For a file dialog it records the caption
    // and filters, selects the red picture and accepts.
    profile::CModalProbe probe(m_dialog.get(), [&](QWidget *opened) {
        auto *files = qobject_cast<QFileDialog *>(opened);
        if (!files) {
            return;
        }
        caption = files->windowTitle();
        filters = files->nameFilters();
        files->selectFile(picture);
        static_cast<QDialog *>(files)->accept();
    });
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("m_pBtnOpen"), Qt::LeftButton);
    // Read right after the click, which relies on the file dialog running modally within the click
    // while the probe's timer polls for it.
    QCOMPARE(probe.className(), QStringLiteral("QFileDialog"));
    QCOMPARE(caption, QStringLiteral("Open"));
    QCOMPARE(filters, (QStringList{"JPG(*.jpg)", "PNG(*.png)"}));
    auto *frame = m_dialog->findChild<CPictureEditWidget *>("widget");
    QVERIFY(frame->hasPicture());
    // The frame holds the chosen file at its own 120 by 80 size.
    QCOMPARE(frame->pictureSize(), QSize(120, 80));
}

void TestMyHeadpicDlg::uploadReplacesTheAvatar()
{
    // Known bytes in the old avatar show whether the upload replaced it.
    QVERIFY(writeFile(avatarPath(), "old avatar"));
    auto *frame = m_dialog->findChild<CPictureEditWidget *>("widget");
    frame->setImage(m_pictures.filePath("red.png"));
    // Counts the signal that makes windows redraw the avatar.
    QSignalSpy redrawn(&CLoginManager::getInstance(), &CLoginManager::sigAvatarDownloadedOk);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    // The dialog accepts only once the upload has finished.
    QTRY_COMPARE(accepted.size(), 1);
    QCOMPARE(operationsNamed(m_control, "uploadUserImage").size(), 1);
    QCOMPARE(answerer.texts(), QStringList{"Upload picture succeeded"});
    QCOMPARE(redrawn.size(), 1);
    // The temporary upload file is removed once the upload succeeds.
    QVERIFY(!QFile::exists(CMyHeadpicDlg::uploadFilePath()));
    // The avatar is what the frame showed: the picture centred on white.
    const QImage avatar(avatarPath());
    // The centre pixel is strongly red. A pixel near the top edge lies outside the 80-high
    // picture, and its high green channel tells white from red.
    QCOMPARE(avatar.size(), QSize(200, 200));
    QVERIFY(avatar.pixelColor(100, 100).red() > 200 && avatar.pixelColor(100, 100).green() < 60);
    QVERIFY(avatar.pixelColor(100, 10).green() > 200);
    // Passes whether the waiting dialog was never made or was made and then hidden.
    QVERIFY(!m_dialog->waitingDlg() || !m_dialog->waitingDlg()->isVisible());
}

void TestMyHeadpicDlg::failures_data()
{
    // fault selects how the upload fails; uploadCalls is how many uploadUserImage calls the engine
    // records.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("uploadCalls");

    // The temporary file cannot be written: nothing is sent.
    QTest::newRow("folder not writable") << "blocked" << 0;
    // The engine refuses the call: its temporary file goes too.
    QTest::newRow("engine refuses") << "failNext" << 1;
    // The engine reports that the upload failed (the server's refusal
    // comes this way, see the end-to-end test).
    QTest::newRow("error event") << "error" << 1;
}

void TestMyHeadpicDlg::failures()
{
    // Every row ends the same way: one "Upload picture failed." alert titled "Prompt", the dialog
    // still open and not accepted, and the avatar left with its old bytes.
    QFETCH(QString, fault);
    QFETCH(int, uploadCalls);
    QVERIFY(writeFile(avatarPath(), "old avatar"));
    auto *frame = m_dialog->findChild<CPictureEditWidget *>("widget");
    frame->setImage(m_pictures.filePath("red.png"));
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    if (fault == "blocked") {
        // A folder where the file should go: no one can open it for writing.
        QVERIFY(QDir().mkpath(CMyHeadpicDlg::uploadFilePath()));
    } else if (fault == "failNext") {
        m_control->failNext("uploadUserImage", 3);
    }
    if (fault == "error") {
        // Before the upload's own end: the error is its outcome.
        m_control->holdEvents(true);
        kd::engine::KDError other;
        other.action = "getUserInfo";
        m_control->injectError(other);
        kd::engine::KDError error;
        error.action = "uploadUserImage";
        error.code = 1020;
        m_control->injectError(error);
    }
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    // Releasing the held events is harmless in the rows that never held them.
    m_control->holdEvents(false);
    // Waits for the single alert, then lets the engine settle before counting operations.
    QTRY_COMPARE(answerer.answered(), 1);
    settle(m_control);
    QCOMPARE(answerer.texts(), QStringList{"Upload picture failed."});
    QCOMPARE(answerer.titles(), QStringList{"Prompt"});
    QCOMPARE(operationsNamed(m_control, "uploadUserImage").size(), uploadCalls);
    if (fault != "blocked") {
        // The temporary file goes away even when the engine refuses or reports an error.
        QTRY_VERIFY(!QFile::exists(CMyHeadpicDlg::uploadFilePath()));
    }
    QVERIFY(accepted.isEmpty());
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!m_dialog->waitingDlg() || !m_dialog->waitingDlg()->isVisible());
    QCOMPARE(contentOf(avatarPath()), QByteArray("old avatar"));
}

// The server has the picture, but the client cannot keep it: the user is
// told of the upload, and the windows keep drawing the old avatar.
void TestMyHeadpicDlg::unwritableAvatarKeepsTheOldOne()
{
    // The avatar must first be removed as a file so a folder can take its place.
    QFile::remove(avatarPath());
    // A folder where the file should go: no one can write it.
    QVERIFY(QDir().mkpath(avatarPath()));
    // Removes the folder even if a check below fails, so later tests can write the avatar.
    const auto removeFolder = qScopeGuard([this] { QDir(avatarPath()).removeRecursively(); });
    m_dialog->findChild<CPictureEditWidget *>("widget")->setImage(m_pictures.filePath("red.png"));
    QSignalSpy redrawn(&CLoginManager::getInstance(), &CLoginManager::sigAvatarDownloadedOk);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(m_dialog->findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    // The upload itself succeeds, so the dialog still accepts and reports success.
    QTRY_COMPARE(accepted.size(), 1);
    QCOMPARE(answerer.texts(), QStringList{"Upload picture succeeded"});
    // The avatar could not be written, so no redraw is signalled.
    QVERIFY(redrawn.isEmpty());
    QVERIFY(QFileInfo(avatarPath()).isDir());
}

QTEST_MAIN(TestMyHeadpicDlg)
#include "tst_myheadpicdlg.moc"

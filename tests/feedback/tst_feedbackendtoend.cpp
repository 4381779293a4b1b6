/*
 * Drives the feedback dialog end to end against a conference server started in the test process
 * and seeded with one organisation and one member, after a real sign-in through the engine
 * manager. initTestCase starts the server and signs in once. init writes fresh log and settings
 * files into the user folder before each test. cleanup clears injected faults, waits for pending
 * uploads and deletes every open dialog. Tests fill a dialog through openDialog, click its buttons
 * while helper objects answer message boxes and file dialogs, then read what the server's store
 * received, unpacking archives with entriesOf.
 */
#include <KZip>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "filedialoganswerer.h"
#include "helpers/cuserconfigutils.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"
#include "views/feedback/cfeedbackuploads.h"
#include "views/feedback/feedbackdlg.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using confserver::CFeedbackRecord;
using kd_app::helpers::CUserConfigUtils;
using kd_app::models::CKDSdkManager;
using kd_app::views::CFeedbackUploads;
using kd_app::views::FeedBackDlg;

Q_DECLARE_METATYPE(CFault)

namespace {

// Seed for the store: an organisation record and the one member the tests sign in as, loaded once
// in initTestCase.
const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                             .member(kdtest::kAlice.shownAs("Alice Archer"));

// Writes content to path after making its parent folders; a failed open is recorded as a test
// failure through QVERIFY.
void put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The archive's entries and their contents, read back the way the receiving side would.
QMap<QString, QByteArray> entriesOf(const QByteArray &archive)
{
    QMap<QString, QByteArray> entries;
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    KZip zip(&buffer);
    // An archive that cannot be opened yields an empty map, so the caller's key comparison fails
    // instead of crashing.
    if (!zip.open(QIODevice::ReadOnly)) {
        return entries;
    }
    for (const QString &name : zip.directory()->entries()) {
        const auto *file = dynamic_cast<const KArchiveFile *>(zip.directory()->entry(name));
        // Folder entries get a placeholder in place of data, so an unexpected folder still shows
        // up among the keys.
        entries.insert(name, file ? file->data() : QByteArray("<folder>"));
    }
    return entries;
}

} // namespace

// Feedback from the dialog to the local conference server over the engine:
// what arrives, what a failing server leads to, and two dialogs at once.
class TestFeedbackEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void feedbackArrivesWithoutSecrets();
    void aFailingServerLeadsToTheSaveOffer_data();
    void aFailingServerLeadsToTheSaveOffer();
    void aLongContactIsCutToWhatTheServerTakes();
    void twoDialogsSendAtOnce();
    void eachDialogSendsItsOwnPictures();

private:
    // Creates a shown top-level dialog with no parent and fills its description and contact fields
    // by object name; cleanup deletes it if the test leaves it open.
    FeedBackDlg *openDialog(const QString &description, const QString &contact);
    QString user(const QString &relative) const { return CUserConfigUtils::getUserConfigPath() + "/" + relative; }

    QTemporaryDir m_dir;
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    CKDSdkManager *m_manager = nullptr;
};

void TestFeedbackEndToEnd::initTestCase()
{
    QVERIFY(m_store.loadSeed(kSeed));
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
    // Points the appdata variable into the temporary folder before the config helper and the
    // engine manager are initialised.
    qputenv("appdata", QFile::encodeName(m_dir.filePath("appdata")));
    CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()).constData());
    CKDSdkManager::initInstance();
    m_manager = CKDSdkManager::getInstance();
    // Engine events come without added delay, keeping the waits below short.
    kd::sdk::currentEngineControl()->setEventLatency(0);
    QVERIFY(m_manager->enableSecure(false));
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QVERIFY(m_manager->avlogin("127.0.0.1", unsigned(m_server->port()), kdtest::kAlice.name,
                               m_manager->encryptPassword(1, kdtest::kAlice.password).c_str()));
    // The spy may already hold the signal if it came during avlogin itself, and then wait alone
    // would time out.
    QVERIFY(logins.wait(kdtest::kStateWaitMs) || !logins.isEmpty());
}

void TestFeedbackEndToEnd::cleanupTestCase()
{
    CKDSdkManager::releaseInstance();
    m_server->stop();
}

void TestFeedbackEndToEnd::init()
{
    put(user("app.log"), "the program's log");
    put(user("kdsdk.log"), "the engine's log");
    // A settings file with a Password value, which feedbackArrivesWithoutSecrets expects to arrive
    // blanked.
    put(user("Brivana/Config/config.ini"), "[Config]\r\nUser=alice\r\nPassword=c2VjcmV0\r\n");
}

void TestFeedbackEndToEnd::cleanup()
{
    m_server->clearFaults();
    // Waits until no upload is pending, so no result of this test's sends is still in flight when
    // its dialogs are deleted.
    QTRY_COMPARE(CFeedbackUploads::instance()->pendingCount(), 0);
    // Pointers first: deleting a dialog deletes its waiting window, another
    // top-level widget of the list.
    QList<QPointer<FeedBackDlg>> dialogs;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<FeedBackDlg *>(window)) {
            dialogs << dialog;
        }
    }
    for (const QPointer<FeedBackDlg> &dialog : dialogs) {
        if (dialog) {
            dialog->hideWaitingDlg();
            delete dialog.data();
        }
    }
}

FeedBackDlg *TestFeedbackEndToEnd::openDialog(const QString &description, const QString &contact)
{
    auto *dialog = new FeedBackDlg(nullptr);
    dialog->show();
    dialog->findChild<QPlainTextEdit *>("m_textEdit")->setPlainText(description);
    dialog->findChild<QLineEdit *>("m_contactsEdit")->setText(contact);
    return dialog;
}

void TestFeedbackEndToEnd::feedbackArrivesWithoutSecrets()
{
    // Held through QPointer so the test can see the dialog delete itself after a successful
    // upload.
    const QPointer<FeedBackDlg> dialog = openDialog("No sound after the second call", "alice@example.org");
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(m_dir.filePath("shot.png"));
    {
        // The chooser answers the file dialog opened by the picture button and ends at the closing
        // brace, before the upload is clicked.
        CFileDialogAnswerer chooser({m_dir.filePath("shot.png")});
        dialog->findChild<QPushButton *>("m_imgButton")->click();
    }
    // The store is shared by every test, so the new record is found by comparing with the count
    // before the send.
    const size_t before = m_store.feedbacks().size();
    CAlertAnswerer answerer(QMessageBox::Ok);
    dialog->findChild<QPushButton *>("m_uploadButton")->click();
    // The box is answered with Ok; the dialog then goes away, which the next line waits for.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{"Uploaded successfully"}, kdtest::kStateWaitMs);
    QTRY_VERIFY(!dialog);

    const std::vector<CFeedbackRecord> records = m_store.feedbacks();
    QCOMPARE(records.size(), before + 1);
    const CFeedbackRecord &received = records.back();
    QCOMPARE(received.user, QString(kdtest::kAlice.name));
    QCOMPARE(received.contact, QString("alice@example.org"));
    QCOMPARE(received.description, QString("No sound after the second call"));
    const QMap<QString, QByteArray> entries = entriesOf(received.archive);
    // QMap keeps keys sorted; the chosen PNG arrives renamed as the first picture, IMG_0.jpg, and
    // the settings file arrives without its folders.
    QCOMPARE(entries.keys(), (QStringList{"IMG_0.jpg", "app.log", "config.ini", "kdsdk.log"}));
    QCOMPARE(entries.value("app.log"), QByteArray("the program's log"));
    QCOMPARE(entries.value("config.ini"), QByteArray("[Config]\r\nUser=alice\r\nPassword=\r\n"));
    QVERIFY(!QImage::fromData(entries.value("IMG_0.jpg")).isNull());
    // Success leaves neither the archive nor the pictures behind.
    QCOMPARE(QDir(user("")).entryList({"*.zip", "IMG_*"}, QDir::Files), QStringList());
}

void TestFeedbackEndToEnd::aFailingServerLeadsToTheSaveOffer_data()
{
    QTest::addColumn<CFault>("fault");
    QTest::addColumn<QString>("note");
    const std::string route = "/api/engine/v1/feedback";
    const QString noAnswer = "Uploaded failed\nThe server did not answer, please try again later(7).";
    // The server's own failure says nothing that would help the user.
    QTest::newRow("status 500") << CFault{route, CFault::Kind::Http500, 0, -1} << "Uploaded failed";
    // The words of a stopped server: the connection cut, or a gateway
    // answering for the server behind it.
    QTest::newRow("connection cut") << CFault{route, CFault::Kind::Drop, 0, -1} << noAnswer;
    // A 502 from a gateway gives the same note as a cut connection, unlike the server's own 500 in
    // the first row.
    QTest::newRow("a gateway's 502") << CFault{route, CFault::Kind::Status, 502, -1} << noAnswer;
    // A refusal carrying an error code shows the code's text and the server's message on further
    // lines.
    QTest::newRow("refused") << CFault{route, CFault::Kind::ErrorCode, 1021, -1}
                             << "Uploaded failed\nThe parameter exceeds the setting range(1021).\nInjected error";
}

void TestFeedbackEndToEnd::aFailingServerLeadsToTheSaveOffer()
{
    QFETCH(CFault, fault);
    QFETCH(QString, note);
    // The fault is set before the dialog exists, so its very first upload meets it.
    m_server->addFault(fault);
    const QPointer<FeedBackDlg> dialog = openDialog("Crashes on start", "");
    // Two boxes are expected: the failure note, then the result of saving the archive through the
    // offered file dialog.
    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    const QString target = m_dir.filePath("saved.zip");
    // A file left by an earlier row would let the checks below pass without a new save.
    QFile::remove(target);
    CFileDialogAnswerer chooser({target});
    dialog->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 2, kdtest::kStateWaitMs);
    QCOMPARE(answerer.texts(), (QStringList{note, "Save successfully"}));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(entriesOf(saved.readAll()).contains("app.log"));
}

// The dialog stops the contact where the server does: a longer one would be
// refused with the whole feedback.
void TestFeedbackEndToEnd::aLongContactIsCutToWhatTheServerTakes()
{
    // 250 letters plus the 12 characters of the domain make 262; the field keeps 256, that is the
    // 250 letters and "@examp".
    const QString contact = QString(250, 'a') + QStringLiteral("@example.org");
    const QPointer<FeedBackDlg> dialog = openDialog("Echo in every call", contact);
    QCOMPARE(dialog->findChild<QLineEdit *>("m_contactsEdit")->text(), contact.left(256));
    CAlertAnswerer answerer(QMessageBox::Ok);
    dialog->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{"Uploaded successfully"}, kdtest::kStateWaitMs);
    QCOMPARE(m_store.feedbacks().back().contact, contact.left(256));
}

void TestFeedbackEndToEnd::twoDialogsSendAtOnce()
{
    // The first upload the server sees fails, the second arrives.
    m_server->addFault(CFault{"/api/engine/v1/feedback", CFault::Kind::Http500, 0, 1});
    const QPointer<FeedBackDlg> first = openDialog("first", "first");
    const QPointer<FeedBackDlg> second = openDialog("second", "second");
    const size_t before = m_store.feedbacks().size();
    // NoButton closes each box without choosing Ok; two boxes are expected, one per dialog.
    CAlertAnswerer answerer(QMessageBox::NoButton, 2);
    // The second click follows at once, so both sends are in flight together and the injected
    // fault hits whichever upload reaches the server first.
    first->findChild<QPushButton *>("m_uploadButton")->click();
    second->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 2, kdtest::kStateWaitMs);
    QCOMPARE(m_store.feedbacks().size(), before + 1);
    const QString arrived = m_store.feedbacks().back().contact;
    // Which dialog succeeded is read from the contact of the one new record: if it is "second",
    // the second dialog succeeded and the first failed.
    const FeedBackDlg *succeeded = arrived == "first" ? first.data() : second.data();
    const FeedBackDlg *failed = arrived == "first" ? second.data() : first.data();
    QVERIFY(succeeded && failed && succeeded != failed);
    QVERIFY(!succeeded->isSending() && !failed->isSending());
    // Each dialog heard its own result: the failed one still has its archive
    // to offer, the other one's is gone.
    QVERIFY(QFileInfo::exists(user(failed->zipName())));
    QVERIFY(!QFileInfo::exists(user(succeeded->zipName())));
    // Two sends at once use separate archive files, so deleting one on success leaves the other in
    // place.
    QVERIFY(failed->zipName() != succeeded->zipName());
    const QStringList texts = answerer.texts();
    // Compared as a set because the order of the two results depends on timing.
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()), (QSet<QString>{"Uploaded failed", "Uploaded successfully"}));
}

void TestFeedbackEndToEnd::eachDialogSendsItsOwnPictures()
{
    // Saves one 32 by 32 PNG per colour, named by the colour's hex name such as #ff0000.png, then
    // clicks the picture button once per file with the chooser holding the whole list.
    const auto choose = [this](FeedBackDlg *dialog, const QList<QColor> &colours) {
        QStringList files;
        for (const QColor &colour : colours) {
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(colour);
            files << m_dir.filePath(colour.name() + ".png");
            image.save(files.last());
        }
        CFileDialogAnswerer chooser(files);
        for (int i = 0; i < files.size(); ++i) {
            dialog->findChild<QPushButton *>("m_imgButton")->click();
        }
    };
    // JPEG is lossy, so the centre pixel is checked against a channel threshold of 200 below
    // instead of an exact colour.
    const auto colourOf = [](const QByteArray &jpeg) { return QImage::fromData(jpeg).pixelColor(16, 16); };
    const QPointer<FeedBackDlg> first = openDialog("first", "first");
    choose(first, {Qt::red, Qt::green});
    const QPointer<FeedBackDlg> second = openDialog("second", "second");
    choose(second, {Qt::blue});

    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    first->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 1, kdtest::kStateWaitMs);
    QMap<QString, QByteArray> entries = entriesOf(m_store.feedbacks().back().archive);
    QCOMPARE(m_store.feedbacks().back().contact, QString("first"));
    // Only picture entries are kept; the first dialog's two pictures arrive numbered in the order
    // chosen, red then green.
    QCOMPARE(entries.keys().filter("IMG_"), (QStringList{"IMG_0.jpg", "IMG_1.jpg"}));
    QVERIFY(colourOf(entries.value("IMG_0.jpg")).red() > 200);
    QVERIFY(colourOf(entries.value("IMG_1.jpg")).green() > 200);

    // The first send's success must not take the second dialog's pictures.
    second->findChild<QPushButton *>("m_uploadButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 2, kdtest::kStateWaitMs);
    entries = entriesOf(m_store.feedbacks().back().archive);
    QCOMPARE(m_store.feedbacks().back().contact, QString("second"));
    // Numbering starts again at 0 for the second send, which carries only its own blue picture.
    QCOMPARE(entries.keys().filter("IMG_"), QStringList{"IMG_0.jpg"});
    QVERIFY(colourOf(entries.value("IMG_0.jpg")).blue() > 200);
}

QTEST_MAIN(TestFeedbackEndToEnd)
#include "tst_feedbackendtoend.moc"

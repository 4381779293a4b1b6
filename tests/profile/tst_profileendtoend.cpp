/*
 * Runs the profile card, avatar and password dialogs against a local CConfServer over real HTTP,
 * and reads the server's CConfStore back to see what it kept. initTestCase loads a seed, starts
 * the server on a held port and starts the client; each signIn loads the seed again for the server
 * type asked, and cleanup clears injected faults, resets the client and restarts any server a test
 * stopped. Helpers rename through the card's name editor and upload through the avatar dialog, and
 * request counts per route, taken before and after an action, show which calls were made. The
 * password tests end by signing in again with the password the server should now accept, and a
 * CGateway placed in front of the server fails or holds the change's request.
 */
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "heldport.h"
#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "gateway.h"
#include "models/cpasswordchange.h"
#include "models/cserverchange.h"
#include "store/cconfstore.h"
#include "profilefixture.h"
#include "models/curlpixmap.h"
#include "views/base/cwaitingdlg.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/chomedlg.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/profile/cmyinfodlg.h"
#include "views/profile/cmypassworddlg.h"
#include "views/profile/cpictureeditwidget.h"

using namespace fixture;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::views::CContactsWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CMyHeadpicDlg;
using kd_app::views::CMyInfoDlg;
using kd_app::views::CMyPasswordDlg;

namespace {

// The organisation field names the server type given, the first member carries the profile fields
// the card tests read (non-ASCII text included), and the contacts entry lists user 1 as a contact
// of user 1.
QByteArray seed(const QString &serverType)
{
    return kdtest::CTestSeed()
        .field("organisation",
               QString(R"({"companyShortName": "Harbour 港口", "appServerType": "%1"})").arg(serverType).toUtf8())
        .member(kdtest::kAlice.shownAs("Alice Ärger"),
                R"("dept": "Operations 运营", "cellphone": "+44 7700 900101", "email": "alice@harbour.example",
                   "sipUserName": "6001")")
        .member(kdtest::kBob)
        .contacts(R"({"ownerId": 1, "userId": 1})");
}

int count(const CConfServer &server, const std::string &route)
{
    return int(server.requestsTo(route).size());
}

// Requests to exactly this path, whatever their query.
int countPath(const CConfServer &server, const std::string &path)
{
    int found = 0;
    // Each target is cut at its first '?' (kept whole when there is none, since find then returns
    // npos) and counted only when what remains equals path.
    for (const std::string &target : server.requestsTo(path)) {
        found += target.substr(0, target.find('?')) == path ? 1 : 0;
    }
    return found;
}

} // namespace

// The profile, avatar and password dialogs over real HTTP against the local
// server: what the user changes is what the server keeps.
class TestProfileEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void renameOnACcmServerSkipsTheRestQuery();
    void homeOpensTheCardBesideItsContent();
    void renameIsKeptByTheServer();
    void renameWhileTheServerIsAway();
    void uploadBecomesTheServersPicture_data();
    void uploadBecomesTheServersPicture();
    void contactsShowTheUploadedPicture();
    void failedUploadSaysWhy_data();
    void failedUploadSaysWhy();
    void changePasswordThenSignInWithIt_data();
    void changePasswordThenSignInWithIt();
    void passwordChangeWithoutAnAnswer_data();
    void passwordChangeWithoutAnAnswer();

private:
    // Through port, when given: a gateway in front of the server.
    bool signIn(const QString &serverType, const QString &user, const QString &password, int port = 0);
    void rename(CMyInfoDlg *dialog, const QString &name);
    // Uploads a picture through the avatar dialog, at the display scale of
    // dpi (0: the screen's); the canvas the dialog sent (null when it stayed
    // open), the texts it showed.
    QImage uploadFace(const QImage &picture, QStringList *answers, unsigned dpi = 0);
    // The server stopped by a test, back at its address with what it kept.
    bool restartServer();

    // Outlives every server built over it, so a restarted server finds what the stopped one kept,
    // and the tests can read it back directly.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
    // The server's, also while it is away.
    const int m_nPort = kdtest::heldPort();
    // Set before a test stops the server, so cleanup restarts it even when a failing check returns
    // from the test early.
    bool m_bServerStopped = false;
};

void TestProfileEndToEnd::initTestCase()
{
    QVERIFY(m_appData.isValid());
    QVERIFY(m_store.loadSeed(seed("UCM")));
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start("127.0.0.1", m_nPort));
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestProfileEndToEnd::cleanup()
{
    // Runs after every test function, so no injected fault or stopped server reaches the next
    // test.
    m_server->clearFaults();
    resetClient(m_control);
    if (m_bServerStopped) {
        QVERIFY(restartServer());
    }
}

bool TestProfileEndToEnd::restartServer()
{
    // The assignment destroys the old server before the new one starts on the same port.
    m_server = std::make_unique<CConfServer>(m_store);
    const bool started = m_server->start("127.0.0.1", m_nPort);
    // Cleared even if start fails, so cleanup does not try again.
    m_bServerStopped = false;
    return started;
}

bool TestProfileEndToEnd::signIn(const QString &serverType, const QString &user, const QString &password, int port)
{
    // Loading the seed starts the store over for each sign-in, so names, pictures or passwords
    // changed by an earlier test are gone.
    if (!m_store.loadSeed(seed(serverType))) {
        return false;
    }
    CLoginManager &login = CLoginManager::getInstance();
    // Port 0 means straight to the server; a gateway's port puts the gateway in the path.
    if (!login.login("127.0.0.1", false, port != 0 ? port : m_server->port(), user, password)) {
        return false;
    }
    // Waits while the status stays LoggingIn, up to kStateWaitMs, and is true only when it ends as
    // LoggedIn.
    return QTest::qWaitFor([&login] { return login.getLoginStatus() != enums::LoggingIn; }, kdtest::kStateWaitMs) &&
           login.getLoginStatus() == enums::LoggedIn;
}

QImage TestProfileEndToEnd::uploadFace(const QImage &picture, QStringList *answers, unsigned dpi)
{
    // The directory lives until this function returns, past the upload.
    QTemporaryDir pictures;
    picture.save(pictures.filePath("face.png"));
    CMyHeadpicDlg dialog(nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        return QImage();
    }
    if (dpi != 0) {
        // Applied after the dialog is shown and before the picture is placed; the data rows expect
        // frames of 200, 300 and 400 px at 96, 144 and 192 dpi.
        dialog.updateDpi(dpi);
    }
    auto *frame = dialog.findChild<CPictureEditWidget *>("widget");
    frame->setImage(pictures.filePath("face.png"));
    // Taken before the press: what the frame composed, which the caller compares with what the
    // server stored.
    const QImage canvas = frame->getPixmap().toImage();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    // Waits for the first box, up to kStateWaitMs; its texts are handed back even when none came,
    // so the caller sees whatever was shown.
    const bool answered = QTest::qWaitFor([&answerer] { return answerer.answered() > 0; }, kdtest::kStateWaitMs);
    *answers = answerer.texts();
    if (!answered) {
        return QImage();
    }
    // A canvas comes back only when a box was shown and the dialog was accepted.
    return accepted.isEmpty() ? QImage() : canvas;
}

void TestProfileEndToEnd::rename(CMyInfoDlg *dialog, const QString &name)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnChange"), Qt::LeftButton);
    QLineEdit *editor = dialog->nameEditor();
    QVERIFY(editor);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The focus leaves the editor while the server is asked.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    // The editor has closed and no displayName change is pending before the caller counts
    // requests.
    QTRY_VERIFY(!dialog->nameEditor());
    QTRY_VERIFY(!kd_app::models::CServerChange::pending(kd_app::models::CServerChange::displayName()));
}

void TestProfileEndToEnd::renameOnACcmServerSkipsTheRestQuery()
{
    QVERIFY(signIn("CCM", kdtest::kAlice.name, kdtest::kAlice.password));
    CMyInfoDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // On a CCM server a rename makes one displayName request and none to the REST users route, as
    // the counts before and after show.
    const int restBefore = count(*m_server, "/api/rest/v2.0/users");
    const int renamesBefore = count(*m_server, "/user/displayName");
    rename(&dialog, "Alice C");
    QCOMPARE(count(*m_server, "/user/displayName"), renamesBefore + 1);
    QCOMPARE(count(*m_server, "/api/rest/v2.0/users"), restBefore);
    const QString token = CLoginManager::getInstance().getLoginToken();
    // The store, looked up by the session token and user "1", holds the new name.
    QCOMPARE(m_store.user(token, "1").value.toObject().value("displayName").toString(), QStringLiteral("Alice C"));
}

void TestProfileEndToEnd::homeOpensTheCardBesideItsContent()
{
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    CHomeDlg *home = CHomeDlg::getInstance();
    home->show();
    QVERIFY(QTest::qWaitForWindowExposed(home));
    QPoint position;
    QPoint expected;
    QMap<QString, QString> shown;
    // The callback receives the opened window; its position and label texts are copied here for
    // the checks made after the click.
    profile::CModalProbe probe(nullptr, [&](QWidget *opened) {
        position = opened->pos();
        expected = home->getContentTopLeft();
        for (const char *label :
             {"m_pLblDisplayName", "m_pLblAccountContent", "m_pLblUserIdContent", "m_pLblOrganizationContent",
              "m_pLblDepartmentContent", "m_pLblMobileContent", "m_pLblEmailContent"}) {
            shown[label] = opened->findChild<QLabel *>(label)->text();
        }
    });
    QTest::mouseClick(home->findChild<QWidget *>("m_pLblAvatar"), Qt::LeftButton);
    // The avatar click opened the info card at the corner of the home window's content.
    QCOMPARE(probe.className(), QStringLiteral("kd_app::views::CMyInfoDlg"));
    QCOMPARE(position, expected);
    // Each label shows the seeded value, non-ASCII text included.
    QCOMPARE(shown["m_pLblDisplayName"], QStringLiteral("Alice Ärger"));
    QCOMPARE(shown["m_pLblAccountContent"], QString(kdtest::kAlice.name));
    QCOMPARE(shown["m_pLblUserIdContent"], QStringLiteral("6001"));
    QCOMPARE(shown["m_pLblOrganizationContent"], QStringLiteral("Harbour 港口"));
    QCOMPARE(shown["m_pLblDepartmentContent"], QStringLiteral("Operations 运营"));
    QCOMPARE(shown["m_pLblMobileContent"], QStringLiteral("+44 7700 900101"));
    QCOMPARE(shown["m_pLblEmailContent"], QStringLiteral("alice@harbour.example"));
    home->hide();
}

void TestProfileEndToEnd::renameIsKeptByTheServer()
{
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    CMyInfoDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int restBefore = count(*m_server, "/api/rest/v2.0/users/1");
    const int renamesBefore = count(*m_server, "/user/displayName");
    // The spaces around the name are trimmed before it is shown and stored.
    rename(&dialog, "  Alicia 爱丽丝 ");
    // Once, though the focus left the editor while the server was asked.
    QCOMPARE(count(*m_server, "/user/displayName"), renamesBefore + 1);
    // The REST read of user 1 can arrive after the rename, so the test waits for it.
    QTRY_COMPARE(count(*m_server, "/api/rest/v2.0/users/1"), restBefore + 1);
    QCOMPARE(dialog.findChild<QLabel *>("m_pLblDisplayName")->text(), QStringLiteral("Alicia 爱丽丝"));

    // The server keeps it: its user record, and the engine's refresh of
    // the signed-in user, both tell the new name.
    const QString token = CLoginManager::getInstance().getLoginToken();
    QCOMPARE(m_store.user(token, "1").value.toObject().value("displayName").toString(),
             QStringLiteral("Alicia 爱丽丝"));
    kd::engine::KDUserInfo user;
    QVERIFY(CKDSdkManager::getInstance()->getUserInfo(user));
    QCOMPARE(QString::fromStdString(user.displayName), QStringLiteral("Alicia 爱丽丝"));
    // The department, which was not renamed, is still there after the refresh.
    QCOMPARE(QString::fromStdString(user.dept), QStringLiteral("Operations 运营"));
}

// With the server away the card shows what it knew, and a rename says that
// the server did not answer and keeps the typed name for another try.
void TestProfileEndToEnd::renameWhileTheServerIsAway()
{
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    m_bServerStopped = true;
    m_server->stop();
    CMyInfoDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto shown = [&dialog](const char *label) { return dialog.findChild<QLabel *>(label)->text(); };
    QCOMPARE(shown("m_pLblDisplayName"), QStringLiteral("Alice Ärger"));
    QCOMPARE(shown("m_pLblAccountContent"), QString(kdtest::kAlice.name));
    QCOMPARE(shown("m_pLblOrganizationContent"), QStringLiteral("Harbour 港口"));
    QCOMPARE(shown("m_pLblEmailContent"), QStringLiteral("alice@harbour.example"));

    QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnChange"), Qt::LeftButton);
    QVERIFY(dialog.nameEditor());
    dialog.nameEditor()->setText("Alicia");
    {
        // Scoped so this answerer closes boxes only inside the block; answered() staying at 1
        // after the click away shows that leaving the editor produced no second failure.
        CAlertAnswerer answerer(QMessageBox::Ok);
        QTest::keyClick(dialog.nameEditor(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(),
                                  QStringList{"The server did not answer, please try again later(7)."},
                                  kdtest::kStateWaitMs);
        QTRY_VERIFY(dialog.nameEditor());
        // Leaving the editor does not ask the silent server once more.
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
        QCOMPARE(answerer.answered(), 1);
    }
    QVERIFY(dialog.nameEditor());
    QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("Alicia"));
    QCOMPARE(shown("m_pLblDisplayName"), QStringLiteral("Alice Ärger"));

    // The server back, Enter sends the same name.
    QVERIFY(restartServer());
    QTest::keyClick(dialog.nameEditor(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.nameEditor(), kdtest::kStateWaitMs);
    QTRY_VERIFY(!kd_app::models::CServerChange::pending(kd_app::models::CServerChange::displayName()));
    QCOMPARE(shown("m_pLblDisplayName"), QStringLiteral("Alicia"));
    const QString token = CLoginManager::getInstance().getLoginToken();
    QCOMPARE(m_store.user(token, "1").value.toObject().value("displayName").toString(), QStringLiteral("Alicia"));
}

void TestProfileEndToEnd::uploadBecomesTheServersPicture_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<int>("frameSide");
    QTest::newRow("scale 1") << 96u << 200;
    QTest::newRow("scale 1.5") << 144u << 300;
    QTest::newRow("scale 2") << 192u << 400;
}

// A picture of 400 x 400 chosen as it comes: the server keeps the middle
// of it that the frame shows, at the frame's size, at every display scale.
void TestProfileEndToEnd::uploadBecomesTheServersPicture()
{
    QFETCH(unsigned, dpi);
    QFETCH(int, frameSide);
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    QSignalSpy redrawn(&CLoginManager::getInstance(), &CLoginManager::sigAvatarDownloadedOk);
    // Squares of 100 x 100, each of a colour of its own.
    QImage picture(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // One colour per 100 px square, red from its column and green from its row, so each
            // square can be told apart.
            picture.setPixelColor(x, y, QColor(60 * (x / 100) + 30, 60 * (y / 100) + 30, 40));
        }
    }
    QStringList answers;
    const QImage canvas = uploadFace(picture, &answers, dpi);
    QCOMPARE(answers, QStringList{"Upload picture succeeded"});
    // The sign-in's own download of the picture may end after the spy began.
    QVERIFY(!redrawn.isEmpty());
    QCOMPARE(canvas.size(), QSize(frameSide, frameSide));

    // The stored avatar must have the canvas's size, with no rescaling on upload.
    const QImage stored = QImage::fromData(m_store.avatar(1));
    QCOMPARE(stored.size(), canvas.size());
    // For a 200 frame the margin is 100: the square centred at (150, 150) lands at (50, 50), while
    // the one at (50, 50) lands outside and is skipped.
    const int margin = (picture.width() - frameSide) / 2;
    for (int y = 50; y < picture.height(); y += 100) {
        for (int x = 50; x < picture.width(); x += 100) {
            const QPoint at = QPoint(x, y) - QPoint(margin, margin);
            // Points within 10 px of the canvas edge are skipped as well.
            if (!QRect(10, 10, frameSide - 20, frameSide - 20).contains(at)) {
                continue;
            }
            const QColor want = picture.pixelColor(x, y);
            const QColor got = stored.pixelColor(at);
            // Only red and green identify a square; the tolerance of 25 allows small colour
            // changes in the stored picture.
            QVERIFY2(qAbs(want.red() - got.red()) < 25 && qAbs(want.green() - got.green()) < 25,
                     qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));
        }
    }
    // The local head picture has the canvas's size, and the upload's temporary file is gone.
    const QImage cached(CUserConfigUtils::getInstance()->getHeadPicPath());
    QCOMPARE(cached.size(), canvas.size());
    QVERIFY(!QFile::exists(CMyHeadpicDlg::uploadFilePath()));
}

void TestProfileEndToEnd::contactsShowTheUploadedPicture()
{
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    // Cleared before the widget is built, so its lists are not taken from an earlier test.
    CContactsWidget::clearCachedLists();
    CContactsWidget contacts(nullptr);
    contacts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&contacts));
    contacts.refreshContacts();
    CContactsListview *list = contacts.contactsList();
    const auto ownRow = [list] {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->contactAt(row).contact.userId == 1) {
                return row;
            }
        }
        return -1;
    };
    // True when the centre pixel is clearly blue; a null pixmap gives an invalid colour and so
    // false.
    const auto blue = [](const QPixmap &shown) {
        const QImage image = shown.toImage();
        const QColor centre = image.isNull() ? QColor() : image.pixelColor(image.rect().center());
        return centre.isValid() && centre.blue() > 180 && centre.red() < 100;
    };
    // The server's own picture of the user is downloaded first, then replaced.
    QTRY_VERIFY(ownRow() >= 0);
    const QString address = list->contactAt(ownRow()).contact.imageURL;
    QTRY_VERIFY(kd_app::models::g_urlPixmapCache.contains(address));
    QTRY_VERIFY(!list->contactAt(ownRow()).avatar.isNull());
    QVERIFY(!blue(list->contactAt(ownRow()).avatar));
    list->setCurrentIndex(list->model()->index(ownRow(), 0));
    // Selecting the row and calling the slot shows the user's own card, whose head label is
    // checked at the end.
    contacts.slot_current_changed(ownRow());

    QStringList answers;
    // A solid blue 160 x 120 picture, so the centre of any view of it is blue.
    QImage face(160, 120, QImage::Format_RGB32);
    face.fill(QColor(30, 30, 220));
    uploadFace(face, &answers);
    QCOMPARE(answers, QStringList{"Upload picture succeeded"});
    // Both the list row and the head label change to the new picture without another refresh.
    QTRY_VERIFY(blue(list->contactAt(ownRow()).avatar));
    QVERIFY(blue(contacts.findChild<QLabel *>("widget_head")->pixmap(Qt::ReturnByValue)));
}

void TestProfileEndToEnd::failedUploadSaysWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("said");
    // ErrorCode: the server answers with error code 1020, and the box quotes it.
    QTest::newRow("refused") << int(CFault::Kind::ErrorCode) << 1020
                             << "Upload picture failed.\nInvalid parameter(1020).\nInjected error";
    // The connection cut, or a gateway answering for the server behind it:
    // the server may have the picture, and is asked. It does not.
    const QString notChanged = "Your picture has not been changed: the server still has the one before.";
    QTest::newRow("connection cut") << int(CFault::Kind::Drop) << 0 << notChanged;
    QTest::newRow("a gateway's 502") << int(CFault::Kind::Status) << 502 << notChanged;
    // The server's own failure has no words to pass on.
    QTest::newRow("status 500") << int(CFault::Kind::Http500) << 0 << "Upload picture failed.";
}

void TestProfileEndToEnd::failedUploadSaysWhy()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, said);
    QVERIFY(signIn("UCM", kdtest::kAlice.name, kdtest::kAlice.password));
    QTemporaryDir pictures;
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(pictures.filePath("face.png")));
    // The stored avatar before the attempt; it must be the same bytes afterwards.
    const QByteArray before = m_store.avatar(1);

    CMyHeadpicDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<CPictureEditWidget *>("widget")->setImage(pictures.filePath("face.png"));
    // Every request to the route: the picture's download may come meanwhile.
    m_server->addFault(CFault{"/api/engine/v1/avatar", CFault::Kind(kind), value, -1});
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 1, kdtest::kStateWaitMs);
    QCOMPARE(answerer.texts(), QStringList{said});
    QVERIFY(accepted.isEmpty());
    QVERIFY(dialog.isVisible());
    // The waiting box is hidden again after the failure.
    QVERIFY(!dialog.waitingDlg()->isVisible());
    QCOMPARE(m_store.avatar(1), before);
}

void TestProfileEndToEnd::changePasswordThenSignInWithIt_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("refusal");
    // What the dialog lets through, the server takes.
    QTest::newRow("shortest of the local rule") << "UCM"
                                                << "abcd" << QString();
    // 16 characters, the local maximum; the first row's abcd is the minimum of 4.
    QTest::newRow("longest of the local rule") << "UCM"
                                               << "Sixteen-chars-ok" << QString();
    // 20 characters: the dialog refuses it before any request is sent.
    QTest::newRow("over the local rule") << "UCM"
                                         << "Twenty-characters-pw"
                                         << "Wrong new password format.(4-16 characters and no spaces)";
    // 9 characters with upper case letters and numbers; on CCM the server's policy decides, not
    // the local rule.
    QTest::newRow("server's own policy") << "CCM"
                                         << "Harbour77" << QString();
}

void TestProfileEndToEnd::changePasswordThenSignInWithIt()
{
    QFETCH(QString, serverType);
    QFETCH(QString, newPassword);
    QFETCH(QString, refusal);
    QVERIFY(signIn(serverType, kdtest::kBob.name, kdtest::kBob.password));
    // An exact path count, so only password-change requests are counted.
    const int changesBefore = countPath(*m_server, "/api/engine/v1/password");
    CMyPasswordDlg dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QLineEdit *>("m_LEtOldPassword")->setText(kdtest::kBob.password);
    dialog.findChild<QLineEdit *>("m_LEtNewPassword")->setText(newPassword);
    // The confirm has a trailing space; once trimmed, it matches.
    dialog.findChild<QLineEdit *>("m_LEtConfirmPassword")->setText(newPassword + " ");
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnOK"), Qt::LeftButton);
    if (!refusal.isEmpty()) {
        QTRY_COMPARE(answerer.texts(), QStringList{refusal});
        QCOMPARE(accepted.size(), 0);
        // A local refusal sends no request.
        QCOMPARE(countPath(*m_server, "/api/engine/v1/password"), changesBefore);
        return;
    }
    // The server is asked on a worker: the dialog ends with its answer,
    // and says so as a change it learned of late does.
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, kdtest::kStateWaitMs);
    QCOMPARE(answerer.texts(), QStringList{"Your password has been changed."});
    QCOMPARE(countPath(*m_server, "/api/engine/v1/password"), changesBefore + 1);

    CLoginManager &login = CLoginManager::getInstance();
    login.logout();
    settle(m_control);
    // The seed is not loaded again: the server keeps the new password.
    QVERIFY(login.login("127.0.0.1", false, m_server->port(), kdtest::kBob.name, newPassword));
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
}

void TestProfileEndToEnd::passwordChangeWithoutAnAnswer_data()
{
    QTest::addColumn<int>("fate");     // of the change's request at the gateway
    QTest::addColumn<bool>("cancel");  // the user closes the dialog while it waits
    QTest::addColumn<bool>("changed"); // the server made the change
    QTest::addColumn<QStringList>("told");

    // Fates are passed as ints; the -1 in the last row leaves the request to the gateway
    // untouched.
    const int refused = int(CGateway::Fate::Refused);
    const int lost = int(CGateway::Fate::Lost);
    const QStringList failed{"Change new password failed.\nThe server did not answer, please try again later(7)."};
    const QStringList madeAfterAll{"Your password has been changed."};
    // The dialog waits until the server says which password it takes, and
    // ends as with an answer in time, in the same words.
    QTest::newRow("made, its answer lost") << lost << false << true << madeAfterAll;
    // Refused at the gateway, so the server never made the change and the old password stays.
    QTest::newRow("not made, the server never had it") << refused << false << false << failed;
    // Closed while waiting: a box tells what became of the change.
    QTest::newRow("cancelled, made, its answer lost") << lost << true << true << madeAfterAll;
    QTest::newRow("cancelled, not made") << refused << true << false << failed;
    // Only held, not failed: the server makes the change and answers after the user has cancelled.
    QTest::newRow("cancelled, made and answered") << -1 << true << true << madeAfterAll;
}

// A gateway in front of the server stops waiting for it, or holds the
// change until the user closed the dialog: the user learns what the server
// did, and the password the client keeps for the next sign-in is the one
// the server takes.
void TestProfileEndToEnd::passwordChangeWithoutAnAnswer()
{
    QFETCH(int, fate);
    QFETCH(bool, cancel);
    QFETCH(bool, changed);
    QFETCH(QStringList, told);
    const char route[] = "/api/engine/v1/password";
    CGateway gateway(m_server->port());
    gateway.setStatus(504);
    CUserConfigUtils *config = CUserConfigUtils::getInstance();
    const bool remembered = config->getRememberMe();
    // Puts the remember-me setting back however the test ends.
    const auto forget = qScopeGuard([config, remembered] { config->setRememberMe(remembered); });
    // Remember-me is on for this test, and getConfigPassword is compared with the kept password at
    // the end.
    config->setRememberMe(true);
    // Signed in through the gateway, so the change's request passes through it.
    QVERIFY(signIn("UCM", "bob", "Bob2026!", gateway.port()));
    // Set before the dialog starts a change, with a short interval for asking the server again.
    kd_app::models::CPasswordChange::setAskAgainInterval(50);
    if (fate >= 0) {
        gateway.fail(route, CGateway::Fate(fate));
    }
    if (cancel) {
        gateway.hold(route);
    }
    CLoginManager &login = CLoginManager::getInstance();
    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    {
        // Scoped so the dialog is destroyed only after the change has ended and its box has been
        // answered.
        CMyPasswordDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QLineEdit *>("m_LEtOldPassword")->setText("Bob2026!");
        dialog.findChild<QLineEdit *>("m_LEtNewPassword")->setText("Fresh2026");
        dialog.findChild<QLineEdit *>("m_LEtConfirmPassword")->setText("Fresh2026");
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnOK"), Qt::LeftButton);
        if (cancel) {
            // Cancel only once the gateway holds the request, so the request has left the client
            // and has no answer yet.
            QTRY_COMPARE_WITH_TIMEOUT(gateway.heldCount(), 1, kdtest::kStateWaitMs);
            QTest::mouseClick(dialog.findChild<QPushButton *>("m_pBtnCancel"), Qt::LeftButton);
            // Cancelling rejects the dialog at once, while the change carries on.
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // Released after the cancel: whatever the server does is learned with the dialog
            // already rejected.
            gateway.release();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || answerer.answered() > 0, kdtest::kStateWaitMs);
            // Accepted only in the rows where the server made the change.
            QCOMPARE(dialog.result(), int(changed ? QDialog::Accepted : QDialog::Rejected));
        }
        // No password change is left in progress.
        QTRY_VERIFY_WITH_TIMEOUT(!kd_app::models::CPasswordChange::current(), kdtest::kStateWaitMs);
        // A box the outcome brought has been answered.
        QTRY_COMPARE(answerer.texts(), told);
        // Still open only when the change failed and the user did not cancel.
        QCOMPARE(dialog.isVisible(), !changed && !cancel);
    }
    // Both the session and the configuration must hold the password the server accepted.
    const QString kept = changed ? QStringLiteral("Fresh2026") : QStringLiteral("Bob2026!");
    QCOMPARE(login.getPassword(), kept);
    QCOMPARE(login.getConfigPassword(), kept);

    // The server takes the password kept for the next sign-in.
    login.logout();
    settle(m_control);
    // Straight to the server this time, not through the gateway.
    QVERIFY(login.login("127.0.0.1", false, m_server->port(), "bob", kept));
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT test class is declared
// in this .cpp file.
QTEST_MAIN(TestProfileEndToEnd)
#include "tst_profileendtoend.moc"

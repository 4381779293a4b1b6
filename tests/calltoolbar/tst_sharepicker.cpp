/*
 * Tests the share-content picker: which tiles it offers, the grid geometry at several scales, how
 * the whiteboard tile changes the options, and the exact engine calls a share makes. It runs
 * against the local conference server and the test engine control, whose recorded operations are
 * read back. openPicker parents every picker under m_owner. cleanup resets that owner, the server
 * faults, the client and the content sources, so nothing carries into the next test. connectCall
 * logs Alice in, dials 70001 and waits until the whiteboard token request has settled, optionally
 * making the server refuse it. contentOperations filters the recorded engine calls down to the
 * content-sharing ones, so tests can compare whole call sequences.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "../login/clientfixture.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "views/base/alertdlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/share/cpreview.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/share/cwidgetcontents.h"
#include "views/call/share/cwidgetcontentsub.h"

using namespace fixture;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd::engine::KDContentSourceInfo;
using kd_app::views::AlertDlg;
using kd_app::views::CLayoutPeopleSettingDlg;
using kd_app::views::CSelectShareContent;
using kd_app::views::CWidgetContents;
using kd_app::views::CWidgetContentSub;

namespace {

// One member and one ongoing meeting 70001. It is loaded once in initTestCase and shared by all
// tests.
const QByteArray kSeed =
    kdtest::CTestSeed()
        .field("organisation", R"({"company": 7, "companyShortName": "Testers", "appServerType": "UCM"})")
        .member(kdtest::kAlice)
        .meetings(R"({"id": 1, "numericId": 70001, "name": "Running", "startInMinutes": -5, "status": "ONGOING",
                      "applicantId": 1, "userIds": [1]})");

// The tests pass type 0 for screens and 1 for windows. In tilesForScreensAndWhiteBoard only the
// type 0 entries become screen tiles.
KDContentSourceInfo source(int type, const char *title)
{
    KDContentSourceInfo info;
    info.type = type;
    info.windowTitle = title;
    info.valid = true;
    return info;
}

// Tile names in grid order, which is what the tile checks compare against.
QStringList tileNames(const CWidgetContents *grid)
{
    QStringList names;
    for (const CWidgetContentSub *tile : grid->tiles()) {
        names << tile->name();
    }
    return names;
}

// Closes a window as soon as a message box shows over it, from the box's
// own event loop: what the toolbar does to the picker when the call ends
// while the picker asks something.
class CCloseOnAsk : public QObject
{
public:
    // The filter sits on the application rather than on the picker, so it also sees the Show event
    // of a message box created later. The destructor removes it.
    explicit CCloseOnAsk(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~CCloseOnAsk() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (qobject_cast<AlertDlg *>(watched) && event->type() == QEvent::Show && m_window) {
            // The close is queued with m_window as its context, so it runs from the box's own
            // event loop after the box is shown. The queued close is dropped if the window is
            // already gone.
            QTimer::singleShot(0, m_window, &QWidget::close);
        }
        // Never consumes the event, so the box still shows normally.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

class TestSharePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void tilesForScreensAndWhiteBoard_data();
    void tilesForScreensAndWhiteBoard();
    void gridGeometry_data();
    void gridGeometry();
    void whiteBoardTileTurnsOffOptions();
    void sourceWithoutPixelsShowsAppPicture();
    void nothingSelectedSharesNothing();
    void sharesScreen_data();
    void sharesScreen();
    void whiteBoardRefusals_data();
    void whiteBoardRefusals();
    void callEndsWhileRefusalAsks();
    void sharesWhiteBoard();

private:
    void connectCall(bool withWhiteBoardToken = true);
    // The picker's window under owner, or under a plain window without one.
    CSelectShareContent *openPicker(const std::vector<KDContentSourceInfo> &sources,
                                    std::unique_ptr<QWidget> owner = nullptr);
    QStringList contentOperations();

    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    // Owns the picker's parent, so resetting it deletes any picker a test left open.
    std::unique_ptr<QWidget> m_owner;
};

void TestSharePicker::initTestCase()
{
    QVERIFY(m_appData.isValid());
    QVERIFY(m_store.loadSeed(kSeed));
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestSharePicker::cleanup()
{
    m_owner.reset();
    // Clears faults so a refused /acsToken or a delayed route does not carry into the next test.
    m_server->clearFaults();
    resetClient(m_control);
    m_control->clearContentSources();
}

void TestSharePicker::connectCall(bool withWhiteBoardToken)
{
    if (!withWhiteBoardToken) {
        // Makes the server answer /acsToken with an error code, so the call connects without a
        // whiteboard token.
        CFault refuse;
        refuse.route = "/acsToken";
        refuse.kind = CFault::Kind::ErrorCode;
        refuse.value = 3070;
        m_server->addFault(refuse);
    }
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(login.login("127.0.0.1", false, m_server->port(), kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70001", QString(), true, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    // Waits for the token request to finish, then requires the token to be empty exactly when it
    // was refused.
    QTRY_VERIFY_WITH_TIMEOUT(!calls.isAcsRequestPending(), kdtest::kStateWaitMs);
    QCOMPARE(calls.getAcsJsonWebToken().isEmpty(), !withWhiteBoardToken);
}

CSelectShareContent *TestSharePicker::openPicker(const std::vector<KDContentSourceInfo> &sources,
                                                 std::unique_ptr<QWidget> owner)
{
    // Falls back to a plain QWidget. The picker is parented to m_owner, which therefore owns it.
    m_owner = owner ? std::move(owner) : std::make_unique<QWidget>();
    auto *picker = new CSelectShareContent(m_owner.get());
    picker->setContentSources(sources);
    // Both options start unchecked, so each test sets the ones it needs explicitly.
    picker->setShareAudioChecked(false);
    picker->setFluencyFirstChecked(false);
    picker->show();
    return picker;
}

QStringList TestSharePicker::contentOperations()
{
    static const QStringList names = {"enableContentAudio",    "enableContentHighFPS",  "stopContent",
                                      "setLocalContentWindow", "setLocalContentSource", "sendContent",
                                      "sendWhiteBoard"};
    QStringList result;
    for (const QString &call : operations(m_control)) {
        // Compares only the name before '(', so "sendContent()" matches "sendContent".
        if (names.contains(call.section('(', 0, 0))) {
            result << call;
        }
    }
    return result;
}

// The whiteboard is offered to an account only: without one no token for
// it comes, however long one waits.
void TestSharePicker::tilesForScreensAndWhiteBoard_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("signed in") << int(enums::LoggedIn) << QStringList({"Screen 1", "Screen 2", "WhiteBoard"});
    QTest::newRow("login skipped") << int(enums::AnonymousLoggedIn) << QStringList({"Screen 1", "Screen 2"});
    QTest::newRow("guest in a call") << int(enums::AnonymousLoggingIn) << QStringList({"Screen 1", "Screen 2"});
}

void TestSharePicker::tilesForScreensAndWhiteBoard()
{
    QFETCH(int, status);
    QFETCH(QStringList, names);
    CLoginManager::getInstance().setLoginStatus(enums::LoginStatus(status));
    CSelectShareContent *picker =
        openPicker({source(1, "Editor"), source(0, "DP-1"), source(1, "Mail"), source(0, "DP-2"), source(1, "Notes")});
    QCOMPARE(tileNames(picker->screenGrid()), names);
    QVERIFY(picker->windowGrid()->isHidden());
    QVERIFY(picker->screenGrid()->tiles().first()->isSelected());
    QCOMPARE(picker->screenGrid()->tiles().at(1)->sourceInfo().windowTitle, std::string("DP-2"));
    picker->close();
}

void TestSharePicker::gridGeometry_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QRect>("last");
    QTest::addColumn<int>("height");
    // At scale 1 a tile is 170×110. Tiles step 180 across and 120 down. The fourth tile sits at x
    // = 3 × 180 = 540 in row one, and the fifth wraps to y = 120. At 1.5 everything scales:
    // 255×165, with row two at y = 180 and a height of 360.
    QTest::newRow("one tile") << 1.0 << 1 << QRect(0, 0, 170, 110) << 120;
    QTest::newRow("four tiles take two rows") << 1.0 << 4 << QRect(540, 0, 170, 110) << 240;
    QTest::newRow("fifth tile starts row two") << 1.0 << 5 << QRect(0, 120, 170, 110) << 240;
    QTest::newRow("scale 1.5") << 1.5 << 5 << QRect(0, 180, 255, 165) << 360;
    QTest::newRow("scale 2") << 2.0 << 4 << QRect(1080, 0, 340, 220) << 480;
}

void TestSharePicker::gridGeometry()
{
    QFETCH(double, scale);
    QFETCH(int, tiles);
    QFETCH(QRect, last);
    QFETCH(int, height);
    CWidgetContents grid;
    std::vector<KDContentSourceInfo> screens;
    for (int i = 0; i < tiles; ++i) {
        screens.push_back(source(0, "screen"));
    }
    grid.setContentSources(screens, 0);
    // Laying out before and after setScale checks that a relayout follows a scale change, not only
    // the first layout.
    grid.layoutTiles(false);
    grid.setScale(scale);
    grid.layoutTiles(false);
    QCOMPARE(grid.tiles().last()->geometry(), last);
    QCOMPARE(grid.height(), height);
    // The preview's 110×70 is scaled and then truncated by int.
    QCOMPARE(grid.tiles().last()->preview()->size(), QSize(int(110 * scale), int(70 * scale)));
}

void TestSharePicker::whiteBoardTileTurnsOffOptions()
{
    CLoginManager::getInstance().setLoginStatus(enums::LoggedIn);
    CSelectShareContent *picker = openPicker({source(0, "DP-1")});
    picker->shareSoundBox()->setChecked(true);
    picker->fluencyBox()->setChecked(true);
    const QVector<CWidgetContentSub *> &tiles = picker->screenGrid()->tiles();

    // With one screen source, tile 1 is the whiteboard. Selecting it unchecks and disables both
    // boxes. Going back to the screen re-enables them but leaves them unchecked.
    QTest::mouseClick(tiles.at(1), Qt::LeftButton);
    QVERIFY(tiles.at(1)->isSelected());
    QVERIFY(!tiles.at(0)->isSelected());
    for (QCheckBox *box : {picker->shareSoundBox(), picker->fluencyBox()}) {
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
    }

    QTest::mouseClick(tiles.at(0), Qt::LeftButton);
    for (QCheckBox *box : {picker->shareSoundBox(), picker->fluencyBox()}) {
        QVERIFY(!box->isChecked());
        QVERIFY(box->isEnabled());
    }
    picker->close();
}

void TestSharePicker::sourceWithoutPixelsShowsAppPicture()
{
    CLoginManager::getInstance().setLoginStatus(enums::LoggedIn);
    // The first bitmap request fails, so tile 0 has no thumbnail and shows the app picture, while
    // tile 1 gets a real one. The last tile is the whiteboard with its own icon.
    m_control->failNext("getContentSourceBitmap", kd::sdk::KD_ERR_GENERIC);
    CSelectShareContent *picker = openPicker({source(0, "DP-1"), source(0, "DP-2")});
    const QVector<CWidgetContentSub *> &tiles = picker->screenGrid()->tiles();
    QVERIFY(!tiles.at(0)->preview()->hasThumbnail());
    QVERIFY(tiles.at(0)->preview()->styleSheet().contains("icon_app.png"));
    QVERIFY(tiles.at(1)->preview()->hasThumbnail());
    QVERIFY(tiles.last()->preview()->styleSheet().contains("icon_whiteboard.png"));
    picker->close();
}

void TestSharePicker::nothingSelectedSharesNothing()
{
    // An anonymous user with only a window source gets no screen tiles and no whiteboard. Calling
    // the share slot directly still sends nothing, and the picker stays open.
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    CSelectShareContent *picker = openPicker({source(1, "Editor")});
    QPointer<CSelectShareContent> alive(picker);
    QVERIFY(picker->screenGrid()->tiles().isEmpty());
    QVERIFY(!picker->shareButton()->isEnabled());
    m_control->clearOperations();
    picker->on_pBtShare_clicked();
    QVERIFY(contentOperations().isEmpty());
    QVERIFY(alive);
    picker->close();
}

void TestSharePicker::sharesScreen_data()
{
    QTest::addColumn<bool>("sendingWhiteBoard");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<QStringList>("calls");
    // %1 becomes the first source's title. enableContentAudio(1) follows from the sound box
    // checked below. While the whiteboard is being sent, stopContent() is inserted before
    // setLocalContentWindow.
    const QStringList send{"enableContentAudio(1)", "enableContentHighFPS(0)", "setLocalContentWindow(0,0)",
                           "setLocalContentSource(0,%1)", "sendContent()"};
    QStringList afterWhiteBoard = send;
    afterWhiteBoard.insert(2, "stopContent()");
    QTest::newRow("share button") << false << false << send;
    QTest::newRow("double-click") << false << true << send;
    QTest::newRow("whiteboard stopped first") << true << false << afterWhiteBoard;
}

void TestSharePicker::sharesScreen()
{
    QFETCH(bool, sendingWhiteBoard);
    QFETCH(bool, byDoubleClick);
    QFETCH(QStringList, calls);
    connectCall();
    CCallController &call = CCallController::getInstance();
    if (sendingWhiteBoard) {
        QVERIFY(CKDSdkManager::getInstance()->sendWhiteBoard());
        QTRY_COMPARE(call.getContentStreamStatus(), int(enums::ContentStreamStatus_SendingWhiteBoardStarted));
    }
    const std::vector<KDContentSourceInfo> sources = CKDSdkManager::getInstance()->getContentSourceList();
    const QString screen = QString::fromStdString(sources.front().windowTitle);
    // The layout dialog is the picker's owner. Starting its shared index at 1 makes the later
    // value of 0 prove that the picker reported the share.
    auto owned = std::make_unique<CLayoutPeopleSettingDlg>(nullptr);
    CLayoutPeopleSettingDlg *engine = owned.get();
    CSelectShareContent *picker = openPicker(sources, std::move(owned));
    QPointer<CSelectShareContent> alive(picker);
    // As left by an earlier share on another screen.
    engine->setSharedScreenIndex(1);
    picker->shareSoundBox()->setChecked(true);
    m_control->clearOperations();

    CWidgetContentSub *first = picker->screenGrid()->tiles().first();
    if (byDoubleClick) {
        QTest::mouseDClick(first, Qt::LeftButton);
    } else {
        QTest::mouseClick(picker->shareButton(), Qt::LeftButton);
    }

    QCOMPARE(contentOperations().join(' '), calls.join(' ').arg(screen));
    QTRY_COMPARE(call.getContentStreamStatus(), int(enums::ContentStreamStatus_SendingContentStarted));
    // The layout engine that owns the picker's window hears the screen shared.
    QCOMPARE(engine->sharedScreenIndex(), 0);
    // After a share the picker closes and is deleted.
    QTRY_VERIFY(!alive);
}

void TestSharePicker::whiteBoardRefusals_data()
{
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("account");
    QTest::addColumn<QString>("message");
    QTest::newRow("no whiteboard token") << false << true << "Service is not connected, please wait...";
    QTest::newRow("receiving the whiteboard") << true << true << "Receiving whiteboard.";
    // The board offered while there was an account, asked for without one.
    QTest::newRow("no account") << false << false << "Only a signed-in account can share the whiteboard.";
}

void TestSharePicker::whiteBoardRefusals()
{
    QFETCH(bool, token);
    QFETCH(bool, account);
    QFETCH(QString, message);
    connectCall(token);
    if (token) {
        // With a token, a remote whiteboard from Bob is made to arrive first, so the refusal comes
        // from receiving it.
        m_control->injectRemoteContent(true, true, "Bob");
        QTRY_COMPARE(CCallController::getInstance().getContentStreamStatus(),
                     int(enums::ContentStreamStatus_ReceivingWhiteBoardStarted));
    }
    CSelectShareContent *picker = openPicker({source(0, "DP-1")});
    QPointer<CSelectShareContent> alive(picker);
    // The last tile is the whiteboard, selected while still logged in. For the no-account row the
    // status is lowered only afterwards.
    QTest::mouseClick(picker->screenGrid()->tiles().last(), Qt::LeftButton);
    if (!account) {
        CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggingIn);
    }
    m_control->clearOperations();
    // Answers every box with Yes and records its text. Exactly one box with the expected message
    // must appear, no sendWhiteBoard may follow, and the picker must close.
    CAlertAnswerer answerer(QMessageBox::Yes);

    QTest::mouseClick(picker->shareButton(), Qt::LeftButton);

    QCOMPARE(answerer.texts(), QStringList{message});
    QVERIFY(operationsNamed(m_control, "sendWhiteBoard").isEmpty());
    QTRY_VERIFY(!alive);
}

void TestSharePicker::callEndsWhileRefusalAsks()
{
    connectCall(false);
    CSelectShareContent *picker = openPicker({source(0, "DP-1")});
    QPointer<CSelectShareContent> alive(picker);
    QTest::mouseClick(picker->screenGrid()->tiles().last(), Qt::LeftButton);
    m_control->clearOperations();
    // The refusal box fires the closer, which deletes the picker from inside the box's loop. That
    // is why the slot is called directly rather than through a mouse click on the picker.
    CCloseOnAsk closer(picker);

    // Nothing may touch the picker once the box's loop has deleted it.
    picker->on_pBtShare_clicked();

    QVERIFY(!alive);
    QVERIFY(operationsNamed(m_control, "sendWhiteBoard").isEmpty());
}

void TestSharePicker::sharesWhiteBoard()
{
    connectCall();
    CSelectShareContent *picker = openPicker({source(0, "DP-1")});
    QTest::mouseClick(picker->screenGrid()->tiles().last(), Qt::LeftButton);
    m_control->clearOperations();
    QTest::mouseClick(picker->shareButton(), Qt::LeftButton);
    // Whiteboard shares turn audio and high frame rate off and skip setLocalContentSource and
    // sendContent.
    QCOMPARE(contentOperations(), QStringList({"enableContentAudio(0)", "enableContentHighFPS(0)",
                                               "setLocalContentWindow(0,0)", "sendWhiteBoard()"}));
    QTRY_COMPARE(CCallController::getInstance().getContentStreamStatus(),
                 int(enums::ContentStreamStatus_SendingWhiteBoardStarted));
}

QTEST_MAIN(TestSharePicker)
#include "tst_sharepicker.moc"

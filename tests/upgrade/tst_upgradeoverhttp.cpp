/*
 * Checks the upgrade offer shown to a user signed in over plain HTTP when the seeded server
 * publishes a newer package. The fixture starts once with the seeded organisation and member, and
 * the upgrade is published. Each data row signs in, waits for the offer held by the download
 * thread singleton, and checks its text and buttons. The second row first dismisses the offer made
 * at sign-in, then asks again from the settings page. Cleanup dismisses any offer still open and
 * signs out, so every row starts from a fresh sign-in.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "alertanswerer.h"
#include "testmembers.h"
#include "homefixture.h"
#include "views/home/chomedlg.h"
#include "views/settings/csettingsform.h"
#include "views/upgrade/cdownloadthread.h"
#include "views/upgrade/cupdategetjson.h"
#include "views/upgrade/cupdatemessagewidget.h"

using kd_app::views::CDownloadThread;
using kd_app::views::CHomeDlg;
using kd_app::views::CUpdateMessageWidget;

namespace {

const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                             .member(kdtest::kAlice);

// A null result means no offer is on screen, so callers fetch it again on each check instead of
// keeping the pointer.
CUpdateMessageWidget *prompt()
{
    return CDownloadThread::getInstance()->updateMessageWidget();
}

} // namespace

// Signed in over plain HTTP to a server that publishes a newer version: its
// package comes over HTTPS only, so the offer says so and what to do, and
// has no Download that could only fail.
class TestUpgradeOverHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void offerSaysHowToGetIt_data();
    void offerSaysHowToGetIt();

private:
    CHomeFixture m_fixture;
};

void TestUpgradeOverHttp::initTestCase()
{
    // Set before the fixture starts, so the update check made during sign-in waits as long as the
    // test's own state waits do.
    kd_app::views::CUpdateGetJson::setReplyTimeout(kdtest::kStateWaitMs);
    QVERIFY(m_fixture.start(kSeed));
    m_fixture.store().publishUpgrade("9.9.9", "parvela_9.9.9_all.deb", QByteArray("a package"));
}

void TestUpgradeOverHttp::cleanup()
{
    // Runs after every row, whether or not the row closed the offer, so the next row waits for a
    // new offer and not the old one.
    CDownloadThread::getInstance()->slot_No();
    QTRY_VERIFY(!prompt());
    m_fixture.signOut();
}

void TestUpgradeOverHttp::offerSaysHowToGetIt_data()
{
    QTest::addColumn<bool>("fromCheckForUpdates"); // else at sign-in
    QTest::newRow("at sign-in") << false;
    QTest::newRow("from Check for Updates") << true;
}

void TestUpgradeOverHttp::offerSaysHowToGetIt()
{
    QFETCH(bool, fromCheckForUpdates);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY_WITH_TIMEOUT(prompt() && prompt()->isVisible(), kdtest::kStateWaitMs);
    if (fromCheckForUpdates) {
        CDownloadThread::getInstance()->slot_No();
        QTRY_VERIFY(!prompt());
        // The check from the settings page is made only once the earlier run has stopped.
        QTRY_VERIFY(!CDownloadThread::getInstance()->isRunning());
        // The settings page asks; the offer is the upgrade's own answer.
        CAlertAnswerer answerer(QMessageBox::Ok);
        CHomeDlg::getInstance()->settingsPage()->on_m_pBtnCheckUpdate_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(prompt() && prompt()->isVisible(), kdtest::kStateWaitMs);
        // No alert was answered, so the settings page showed no message box of its own: the offer
        // was its only answer.
        QCOMPARE(answerer.answered(), 0);
    }
    QCOMPARE(prompt()->findChild<QLabel *>("m_versionText")->text(),
             QString("The latest software is found (9.9.9)\n"
                     "This update comes over HTTPS only: sign in with HTTPS to download it."));
    QVERIFY(!prompt()->findChild<QPushButton *>("m_pBtnDown")->isVisible());
    QPushButton *cancel = prompt()->findChild<QPushButton *>("m_pBtnCancel");
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!prompt());
    // No request reached the download path, so nothing was fetched over HTTP.
    QVERIFY(m_fixture.server().requestsTo("download").empty());
}

QTEST_MAIN(TestUpgradeOverHttp)
#include "tst_upgradeoverhttp.moc"

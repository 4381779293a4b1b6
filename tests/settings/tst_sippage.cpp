/*
 * Tests the SIP settings page of CSettingsForm against a local CConfServer, whose store is seeded
 * with one SIP account, and a client engine started in a temporary directory. initTestCase seeds
 * the store and starts the server and the client once for the whole program. init builds a fresh
 * form on the SIP page for every test and data row, and cleanup destroys it. Each test fills the
 * page through fill() and presses Save, then checks three things: the alert texts collected by
 * CAlertAnswerer, the values held by CUserConfigUtils, and the registerSIPServer operations the
 * engine control recorded.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "../engine/clogcapture.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "settingsfixture.h"

using confserver::CConfServer;
using confserver::CConfStore;
using kd_app::helpers::CUserConfigUtils;
using kd_app::views::CSettingsForm;
using settingstest::child;
using settingstest::operations;

namespace {

// Gives kAlice the SIP credentials 6001 / Sip6001!. The "right password" row below uses the same
// ones, so only that row leads the server to mark 6001 as registered.
const QByteArray kSeed = kdtest::CTestSeed().member(
    kdtest::kAlice, R"("sipUserName": "6001", "sipAuthName": "6001", "sipPassword": "Sip6001!")");

} // namespace

// The SIP page of a guest: what may be typed, what Save stores, and that the
// saved account registers with the server it names.
class TestSipPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenNameValidator_data();
    void screenNameValidator();
    void registrationNeedsAServer();
    void saveStoresTrimmedTexts();
    void saveRegistersWithTheServer_data();
    void saveRegistersWithTheServer();

private:
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(m_form.get(), name); }
    void fill(const QString &server, const QString &user, const QString &password);

    QTemporaryDir m_dir;
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    kd::sdk::IEngineControl *m_control = nullptr;
    std::unique_ptr<CSettingsForm> m_form;
};

void TestSipPage::initTestCase()
{
    // The store must hold the seed before the server is built over it, so the seed is loaded
    // first.
    QVERIFY(m_store.loadSeed(kSeed));
    // The server is built over m_store, so m_store must outlive it, which the member order in the
    // class keeps.
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
    m_control = settingstest::startClient(m_dir);
    QVERIFY(m_control);
    QVERIFY(kd_app::models::CKDSdkManager::getInstance()->enableSecure(false));
}

void TestSipPage::init()
{
    m_form = std::make_unique<CSettingsForm>(nullptr);
    m_form->updateDpi(1.0);
    m_form->setSipPageVisible(true);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Confirms that setSipPageVisible(true) also selected the SIP entry in the side list, so the
    // named children searched for below belong to the page on screen.
    QCOMPARE(child<QListWidget>(m_form.get(), "lvSettingsEntrances")->currentRow(), int(CSettingsForm::SipPage));
    // Engine operations are cleared after the form is built, so operations() returns only the
    // calls made by the current test's own Save clicks.
    m_control->clearOperations();
}

void TestSipPage::cleanup()
{
    m_form.reset();
}

void TestSipPage::fill(const QString &server, const QString &user, const QString &password)
{
    // Clicks only when the box is unchecked, so registration always ends up on. A click, unlike
    // setChecked, runs the same handlers a user's click would.
    auto *registration = child<QCheckBox>(m_form.get(), "radio_SIPRegistration");
    if (!registration->isChecked()) {
        registration->click();
    }
    // The screen name is always Guest, which is why it appears as the second argument of the
    // recorded registerSIPServer calls.
    edit("lineedit_screenname")->setText(QStringLiteral("Guest"));
    edit("lineedit_SIPserver")->setText(server);
    edit("lineedit_SIPusername")->setText(user);
    edit("lineedit_SIPpassword")->setText(password);
}

void TestSipPage::screenNameValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("64 characters") << QString(64, 'a') << QString(64, 'a');
    // The field keeps at most 64 characters: of 65 typed, the last is refused.
    QTest::newRow("65 characters") << QString(65, 'a') << QString(64, 'a');
    // Characters the validator rejects are dropped one by one as they are typed: "Ann+Bob" keeps
    // "AnnBob".
    QTest::newRow("plus") << "Ann+Bob"
                          << "AnnBob";
    QTest::newRow("quote and angles") << "A\"<b>"
                                      << "Ab";
}

void TestSipPage::screenNameValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QLineEdit *name = edit("lineedit_screenname");
    // Typing key by key, rather than setText, sends each character through the field's validator
    // as a user's typing would.
    name->clear();
    name->setFocus();
    QTest::keyClicks(name, typed);
    QCOMPARE(name->text(), kept);
}

void TestSipPage::registrationNeedsAServer()
{
    // A known old address is stored first, so the test can show that a refused Save leaves it
    // untouched.
    CUserConfigUtils::getInstance()->setProxyServerAddress(QStringLiteral("before.example"));
    m_form->loadSipSettings();
    // A server made only of spaces counts as no server and triggers the "Input Server Address"
    // alert.
    fill(QStringLiteral("   "), QStringLiteral("6001"), QStringLiteral("Sip6001!"));
    CAlertAnswerer answerer(QMessageBox::Ok);
    child<QPushButton>(m_form.get(), "pbt_SIPSave")->click();
    QCOMPARE(answerer.texts(), QStringList{"Input Server Address"});
    QCOMPARE(CUserConfigUtils::getInstance()->getProxyServerAddress(), QString("before.example"));
    // The refused Save leaves the typed fields as they were.
    QCOMPARE(edit("lineedit_SIPusername")->text(), QString("6001"));
    QVERIFY(operations(m_control, "registerSIPServer").isEmpty());
}

void TestSipPage::saveStoresTrimmedTexts()
{
    // Every field has spaces before or after its text. The checks below expect all three to be
    // stored trimmed.
    fill(QStringLiteral("  sip.invalid:5060 "), QStringLiteral(" 6001"), QStringLiteral("Sip6001! "));
    // Typed, but not shown to whoever looks at the screen.
    QVERIFY(!edit("lineedit_SIPpassword")->displayText().contains(QStringLiteral("Sip6001")));
    QVERIFY(m_form->isSipSettingsChanged());
    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    child<QPushButton>(m_form.get(), "pbt_SIPSave")->click();
    QCOMPARE(answerer.texts().value(0), QString("Saved Successfully!"));
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    QCOMPARE(config.getProxyServerAddress(), QString("sip.invalid:5060"));
    QCOMPARE(config.getAuthenticationUserName(), QString("6001"));
    QCOMPARE(config.getAuthenticationPassword(), QString("Sip6001!"));
    QVERIFY(config.isEnableRegistration());
    // The fields keep what was typed, and that counts as saved.
    QCOMPARE(edit("lineedit_SIPserver")->text(), QString("  sip.invalid:5060 "));
    QVERIFY(!m_form->isSipSettingsChanged());
    const QStringList calls = operations(m_control, "registerSIPServer");
    // The one recorded call carries the trimmed server, the screen name, the user and TCP, and no
    // password text.
    QCOMPARE(calls, QStringList{"registerSIPServer(sip.invalid:5060,Guest,6001,TCP)"});

    // Registration off: the account works without a server.
    child<QCheckBox>(m_form.get(), "radio_SIPRegistration")->click();
    // Clearing first makes the next check read only the call made by this second Save.
    m_control->clearOperations();
    child<QPushButton>(m_form.get(), "pbt_SIPSave")->click();
    QVERIFY(!config.isEnableRegistration());
    // With registration off, Save still calls registerSIPServer, but with an empty server
    // argument.
    QVERIFY(operations(m_control, "registerSIPServer").value(0).startsWith("registerSIPServer(,Guest,"));
}

void TestSipPage::saveRegistersWithTheServer_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    // Status 1 is the registration row's value after an accepted password; 5 is what the row holds
    // after a rejected one.
    QTest::newRow("right password") << "Sip6001!" << 1;
    QTest::newRow("wrong password") << "Wrong-Sip-9" << 5;
}

// Save applies the account at once; the engine's registration row tells the
// outcome. The password is stored but no log line, the engine's included,
// ever holds it.
void TestSipPage::saveRegistersWithTheServer()
{
    QFETCH(QString, password);
    QFETCH(int, status);
    CLogCapture log;
    // The server address is taken from the running local server's port, so the account targets it.
    fill(QStringLiteral("127.0.0.1:%1").arg(m_server->port()), QStringLiteral("6001"), password);
    CAlertAnswerer answerer(QMessageBox::Ok);
    child<QPushButton>(m_form.get(), "pbt_SIPSave")->click();
    // The server marks 6001 as registered only for the row whose password matches the seed.
    QTRY_COMPARE_WITH_TIMEOUT(m_store.isSipRegistered("6001"), status == 1, kdtest::kStateWaitMs);
    // items[2] is the engine's registration row; it is polled until it shows the expected status.
    QTRY_COMPARE_WITH_TIMEOUT(kd_app::models::CKDSdkManager::getInstance()->getDiag().items[2].status, status,
                              kdtest::kStateWaitMs);
    QCOMPARE(CUserConfigUtils::getInstance()->getAuthenticationPassword(), password);
    QVERIFY(log.contains("registerSIPServer"));
    // filter() lists every captured log line containing the password text; on failure those lines
    // are printed.
    const QStringList leaks = log.all().filter(password);
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
}

QTEST_MAIN(TestSipPage)
#include "tst_sippage.moc"

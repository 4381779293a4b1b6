// The page addresses that "app-config.ini" in the program's own folder gives
// (this test runs from a folder of its own and writes that file before
// anything reads it), and the failure cover of four pages at once in one
// load timeout: no address, a page that never reports ready, a dropped
// connection and an HTTPS server whose authority the program does not trust.
// Nobody signs in: without an account no page of the server has an address,
// so every address here is the file's.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineProfile>

#include "statewait.h"
#include "app/cplatform.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "helpers/cappconfigutils.h"
#include "helpers/cuserconfigutils.h"
#include "models/ctrustedcertificates.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "views/web/cwebbrowserloadingform.h"
#include "views/webengine/cwebloadwatch.h"
#include "webtest.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::helpers::CAppConfigUtils;
using kd_app::views::CWebBrowserWrapperForm;
using kd_app::views::CWebPageEngineCustomization;

namespace {

const QString kFailureText = QStringLiteral("Failed to load, please check your network.");

// The control page without a meeting asks the REST API nothing, so it shows
// without a token.
const char kPage[] = "/portal/confControl";

QString appConfigPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/app-config.ini");
}

// Saves a picture of the form when KD_SCREENSHOT_DIR names a folder.
void keepPicture(QWidget *form, const QString &name)
{
    const QString folder = qEnvironmentVariable("KD_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        form->grab().save(folder + "/" + name + ".png");
    }
}

bool failedCoverShown(CWebBrowserWrapperForm *form)
{
    return form->loadFailedForm()->isVisible() && !form->loadingForm()->isVisible() && !form->webView()->isVisible();
}

} // namespace

class TestWebPageOverrides : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void addressesFromTheFile_data();
    void addressesFromTheFile();
    void fourFormsFailInOneTimeout();
    void olderDesktopLoadsLate();
    void slowAnswerIsAskedForOnce();
    void loadDroppedByTheCacheSwitchStartsOver_data();
    void loadDroppedByTheCacheSwitchStartsOver();

private:
    QTemporaryDir m_userData;
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_plain;
    std::unique_ptr<CConfServer> m_tls;
};

void TestWebPageOverrides::initTestCase()
{
    // Only the test's own authority could vouch for the HTTPS server, and this
    // folder holds no "rootca.pem" naming it.
    QVERIFY(!QFile::exists(kd_app::models::CTrustedCertificates::rootCaPath()));
    // The user's settings in a folder of this run.
    QVERIFY(m_userData.isValid());
    qputenv("appdata", QFile::encodeName(m_userData.filePath("appdata")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_userData.filePath("config")));
    kd_app::helpers::CUserConfigUtils::initInstance(
        QFile::encodeName(QCoreApplication::applicationFilePath()).constData());
    QVERIFY(m_store.loadSeed(portalSeed()));
    m_plain = std::make_unique<CConfServer>(m_store);
    m_tls = std::make_unique<CConfServer>(m_store, true);
    QVERIFY(m_plain->start());
    QVERIFY(m_tls->start());
    QFile config(appConfigPath());
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QStringLiteral("[Config]\r\nConfInfoAddress=%1%3\r\nContactsAddress=%2%3\r\n")
                     .arg(m_plain->baseUrl(), m_tls->baseUrl(), QLatin1String(kPage))
                     .toUtf8());
    config.close();
    QCOMPARE(CAppConfigUtils::instance().getConfInfoAddress(), m_plain->baseUrl() + kPage);
}

void TestWebPageOverrides::cleanupTestCase()
{
    QFile::remove(appConfigPath());
}

void TestWebPageOverrides::cleanup()
{
    m_plain->clearFaults();
    kd_app::CPlatform::setWindows61OrOlderForTests(false);
}

void TestWebPageOverrides::addressesFromTheFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    QTest::newRow("meetings: ConfInfoAddress") << 0 << "plain";
    QTest::newRow("control: no key, no account") << 1 << "";
    QTest::newRow("contacts: ContactsAddress") << 2 << "tls";
}

void TestWebPageOverrides::addressesFromTheFile()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    const QString expected = address == "plain" ? m_plain->baseUrl() + kPage
                             : address == "tls" ? m_tls->baseUrl() + kPage
                                                : QString();
    CWebBrowserWrapperForm form(type, nullptr);
    // Used as it is: no token or meeting number is added.
    QCOMPARE(form.getUrl(), expected);
}

void TestWebPageOverrides::fourFormsFailInOneTimeout()
{
    // The first request of the page gets an empty page, every later one a
    // dropped connection (a browser that retries a dropped request would
    // otherwise get the page the second time).
    m_plain->addFault(CFault{kPage, CFault::Kind::Blank, 0, 1});
    m_plain->addFault(CFault{kPage, CFault::Kind::Drop, 0, -1});
    CWebBrowserWrapperForm blank(0, nullptr);
    CWebBrowserWrapperForm dropped(0, nullptr);
    CWebBrowserWrapperForm noAddress(1, nullptr);
    CWebBrowserWrapperForm untrusted(2, nullptr);
    const QList<CWebBrowserWrapperForm *> forms{&blank, &dropped, &noAddress, &untrusted};
    for (CWebBrowserWrapperForm *form : forms) {
        form->updateDpi(1.0);
        form->resize(640, 480);
    }
    // The covers at both scales.
    untrusted.updateDpi(2.0);
    untrusted.resize(1280, 960);
    // One after the other, so the empty page goes to the first.
    QElapsedTimer clock;
    clock.start();
    blank.show();
    QVERIFY(waitUntil([this] { return m_plain->requestsTo(kPage).size() == 1; }, kdtest::kStateWaitMs));
    for (CWebBrowserWrapperForm *form : {&dropped, &noAddress, &untrusted}) {
        form->show();
    }
    for (CWebBrowserWrapperForm *form : forms) {
        QVERIFY(form->loadingForm()->isVisible());
    }
    keepPicture(&blank, "loading-cover-scale1");
    keepPicture(&untrusted, "loading-cover-scale2");
    // Opaque and white to the edge: the form's frame does not show around it.
    QCOMPARE(blank.grab().toImage().pixelColor(1, 1), QColor(Qt::white));
    // No address: nothing to load, and no browser page is made for it.
    QVERIFY(!noAddress.currentPage());
    // The empty page loads as far as the browser can tell, yet stays covered.
    QVERIFY(waitUntil([&blank] { return blank.currentPage()->url().path() == kPage; }, kdtest::kStateWaitMs));

    if (waitShortlyBeforeLoadTimeout(clock)) {
        for (CWebBrowserWrapperForm *form : forms) {
            QVERIFY(form->loadingForm()->isVisible());
        }
    }
    for (CWebBrowserWrapperForm *form : forms) {
        QTRY_VERIFY_WITH_TIMEOUT(failedCoverShown(form), kdtest::kStateWaitMs);
        QCOMPARE(form->loadFailedForm()->findChild<QLabel *>("label")->text(), kFailureText);
    }
    keepPicture(&blank, "failed-cover-scale1");
    keepPicture(&untrusted, "failed-cover-scale2");
    QCOMPARE(untrusted.grab().toImage().pixelColor(1, 1), QColor(Qt::white));
    QVERIFY(!blank.isPageCreated() && !dropped.isPageCreated() && !untrusted.isPageCreated());
    QCOMPARE(int(m_tls->requestsTo(kPage).size()), 0);

    // With the server mended, "Reload" shows the pages.
    m_plain->clearFaults();
    for (CWebBrowserWrapperForm *form : {&blank, &dropped}) {
        form->loadFailedForm()->findChild<QPushButton *>("pBtReload")->click();
        QVERIFY(form->loadingForm()->isVisible());
        QVERIFY(waitPageShown(form));
        QVERIFY(!form->loadFailedForm()->isVisible());
    }
}

// On the old desktop release the first load waits a moment after the show
// (the browser, already running here, starts a load at once otherwise).
void TestWebPageOverrides::olderDesktopLoadsLate()
{
    kd_app::CPlatform::setWindows61OrOlderForTests(true);
    CWebBrowserWrapperForm form(0, nullptr);
    form.updateDpi(1.0);
    form.show();
    QVERIFY(form.currentPage());
    QSignalSpy starts(form.currentPage(), &QWebEnginePage::loadStarted);
    waitUntil([] { return false; }, CWebBrowserWrapperForm::kDelayedLoadMs - 150);
    QCOMPARE(starts.size(), 0);
    QVERIFY(form.loadingForm()->isVisible());
    QVERIFY(waitPageShown(&form));
    QCOMPARE(starts.size(), 1);
}

// A server slow to answer, long after the profile's switch, is waited for:
// its page is not asked for again.
void TestWebPageOverrides::slowAnswerIsAskedForOnce()
{
    // The earlier rows took one load time-out at least.
    QVERIFY(CWebPageEngineCustomization::msSinceCacheSwitch() > 2 * kd_app::views::CWebLoadWatch::kSettleMs);
    const int before = int(m_plain->requestsTo(kPage).size());
    m_plain->addFault(CFault{kPage, CFault::Kind::Delay, 2 * kd_app::views::CWebLoadWatch::kSettleMs, 1});
    CWebBrowserWrapperForm form(0, nullptr);
    form.updateDpi(1.0);
    form.resize(640, 480);
    form.show();
    QVERIFY(waitPageShown(&form));
    QCOMPARE(int(m_plain->requestsTo(kPage).size()), before + 1);
}

// The first page of a process switches the shared profile to no cache; the
// browser then replaces the profile's network state and drops every request
// under way at that moment: the page's own, or one for a script the page
// names, after the page itself has come. Such a request never ends, or ends
// in an error (the page then runs without the script). The form loads its
// page again by itself: nobody has to press "Reload".
void TestWebPageOverrides::loadDroppedByTheCacheSwitchStartsOver_data()
{
    QTest::addColumn<QString>("route");
    // Under way when the switch comes, or cut off at once after it.
    QTest::addColumn<bool>("underWay");
    // How many loads in a row lose it: a load begun before the browser has
    // replaced its network state is dropped as well.
    QTest::addColumn<int>("losses");
    const QString script = QStringLiteral("/portal/portal.js");
    const QString channel = QStringLiteral("/portal/qwebchannel.js");
    QTest::newRow("the page, under way") << QString(kPage) << true << 1;
    QTest::newRow("its script, under way") << script << true << 1;
    QTest::newRow("the channel's script, under way") << channel << true << 1;
    QTest::newRow("its script, cut off") << script << false << 1;
    QTest::newRow("the channel's script, cut off") << channel << false << 1;
    QTest::newRow("its script, cut off in the load again") << script << false << 2;
}

void TestWebPageOverrides::loadDroppedByTheCacheSwitchStartsOver()
{
    QFETCH(QString, route);
    QFETCH(bool, underWay);
    QFETCH(int, losses);
    const std::string path = route.toStdString();
    const int before = int(m_plain->requestsTo(path).size());
    const int pages = int(m_plain->requestsTo(kPage).size());
    const auto switchProfile = [] {
        QWebEngineProfile::defaultProfile()->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        return CWebPageEngineCustomization::uncachedProfile()->httpCacheType() == QWebEngineProfile::NoCache;
    };
    // Held back, the request is under way when the switch comes; the one
    // asked for after its losses is answered at once.
    m_plain->addFault(CFault{path, underWay ? CFault::Kind::Delay : CFault::Kind::Drop, 25000, losses});
    if (!underWay) {
        QVERIFY(switchProfile());
    }
    CWebBrowserWrapperForm form(0, nullptr);
    int loads = 0;
    connect(form.webView(), &QWebEngineView::loadStarted, this, [&loads] { ++loads; });
    form.updateDpi(1.0);
    form.resize(640, 480);
    form.show();
    QVERIFY(waitUntil([&] { return int(m_plain->requestsTo(path).size()) == before + 1; }, kdtest::kStateWaitMs));
    if (underWay) {
        QVERIFY(switchProfile());
    }
    if (!waitPageShown(&form)) {
        // A machine loaded far beyond a user's may itself lose a load made
        // again (it stays at its start) on top of this row's losses, which
        // is more than the form loads again for: it must then have loaded
        // again as often as it does, with none of its loads given what the
        // row cut, and said the page could not be loaded.
        const int reached = int(m_plain->requestsTo(path).size()) - before;
        QVERIFY2(loads == 1 + kd_app::views::CWebLoadWatch::kMostLosses && reached <= losses &&
                     form.loadFailedForm()->isVisible(),
                 qPrintable(QStringLiteral("%1 loads, %2 of them reached %3").arg(loads).arg(reached).arg(route)));
        return;
    }
    QVERIFY(!form.loadFailedForm()->isVisible());
    // The form asked for the page again (a browser may retry a script by
    // itself, never the page that names it). A load made again that has
    // not come within the watch's time (a machine loaded far beyond a
    // user's) is asked for once more on purpose, up to the watch's limit.
    const int asked = int(m_plain->requestsTo(kPage).size()) - pages;
    QVERIFY2(asked >= 1 + losses && asked <= 1 + kd_app::views::CWebLoadWatch::kMostLosses,
             qPrintable(QStringLiteral("the page was asked for %1 times").arg(asked)));
}

KD_WEB_TEST_MAIN(TestWebPageOverrides)
#include "tst_webpageoverrides.moc"

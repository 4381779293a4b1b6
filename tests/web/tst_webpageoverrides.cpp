// The page addresses that "app-config.ini" in the program's own folder gives
// (this test runs from a folder of its own and writes that file before
// anything reads it), the first page of a process coming whole in one load,
// and the failure cover of four pages at once in one load timeout: no
// address, a page that never reports ready, a dropped connection and an
// HTTPS server whose authority the program does not trust. Nobody signs
// in: without an account no page of the server has an address, so every
// address here is the file's.

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "statewait.h"
#include "app/cplatform.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "helpers/cappconfigutils.h"
#include "helpers/cuserconfigutils.h"
#include "models/ctrustedcertificates.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "views/web/cwebbrowserloadingform.h"
#include "webtest.h"

using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::helpers::CAppConfigUtils;
using kd_app::views::CWebBrowserWrapperForm;
using kd_app::views::CWebPageEngineCustomization;

namespace {

// Set in a child of firstPageComesWhole: it shows the meetings form, the
// first page of its process, and exits with 0 once the page is shown.
const char kFirstPageChild[] = "KD_WEB_FIRST_PAGE_CHILD";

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
    void firstPageComesWhole_data();
    void firstPageComesWhole();
    void fourFormsFailInOneTimeout();
    void olderDesktopLoadsLate();
    void slowAnswerIsAskedForOnce();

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

// The first page of a process, with the page or a script it names still on
// its way when the browser has set itself up for the pages: nothing of it is
// lost, and nothing is asked for twice. Each row in a process of its own,
// whose first page it is.
void TestWebPageOverrides::firstPageComesWhole_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("the page") << QString(kPage);
    QTest::newRow("its script") << QStringLiteral("/portal/portal.js");
    QTest::newRow("the channel's script") << QStringLiteral("/portal/qwebchannel.js");
}

void TestWebPageOverrides::firstPageComesWhole()
{
    QFETCH(QString, held);
    const std::string route = held.toStdString();
    const int pages = int(m_plain->requestsTo(kPage).size());
    const int helds = int(m_plain->requestsTo(route).size());
    // Long enough for the browser to be well under way with the page.
    m_plain->addFault(CFault{route, CFault::Kind::Delay, 3000, 1});
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFirstPageChild, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(2 * kdtest::kStateWaitMs));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QCOMPARE(int(m_plain->requestsTo(route).size()), helds + 1);
    QCOMPARE(int(m_plain->requestsTo(kPage).size()), pages + 1);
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
    const size_t asked = m_plain->requestsTo(kPage).size();
    QElapsedTimer clock;
    clock.start();
    blank.show();
    QVERIFY(waitUntil([&] { return m_plain->requestsTo(kPage).size() == asked + 1; }, kdtest::kStateWaitMs));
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

// A server slow to answer is waited for, within the load time-out: its page
// is not asked for again.
void TestWebPageOverrides::slowAnswerIsAskedForOnce()
{
    const int before = int(m_plain->requestsTo(kPage).size());
    m_plain->addFault(CFault{kPage, CFault::Kind::Delay, CWebBrowserWrapperForm::kLoadTimeoutMs / 2, 1});
    CWebBrowserWrapperForm form(0, nullptr);
    form.updateDpi(1.0);
    form.resize(640, 480);
    form.show();
    QVERIFY(waitPageShown(&form));
    QCOMPARE(int(m_plain->requestsTo(kPage).size()), before + 1);
}

// The child of firstPageComesWhole: the program's folder and user settings
// are the parent's.
static int showFirstPage()
{
    kd_app::helpers::CUserConfigUtils::initInstance(
        QFile::encodeName(QCoreApplication::applicationFilePath()).constData());
    CWebBrowserWrapperForm form(0, nullptr);
    form.updateDpi(1.0);
    form.resize(640, 480);
    form.show();
    if (!waitPageShown(&form)) {
        std::fprintf(stderr, "the page was not shown, failure cover: %d\n", int(form.loadFailedForm()->isVisible()));
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    const COwnBrowserData browserData;
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kFirstPageChild)) {
        const int shown = showFirstPage();
        CWebPageEngineCustomization::releaseAll();
        return shown;
    }
    TestWebPageOverrides test;
    const int failed = QTest::qExec(&test, argc, argv);
    CWebPageEngineCustomization::releaseAll();
    return failed;
}

#include "tst_webpageoverrides.moc"

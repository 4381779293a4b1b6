/*
 * Shows one server web page in a QWebEngineView stacked with a loading cover and a load-failed
 * cover, all resized together to the form's area. loadStart makes a fresh page and web channel
 * carrying the CWebJsContext bridge when needed, shows the loading cover and starts a timeout. The
 * page's own pageCreated call through the bridge ends the wait and reveals the view; the timeout
 * instead shows the failure cover, whose Reload starts over. The address is composed anew from the
 * login data on each load; a first show or a changed login token starts a load, and updatePage
 * marks a used page so the next show loads afresh.
 */
#include "cwebbrowserwrapperform.h"

#include <QMetaEnum>
#include <QResizeEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/cplatform.h"
#include "helpers/cappconfigutils.h"
#include "helpers/clogformat.h"
#include "helpers/cscripttext.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "models/cwebpageaddress.h"
#include "ui_cwebbrowserwrapperform.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "views/web/cwebbrowserloadingform.h"
#include "views/web/cwebjscontext.h"
#include "views/webengine/cwebpageenginecustomization.h"

namespace kd_app {
namespace views {

using helpers::CLogFormat;
using models::CCallController;
using models::CLoginManager;

namespace {

// Name under which page scripts reach the bridge object; passed to createInView.
const char kBridgeName[] = "qtWebObj";

struct CPageTypeInfo
{
    const char *pageName;
    // Member of CAppConfigUtils that returns a configured address for this page type; its result
    // is kept in m_qstrTypeUrl.
    QString (helpers::CAppConfigUtils::*overrideAddress)() const;
    // Null when the page type has nothing to refresh; showEvent then runs no script.
    const char *refreshScript; // run when an already loaded form is shown again
};

// Type 0 is the conference list, 1 conference control and 2 contacts; any other type gets an empty
// name, no address override and no refresh script.
CPageTypeInfo pageTypeInfo(int type)
{
    switch (type) {
    case 0:
        return {"conferences", &helpers::CAppConfigUtils::getConfInfoAddress, "refreshConferences()"};
    case 1:
        return {"confControl", &helpers::CAppConfigUtils::getConfManagementAddress, nullptr};
    case 2:
        return {"contact", &helpers::CAppConfigUtils::getContactsAddress, "refreshContacts()"};
    default:
        return {"", nullptr, nullptr};
    }
}

// The meeting number of the call in progress; never its password or server.
QString currentMeetingNumber()
{
    const CCallController &calls = CCallController::getInstance();
    const enums::CallStatus status = calls.getCallStatus();
    // Outside the enum range Dialing through Connected no call counts as in progress, so the
    // address gets an empty meeting number.
    if (status < enums::Dialing || status > enums::Connected) {
        return QString();
    }
    return models::CUCMApiManager::meetingNumberOf(calls.getConfNumber());
}

} // namespace

CWebBrowserWrapperForm::CWebBrowserWrapperForm(int webBrowserUrlType, QWidget *parent)
    : CWebPageForm(parent), m_pUi(std::make_unique<Ui::CWebBrowserWrapperForm>()),
      m_webBrowserUrlType(webBrowserUrlType)
{
    m_pUi->setupUi(this);
    const CPageTypeInfo info = pageTypeInfo(webBrowserUrlType);
    m_qstrPageName = QLatin1String(info.pageName);
    if (info.overrideAddress) {
        // Calls the member through the config singleton; e.g. type 2 reads getContactsAddress.
        m_qstrTypeUrl = (helpers::CAppConfigUtils::instance().*info.overrideAddress)();
    }
    KD_LOG << "m_webBrowserUrlType:" << webBrowserUrlType << ", page:" << m_qstrPageName
           << ", m_qstrTypeUrl:" << CLogFormat::maskedUrl(QUrl(m_qstrTypeUrl));

    // The view, the covers and the bridge are children of the form, stacked
    // over its whole area; the page itself is made when a load needs one, so
    // a form that never loads never starts the browser.
    m_pWebView = new QWebEngineView(this);
    m_pWebView->setContextMenuPolicy(Qt::NoContextMenu);
    m_pJsContext = new CWebJsContext(this);
    m_pLoadingForm = new CWebBrowserLoadingForm(this);
    m_pLoadFailedForm = new CWebBrowserLoadFailedForm(this);
    m_pWebView->hide();
    m_pLoadingForm->hide();
    m_pLoadFailedForm->hide();

    m_pTimerTimeout = new QTimer(this);
    m_pTimerTimeout->setSingleShot(true);
    m_pTimerTimeout->setInterval(kLoadTimeoutMs);
    connect(m_pTimerTimeout, &QTimer::timeout, this, &CWebBrowserWrapperForm::slotOnTimerTimeout);
    connect(m_pLoadFailedForm, &CWebBrowserLoadFailedForm::signal_reload, this, &CWebBrowserWrapperForm::slotReload);
    CLoginManager *login = &CLoginManager::getInstance();
    connect(login, &CLoginManager::sigLoginTokenChanged, this, &CWebBrowserWrapperForm::slotOnLoginTokenChanged);
    connect(login, &CLoginManager::sigDisplayNameChanged, this, &CWebBrowserWrapperForm::slotOnDisplayNameChanged);
    connect(m_pJsContext, &CWebJsContext::sigJoinConf, this, &CWebBrowserWrapperForm::sigJoinConf);
    connect(m_pJsContext, &CWebJsContext::sigPageCreated, this, &CWebBrowserWrapperForm::slotOnPageCreated);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CWebBrowserWrapperForm::slotOnLanguageChanged);
}

CWebBrowserWrapperForm::~CWebBrowserWrapperForm()
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    // Timers stop and the bridge's signals to this form are cut before the page is released, so
    // none of its slots run during destruction.
    m_pTimerTimeout->stop();
    if (m_pTimerLoadUrl) {
        m_pTimerLoadUrl->stop();
    }
    disconnect(m_pJsContext, nullptr, this, nullptr);
    releaseCurrentPage();
    KD_LOG << "done";
}

CWebPageEngineCustomization *CWebBrowserWrapperForm::currentPage() const
{
    return m_pPage;
}

// ---- loading ----------------------------------------------------------------

QString CWebBrowserWrapperForm::getUrl() const
{
    const CLoginManager &login = CLoginManager::getInstance();
    const kd::engine::KDUserInfo &user = login.getLoginUserInfo();
    models::CWebPageAddress address;
    address.overrideAddress = m_qstrTypeUrl;
    address.serverType = QString::fromStdString(user.appServerType);
    address.urlSuffix = QString::fromStdString(user.urlSuffixForPC);
    address.https = helpers::CUserConfigUtils::getInstance()->isUseHttps();
    address.host = login.getSdkServerAddress();
    address.port = login.getPort();
    address.pageName = m_qstrPageName;
    address.token = QString::fromStdString(user.token);
    address.meetingNumber = currentMeetingNumber();
    // The address is composed from these fields on every call; an empty result counts as no
    // address in loadStart.
    const QString url = address.compose();
    KD_LOG << "GetUrl:" << CLogFormat::maskedUrl(QUrl(url))
           << ", m_qstrTypeUrl:" << CLogFormat::maskedUrl(QUrl(m_qstrTypeUrl));
    return url;
}

void CWebBrowserWrapperForm::loadStart()
{
    // The address is composed here only to decide; loadUrl composes it again for the actual load.
    const bool hasAddress = !getUrl().isEmpty();
    // A used page is never reused: with an address it is replaced by a new one, without one it is
    // only released.
    if (m_bPageUsed && hasAddress) {
        KD_LOG << "Page used and create new page";
        createNewPage();
    } else if (m_bPageUsed) {
        releaseCurrentPage();
    }
    // The first load has no channel yet, so a page is made here; without an address none is made
    // and loadUrl only logs.
    if (!m_pWebChannel && hasAddress) {
        KD_LOG << "m_pWebChannel is null";
        createNewPage();
    }
    m_bPageUsed = true;
    // The token this load uses; slotOnLoginTokenChanged compares against it to skip reloading for
    // the same token.
    m_qstrLoadToken = QString::fromStdString(CLoginManager::getInstance().getLoginUserInfo().token);
    m_pWebView->hide();
    m_pLoadingForm->show();
    m_pLoadFailedForm->hide();
    m_bPageCreated = false;
    // On old Windows only the first load waits kDelayedLoadMs; once the timer exists, later loads
    // go straight to loadUrl.
    if (CPlatform::isWindows61OrOlder() && !m_pTimerLoadUrl) {
        KD_LOG << "Load the url delayed, m_webBrowserUrlType:" << m_webBrowserUrlType;
        m_pTimerLoadUrl = std::make_unique<QTimer>();
        m_pTimerLoadUrl->setSingleShot(true);
        m_pTimerLoadUrl->setInterval(kDelayedLoadMs);
        connect(m_pTimerLoadUrl.get(), &QTimer::timeout, this, &CWebBrowserWrapperForm::slotOnTimerLoadUrl);
        m_pTimerLoadUrl->start();
    } else {
        KD_LOG << "Load the url directly";
        loadUrl();
    }
    m_pTimerTimeout->stop();
    m_pTimerTimeout->setInterval(kLoadTimeoutMs);
    // The timeout restarts on every load, so the failure cover shows only if this load's
    // pageCreated never arrives in time.
    m_pTimerTimeout->start();
}

void CWebBrowserWrapperForm::loadUrl()
{
    // Without an address there is nothing to ask for: the timeout shows the
    // failure cover, and no browser starts for it. The profile keeps no HTTP
    // cache (see CWebPageEngineCustomization), so every load asks the server.
    if (!m_pPage) {
        KD_WARN << "web page is null, m_webBrowserUrlType:" << m_webBrowserUrlType;
        return;
    }
    m_pPage->load(QUrl(getUrl(), QUrl::TolerantMode));
}

void CWebBrowserWrapperForm::slotOnTimerLoadUrl()
{
    if (!m_pPage) {
        KD_WARN << "web page is null, m_webBrowserUrlType:" << m_webBrowserUrlType;
        return;
    }
    loadUrl();
}

void CWebBrowserWrapperForm::createNewPage()
{
    releaseCurrentPage();
    m_pPage = CWebPageEngineCustomization::createInView(m_pWebView, m_pJsContext, QLatin1String(kBridgeName));
    // The channel pointer doubles as the flag loadStart and releaseCurrentPage use to tell whether
    // a page was made.
    m_pWebChannel = m_pPage->webChannel();
    connect(m_pPage, &QWebEnginePage::loadStarted, this, &CWebBrowserWrapperForm::slotOnLoadStarted);
    connect(m_pPage, &QWebEnginePage::loadProgress, this, &CWebBrowserWrapperForm::slotOnLoadProgress);
    connect(m_pPage, &QWebEnginePage::loadFinished, this, &CWebBrowserWrapperForm::slotOnLoadFinished);
    // Without it a crashed renderer leaves the page blank for the session.
    connect(m_pPage, &QWebEnginePage::renderProcessTerminated, this,
            &CWebBrowserWrapperForm::slotOnRenderProcessTerminated);
    logCachePath();
}

void CWebBrowserWrapperForm::releaseCurrentPage()
{
    // Nothing to release on a form that never made a page, so a repeated call is harmless.
    if (!m_pWebChannel && !m_pPage) {
        return;
    }
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    if (m_pPage) {
        disconnect(m_pPage, nullptr, this, nullptr);
    }
    // The view, page and bridge are handed back together, so the bridge can later go into a new
    // page's channel.
    CWebPageEngineCustomization::releaseFromView(m_pWebView, m_pPage, m_pJsContext);
    m_pWebChannel = nullptr;
}

void CWebBrowserWrapperForm::updatePage()
{
    if (!m_bPageUsed) {
        KD_LOG << "page not used and do not create new page";
        return;
    }
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    releaseCurrentPage();
    // Marks the form unused so the next showEvent starts a load.
    m_bPageUsed = false;
}

void CWebBrowserWrapperForm::stopWeb()
{
    // Stops only a shown form that has a page.
    if (!m_showFlag || !m_pPage) {
        return;
    }
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    m_pPage->triggerAction(QWebEnginePage::Stop);
}

void CWebBrowserWrapperForm::clearConfListCache()
{
    runScript(QStringLiteral("clearConfListCache()"));
}

void CWebBrowserWrapperForm::updateDpi(double scale)
{
    m_zoomFactor = scale;
    if (m_pPage) {
        m_pPage->setZoomFactor(scale);
    }
    // The zoom is stored even when not positive, but covers are rescaled only for a positive
    // scale; slotOnPageCreated uses 1.0 in that case.
    if (scale > 0) {
        m_pLoadingForm->updateDpi(scale);
        m_pLoadFailedForm->updateDpi(scale);
    }
}

void CWebBrowserWrapperForm::runScript(const QString &script)
{
    if (!m_pPage) {
        return;
    }
    m_pPage->runJavaScript(script);
}

void CWebBrowserWrapperForm::logCachePath() const
{
    KD_LOG << "Cache path:" << CWebPageEngineCustomization::profile()->cachePath();
}

// ---- page events --------------------------------------------------------------

void CWebBrowserWrapperForm::slotOnPageCreated()
{
    // Only the first pageCreated of a load counts; loadStart clears the flag for the next one.
    if (m_bPageCreated) {
        return;
    }
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    m_bPageCreated = true;
    // The page is ready, so the pending timeout must not show the failure cover.
    m_pTimerTimeout->stop();
    m_pWebView->show();
    m_pLoadingForm->hide();
    m_pLoadFailedForm->hide();
    // A new page starts at zoom 1.
    if (m_pPage) {
        m_pPage->setZoomFactor(m_zoomFactor > 0 ? m_zoomFactor : 1.0);
    }
    showLoginUser();
}

void CWebBrowserWrapperForm::slotOnLoadStarted()
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
}

void CWebBrowserWrapperForm::slotOnLoadProgress(int progress)
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType << ", progress:" << progress;
}

void CWebBrowserWrapperForm::slotOnLoadFinished(bool ok)
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType << ", ok:" << ok;
    // A failed load leaves the timeout to show the failure cover.
    if (!ok || !m_pPage) {
        return;
    }
    // A page without the function (an error page of a server or gateway)
    // is not called.
    runScript(QStringLiteral("typeof loadFinished === 'function' && loadFinished()"));
}

void CWebBrowserWrapperForm::slotOnTimerTimeout()
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    // The failure cover replaces both the view and the loading cover.
    m_pTimerTimeout->stop();
    m_pWebView->hide();
    m_pLoadingForm->hide();
    m_pLoadFailedForm->show();
}

void CWebBrowserWrapperForm::slotReload()
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    loadStart();
}

void CWebBrowserWrapperForm::slotOnLoginTokenChanged()
{
    const QString token = QString::fromStdString(CLoginManager::getInstance().getLoginUserInfo().token);
    // A page already loaded (or loading) with this token is the right one,
    // and dropping it mid-load would only load it again.
    if (m_bPageUsed && m_pPage && token == m_qstrLoadToken) {
        KD_LOG << "token:" << CLogFormat::masked(token) << ", unchanged, the page is kept";
        return;
    }
    KD_LOG << "token:" << CLogFormat::masked(token) << ", reload the web page";
    loadStart();
}

void CWebBrowserWrapperForm::slotOnDisplayNameChanged()
{
    // A sign-in names its user while the page is still on its way: the page
    // has no function to take the name before its scripts have run, and
    // gets it once it says it is ready.
    if (!m_bPageCreated) {
        // slotOnPageCreated calls showLoginUser, so the name skipped here is not lost.
        KD_LOG << "the page is not ready, it gets the name when it is";
        return;
    }
    showLoginUser();
}

void CWebBrowserWrapperForm::showLoginUser()
{
    const QString name = CLoginManager::getInstance().getDisplayName();
    KD_LOG << "displayName:" << CLogFormat::oneLine(name);
    // The name goes through CScriptText::quoted rather than being pasted raw into the script text.
    runScript(QStringLiteral("updateLoginUser(%1);").arg(helpers::CScriptText::quoted(name)));
}

void CWebBrowserWrapperForm::slotOnLanguageChanged()
{
    setWindowTitle(QString());
    m_pLoadFailedForm->retranslate();
    m_pLoadingForm->retranslate();
}

void CWebBrowserWrapperForm::slotOnRenderProcessTerminated(
    QWebEnginePage::RenderProcessTerminationStatus terminationStatus, int exitCode)
{
    const QMetaEnum statuses = QMetaEnum::fromType<QWebEnginePage::RenderProcessTerminationStatus>();
    KD_LOG << "terminationStatus:" << statuses.valueToKey(terminationStatus) << ", exitCode:" << exitCode;
    // The reload is queued to the event loop rather than run inside the termination signal, and
    // reuses the same page object.
    QTimer::singleShot(0, this, [this] {
        KD_LOG << "reload";
        loadUrl();
    });
}

// ---- widget -------------------------------------------------------------------

void CWebBrowserWrapperForm::showEvent(QShowEvent *event)
{
    CBaseWgt::showEvent(event);
    m_showFlag = true;
    // First show, or first show after updatePage: a full load with its covers and timeout.
    if (!m_bPageUsed) {
        loadStart();
        return;
    }
    KD_LOG << "Page used, only show the web page";
    // A page still on its way reads its list anyway, and has no function
    // to take the call before its scripts have run.
    const char *refresh = pageTypeInfo(m_webBrowserUrlType).refreshScript;
    if (refresh && m_bPageCreated) {
        runScript(QLatin1String(refresh));
    }
}

void CWebBrowserWrapperForm::hideEvent(QHideEvent *event)
{
    KD_LOG << "m_webBrowserUrlType:" << m_webBrowserUrlType;
    CBaseWgt::hideEvent(event);
}

void CWebBrowserWrapperForm::resizeEvent(QResizeEvent *event)
{
    CBaseWgt::resizeEvent(event);
    KD_LOG << "size:" << event->size();
    // All three children cover the whole form; only their visibility decides which one is seen.
    const QRect area(QPoint(0, 0), event->size());
    m_pWebView->setGeometry(area);
    m_pLoadingForm->setGeometry(area);
    m_pLoadFailedForm->setGeometry(area);
}

} // namespace views
} // namespace kd_app

#include "cwebpageenginecustomization.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/cplatform.h"
#include "helpers/clogformat.h"
#include "models/ccertificatechain.h"

namespace kd_app {
namespace views {

using helpers::CLogFormat;

namespace {

QSet<CWebPageEngineCustomization *> &livePages()
{
    static QSet<CWebPageEngineCustomization *> pages;
    return pages;
}

QWebEngineProfile *g_profile = nullptr;

// The browser lets go of most of a page's memory on its own threads while
// the page's process ends; the allocator keeps what was freed for later
// unless told otherwise. Told once, when no page has gone for this long.
constexpr int kReturnFreedMemoryAfterMs = 2000;
int g_freedMemoryReturns = 0;

} // namespace

// The server's pages change with every sign-in and meeting: a cached answer
// (a failed one included) must never stand in for the server's, and their
// addresses carry the sign-in token. So the pages keep nothing: no HTTP
// cache, and cookies and storage in memory alone (the meetings page's own
// list cache is cleared at every sign-out and close anyway). A profile kept
// on disk cannot be had without a cache: switching its cache off makes the
// browser clear it and then replace the profile's network state, a moment
// later that nobody is told of, which drops every load under way then, the
// first page's own included, however early the switch came. A profile in
// memory takes the setting before its network state is first made, and
// never replaces it.
QWebEngineProfile *CWebPageEngineCustomization::profile()
{
    if (!g_profile) {
        g_profile = new QWebEngineProfile();
        g_profile->setHttpCacheType(QWebEngineProfile::NoCache);
        KD_LOG << "pages keep no HTTP cache, cookies or storage on disk";
    }
    return g_profile;
}

CWebPageEngineCustomization::CWebPageEngineCustomization(QObject *parent) : QWebEnginePage(profile(), parent)
{
    livePages().insert(this);
}

CWebPageEngineCustomization::~CWebPageEngineCustomization()
{
    livePages().remove(this);
    KD_LOG << "~CWebPageEngineCustomization";
}

void CWebPageEngineCustomization::releaseAll()
{
    KD_LOG << "pages:" << livePages().size();
    const QSet<CWebPageEngineCustomization *> pages = livePages();
    for (CWebPageEngineCustomization *page : pages) {
        // A page may own another one (devtools); take each only while it lives.
        if (livePages().contains(page)) {
            takeOutOfView(page);
            delete page;
        }
    }
    delete g_profile;
    g_profile = nullptr;
}

int CWebPageEngineCustomization::liveCount()
{
    return livePages().size();
}

CWebPageEngineCustomization *CWebPageEngineCustomization::createInView(QWebEngineView *view, QObject *bridge,
                                                                       const QString &bridgeName)
{
    auto *page = new CWebPageEngineCustomization(view);
    view->setPage(page);
    auto *channel = new QWebChannel(page);
    channel->registerObject(bridgeName, bridge);
    page->setWebChannel(channel);
    return page;
}

void CWebPageEngineCustomization::releaseFromView(QWebEngineView *view, CWebPageEngineCustomization *page,
                                                  QObject *bridge)
{
    view->hide();
    if (!page) {
        return;
    }
    if (QWebChannel *channel = page->webChannel()) {
        channel->deregisterObject(bridge);
    }
    page->setWebChannel(nullptr);
    takeOutOfView(page);
    page->setParent(nullptr);
    delete page;
    returnFreedMemorySoon();
}

int CWebPageEngineCustomization::freedMemoryReturns()
{
    return g_freedMemoryReturns;
}

void CWebPageEngineCustomization::returnFreedMemorySoon()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kReturnFreedMemoryAfterMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            CPlatform::giveBackFreedMemory();
            ++g_freedMemoryReturns;
        });
    }
    timer->start();
}

void CWebPageEngineCustomization::takeOutOfView(CWebPageEngineCustomization *page)
{
    // A view left shown without its page makes a default page of its own on
    // its next show or hide, one that nothing here deletes before the
    // profile goes.
    auto *view = qobject_cast<QWebEngineView *>(page->view());
    if (!view) {
        return;
    }
    view->hide();
    view->setPage(nullptr);
}

bool CWebPageEngineCustomization::certificateError(const QWebEngineCertificateError &certificateError)
{
    const QUrl url = certificateError.url();
    const bool trusted = models::CCertificateChain::verifies(certificateError.certificateChain(), url.host());
    KD_LOG << "url:" << CLogFormat::maskedUrl(url) << "error:" << certificateError.error()
           << CLogFormat::oneLine(certificateError.errorDescription()) << "accepted:" << trusted;
    return trusted;
}

void CWebPageEngineCustomization::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                                           int lineNumber, const QString &sourceID)
{
    KD_LOG << "level:" << level << "source:" << CLogFormat::maskedUrl(QUrl(sourceID)) << "line:" << lineNumber
           << CLogFormat::oneLine(message);
}

} // namespace views
} // namespace kd_app

#pragma once

#include "views/base/cbasewgt.h"

class QWebEngineView;

namespace kd_app {
namespace views {

class CWebPageEngineCustomization;

// One of the server's web pages as its windows see it: the home window's
// meetings and contacts pages and the conference-management page. The page
// itself lives in the web views module (CWebViewsModule), which brings the
// browser in with it; a window holds only this.
class CWebPageForm : public CBaseWgt
{
    Q_OBJECT

public:
    explicit CWebPageForm(QWidget *parent);
    ~CWebPageForm() override;

    // A used page is replaced by a fresh one; the next show loads it.
    virtual void updatePage() = 0;
    // Drops the page; nothing loads until updatePage builds a fresh one.
    virtual void releaseCurrentPage() = 0;
    virtual void stopWeb() = 0;
    virtual void clearConfListCache() = 0;
    virtual void updateDpi(double scale) = 0;

    // The browser's view and page; none without the browser.
    virtual QWebEngineView *webView() const = 0;
    virtual CWebPageEngineCustomization *currentPage() const = 0;

signals:
    void sigJoinConf(const QString &confNumber, const QString &confPassword, bool isAudioOnly, const QString &peerName);
};

} // namespace views
} // namespace kd_app

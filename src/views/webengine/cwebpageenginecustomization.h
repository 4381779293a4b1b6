#pragma once

#include <QWebEnginePage>

class QWebEngineView;

namespace kd_app {
namespace views {

// The page of every embedded web view (the server's pages, the whiteboard),
// on one profile of the program's own (profile()). A certificate the browser does not trust is
// accepted only when its chain verifies for the page's host against the
// program's trusted authorities (the system's and "rootca.pem"), so the
// organisation's own servers load and nothing else does. Page console lines
// reach the log with the token of their address masked.
class CWebPageEngineCustomization : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit CWebPageEngineCustomization(QObject *parent);
    ~CWebPageEngineCustomization() override;

    // Deletes every page still alive, then their profile. The program's
    // exit calls it before the application object goes: the profile must
    // outlive its pages, and go before the browser does.
    static void releaseAll();
    static int liveCount();
    // The profile of every page, made whole at the first call (the first
    // page's) and never changed after; see the source for why.
    static QWebEngineProfile *profile();

    // A new page shown in the view, with a web channel (a child of the page)
    // on which the page's scripts reach bridge under bridgeName.
    static CWebPageEngineCustomization *createInView(QWebEngineView *view, QObject *bridge, const QString &bridgeName);
    // Takes the page out of the view and deletes it with its channel; the
    // bridge stays. The view is hidden: a shown view without a page would
    // make a default page of its own.
    static void releaseFromView(QWebEngineView *view, CWebPageEngineCustomization *page, QObject *bridge);
    // How many times the memory the browser freed with released pages has
    // been handed back to the system (a while after the last page went).
    static int freedMemoryReturns();

protected:
    bool certificateError(const QWebEngineCertificateError &certificateError) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    // Hides the page's view and unbinds them, so that the view holds no
    // page, and makes none, once this one is deleted.
    static void takeOutOfView(CWebPageEngineCustomization *page);
    static void returnFreedMemorySoon();
};

} // namespace views
} // namespace kd_app

#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace kd_app {
namespace views {

class CWebPageEngineCustomization;

// The call's web whiteboard as its window sees it. The board itself lives
// in the web views module (CWebViewsModule), which brings the browser in
// with it; the window holds only this. Each tool action is one command of
// the board's page.
class WhiteBoardWebPane : public QWidget
{
    Q_OBJECT

public:
    explicit WhiteBoardWebPane(QWidget *parent);
    ~WhiteBoardWebPane() override;

    // Whether this side sends the board: a sender starts the board once its
    // page is connected.
    virtual void setIsSendWhiteBoard(bool send) = 0;
    // A used page is replaced by a fresh one; the next show loads it.
    virtual void updatePage() = 0;
    // Drops the page; nothing loads until updatePage builds a fresh one.
    virtual void releaseCurrentPage() = 0;
    virtual bool isBoardConnected() const = 0;

    // The browser's view and page; none without the browser.
    virtual QWebEngineView *webView() const = 0;
    virtual CWebPageEngineCustomization *currentPage() const = 0;

    // The page commands, one per tool action.
    void didChangeBackGround();
    void didChangeBlackBackGround();
    void didChangeWhiteBackGround();
    // The colour of the pen and of the marker alike.
    void didChangeNitePenColor(int r, int g, int b);
    void didChangeNitePenLineWight(int n);
    void didChangePencilLineWight(int n);
    void didUsePencil();
    void didUseNitePen();
    void didUseEraser();
    void didRevokeOperation();
    void didClearUp();
    void didDisconnectWhiteboard();

    // The page address for a whiteboard server ("scheme://host:port") and
    // token: "<server>/acs/index.html?jwt=<token>", the token percent-encoded.
    static QUrl pageUrl(const QString &server, const QString &token);

signals:
    // A mouse button went down on the page.
    void sigPagePressed();

protected:
    void didStartWhiteBoard();
    // Runs a command on the current page; without one it is only logged.
    virtual void runCommand(const QString &command) = 0;
};

} // namespace views
} // namespace kd_app

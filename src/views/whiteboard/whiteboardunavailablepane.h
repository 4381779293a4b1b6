#pragma once

#include "views/whiteboard/whiteboardwebpane.h"

class QLabel;

namespace kd_app {
namespace views {

// The board of a program whose web views module could not be loaded: it
// says so where the board would be, and the tools' commands go nowhere.
class WhiteBoardUnavailablePane : public WhiteBoardWebPane
{
    Q_OBJECT

public:
    explicit WhiteBoardUnavailablePane(QWidget *parent);
    ~WhiteBoardUnavailablePane() override;

    void setIsSendWhiteBoard(bool send) override {}
    void updatePage() override {}
    void releaseCurrentPage() override {}
    bool isBoardConnected() const override { return false; }
    QWebEngineView *webView() const override { return nullptr; }
    CWebPageEngineCustomization *currentPage() const override { return nullptr; }

    QLabel *notice() const { return m_pNotice; }

protected:
    void runCommand(const QString &command) override;

private:
    QLabel *m_pNotice = nullptr;
};

} // namespace views
} // namespace kd_app

#pragma once

#include "views/web/cwebviewfactory.h"

namespace kd_app {
namespace views {

// The web views module's pages and whiteboard, on the browser.
class CWebEngineViewFactory : public CWebViewFactory
{
public:
    CWebPageForm *createPageForm(int pageType, QWidget *parent) override;
    WhiteBoardWebPane *createWhiteBoard(QWidget *parent) override;
    void releaseAllPages() override;
};

} // namespace views
} // namespace kd_app

#pragma once

class QWidget;

namespace kd_app {
namespace views {

class CWebPageForm;
class WhiteBoardWebPane;

// What the web views module makes for the program (CWebViewsModule finds
// it through the module's one C entry point).
class CWebViewFactory
{
public:
    virtual ~CWebViewFactory() = default;

    virtual CWebPageForm *createPageForm(int pageType, QWidget *parent) = 0;
    virtual WhiteBoardWebPane *createWhiteBoard(QWidget *parent) = 0;
    // Deletes every page still alive: the browser's profile must outlive
    // its pages.
    virtual void releaseAllPages() = 0;
};

} // namespace views
} // namespace kd_app

// The module's entry point, looked up by this name.
#define KD_WEB_VIEWS_ENTRY "kd_app_web_view_factory"

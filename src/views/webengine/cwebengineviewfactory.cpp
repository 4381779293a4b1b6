#include "cwebengineviewfactory.h"

#include <QtGlobal>

#include "views/webengine/cwebbrowserwrapperform.h"
#include "views/webengine/cwebpageenginecustomization.h"
#include "views/webengine/whiteboardwebwidget.h"

namespace kd_app {
namespace views {

CWebPageForm *CWebEngineViewFactory::createPageForm(int pageType, QWidget *parent)
{
    return new CWebBrowserWrapperForm(pageType, parent);
}

WhiteBoardWebPane *CWebEngineViewFactory::createWhiteBoard(QWidget *parent)
{
    return new WhiteBoardWebWidget(parent);
}

void CWebEngineViewFactory::releaseAllPages()
{
    CWebPageEngineCustomization::releaseAll();
}

} // namespace views
} // namespace kd_app

// The program looks the module's factory up by this one unmangled name.
extern "C" Q_DECL_EXPORT kd_app::views::CWebViewFactory *kd_app_web_view_factory()
{
    static kd_app::views::CWebEngineViewFactory factory;
    return &factory;
}

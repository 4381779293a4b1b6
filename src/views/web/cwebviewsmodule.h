#pragma once

#include <memory>

#include <QString>

class QWidget;

namespace kd_app {
namespace views {

class CWebPageForm;
class CWebViewFactory;
class WhiteBoardWebPane;

// Brings in the web views module, and with it the browser, when the first
// page or whiteboard is made: a program that never shows one never maps the
// browser's libraries (some 15 MB resident) nor runs their start-up. The
// module stays loaded for good: its pages and the browser's threads outlive
// any one window. Without the module a page shows its load failure cover
// and the whiteboard says it could not start.
class CWebViewsModule
{
public:
    CWebViewsModule() = delete;

    // The module beside the program.
    static QString defaultPath();
    // Loads the module at path unless one is there already (a program that
    // links it has it from the start). A missing or broken module is logged
    // and false returned; a later call tries again. Before, the browser's
    // sandbox is chosen (CPlatform::chooseWebSandbox).
    static bool load(const QString &path);
    static bool isLoaded();
    // Why the last load failed.
    static QString errorString();

    // The module's factory, loaded from defaultPath() on first use; null
    // when the module cannot be loaded.
    static CWebViewFactory *factory();
    // Never null: without the module, the stand-ins that say so.
    static std::unique_ptr<CWebPageForm> createPageForm(int pageType, QWidget *parent);
    static WhiteBoardWebPane *createWhiteBoard(QWidget *parent);
    // Deletes the pages still alive; nothing when the module never came.
    static void releaseAllPages();
};

} // namespace views
} // namespace kd_app

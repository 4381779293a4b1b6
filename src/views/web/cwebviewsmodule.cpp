/*
 * Loads the web views module at most once per process and keeps its factory in a file-level
 * pointer shared by all the static methods. load first looks for the entry point already in the
 * process, then opens the library at the given path and resolves the entry there. On failure it
 * records a reason and leaves the factory null, so a later call tries again. factory loads lazily
 * from the default path, and the create methods fall back to widgets that report the module as
 * unavailable.
 */
#include "cwebviewsmodule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "app/cplatform.h"
#include "helpers/clogformat.h"
#include "views/web/cwebpageunavailableform.h"
#include "views/web/cwebviewfactory.h"
#include "views/whiteboard/whiteboardunavailablepane.h"

namespace kd_app {
namespace views {

namespace {

using FactoryEntry = CWebViewFactory *(*)();

// Null until a load succeeds; never cleared afterwards, so every later load returns true at once.
CWebViewFactory *g_factory = nullptr;
// Reason for the last failed load; emptied by a successful one.
QString g_error;

// A program linked with the module (the tests of its classes) has its entry
// point from the start, wherever the program was started from.
bool takeLinkedModule()
{
    // RTLD_DEFAULT searches the program and the libraries already loaded, so no file is opened
    // here.
    if (auto entry = reinterpret_cast<FactoryEntry>(dlsym(RTLD_DEFAULT, KD_WEB_VIEWS_ENTRY))) {
        g_factory = entry();
        KD_LOG << "web views linked into the program";
    }
    return g_factory != nullptr;
}

} // namespace

QString CWebViewsModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(KD_WEB_VIEWS_FILE);
}

bool CWebViewsModule::load(const QString &path)
{
    // The sandbox is chosen only while there is no factory yet, before any page can start the
    // browser.
    if (!g_factory && CPlatform::chooseWebSandbox()) {
        KD_LOG << "running as root: the web pages run without the browser's sandbox";
    }
    if (g_factory || takeLinkedModule()) {
        return true;
    }
    // QLibrary tries other names for a file that is not there and reports
    // the last one; the path looked for says more.
    QLibrary library(path);
    // Keeps the library mapped after this local QLibrary is destroyed at return, so the factory's
    // code stays valid.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    // The existence check comes first, so QLibrary never tries its other file names for a path
    // that is not there.
    auto entry = QFileInfo::exists(path) && library.load()
                     ? reinterpret_cast<FactoryEntry>(library.resolve(KD_WEB_VIEWS_ENTRY))
                     : nullptr;
    if (!entry) {
        // The reason is chosen in order: no file, a library that loaded but lacks the entry, or
        // the loader's own error text.
        g_error = !QFileInfo::exists(path) ? QStringLiteral("%1 is missing").arg(path)
                  : library.isLoaded()     ? QStringLiteral("%1 has no %2").arg(path, QLatin1String(KD_WEB_VIEWS_ENTRY))
                                           : library.errorString();
        KD_WARN << "no web views, pages cannot be shown:" << g_error;
        return false;
    }
    g_factory = entry();
    g_error.clear();
    KD_LOG << "web views loaded from" << library.fileName();
    return true;
}

bool CWebViewsModule::isLoaded()
{
    return g_factory != nullptr;
}

QString CWebViewsModule::errorString()
{
    return g_error;
}

CWebViewFactory *CWebViewsModule::factory()
{
    if (!g_factory) {
        load(defaultPath());
    }
    return g_factory;
}

std::unique_ptr<CWebPageForm> CWebViewsModule::createPageForm(int pageType, QWidget *parent)
{
    if (CWebViewFactory *made = factory()) {
        return std::unique_ptr<CWebPageForm>(made->createPageForm(pageType, parent));
    }
    return std::make_unique<CWebPageUnavailableForm>(parent);
}

WhiteBoardWebPane *CWebViewsModule::createWhiteBoard(QWidget *parent)
{
    if (CWebViewFactory *made = factory()) {
        return made->createWhiteBoard(parent);
    }
    return new WhiteBoardUnavailablePane(parent);
}

void CWebViewsModule::releaseAllPages()
{
    // Never loads from disk: with neither a factory nor a linked entry no pages exist to delete.
    if (g_factory || takeLinkedModule()) {
        g_factory->releaseAllPages();
    }
}

} // namespace views
} // namespace kd_app

// The web views module as the program loads it: this test is not linked
// with the module and runs from a folder without it, as a program installed
// without the module would. Until a load, not one of the browser's libraries
// is mapped; a missing or broken module is reported and the windows get the
// stand-ins that say so; the module loaded, the pages are the browser's and
// the browser starts without complaint, for root too.

#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "views/web/cwebbrowserloadfailedform.h"
#include "views/web/cwebpageform.h"
#include "views/web/cwebpageunavailableform.h"
#include "views/web/cwebviewsmodule.h"
#include "views/whiteboard/whiteboardunavailablepane.h"
#include "views/whiteboard/whiteboardwebpane.h"

using kd_app::views::CWebPageForm;
using kd_app::views::CWebPageUnavailableForm;
using kd_app::views::CWebViewsModule;
using kd_app::views::WhiteBoardUnavailablePane;
using kd_app::views::WhiteBoardWebPane;

namespace {

bool browserMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return true;
    }
    return maps.readAll().contains("libQt5WebEngineCore");
}

QStringList g_messages;

const char kShowPage[] = "--show-a-page";
const char kPageTitle[] = "shown";

// What the program does for its first page, in a process of its own: 0 when
// the page came, else how far it got.
int showPage()
{
    if (!CWebViewsModule::load(QStringLiteral(KD_WEB_VIEWS_MODULE))) {
        return 2;
    }
    std::unique_ptr<CWebPageForm> page = CWebViewsModule::createPageForm(2, nullptr);
    // This program does not link the browser: its view is reached by name.
    QWidget *view = nullptr;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        view = child->inherits("QWebEngineView") ? child : view;
    }
    if (!view) {
        return 3;
    }
    QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
    view->setProperty("url", QUrl(QStringLiteral("data:text/html,<title>%1</title>").arg(kPageTitle)));
    if (!loaded.wait(60000)) {
        return 4;
    }
    return loaded.first().first().toBool() && view->property("title").toString() == QLatin1String(kPageTitle) ? 0 : 5;
}

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

} // namespace

class TestWebViewsModule : public QObject
{
    Q_OBJECT

private slots:
    void brokenModuleIsReported_data();
    void brokenModuleIsReported();
    void windowsWithoutModuleSaySo();
    void loadedModuleMakesBrowserPages();
    void pageShowsForRoot();
};

void TestWebViewsModule::brokenModuleIsReported_data()
{
    // What the module's file holds, or a library of its own.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("library");
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("not a library") << QByteArray("\x7f"
                                                 "ELF, or so it says")
                                   << QString();
    // A real library, the engine's (loaded already), without the entry point.
    QTest::newRow("no entry point") << QByteArray() << QStringLiteral(KD_ENGINE_LIBRARY);
}

void TestWebViewsModule::brokenModuleIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, library);
    QTemporaryDir folder;
    const QString path = library.isEmpty() ? folder.filePath(QStringLiteral("libparvela_webviews.so")) : library;
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(!CWebViewsModule::load(path));
    QVERIFY(!CWebViewsModule::isLoaded());
    // The log names the file, so that whoever reads it knows what to put back.
    QVERIFY2(CWebViewsModule::errorString().contains(path), qPrintable(CWebViewsModule::errorString()));
    QVERIFY(!browserMapped());
}

void TestWebViewsModule::windowsWithoutModuleSaySo()
{
    QVERIFY(!QFile::exists(CWebViewsModule::defaultPath()));
    std::unique_ptr<CWebPageForm> page = CWebViewsModule::createPageForm(0, nullptr);
    auto *cover = qobject_cast<CWebPageUnavailableForm *>(page.get());
    QVERIFY(cover);
    page->show();
    QVERIFY(cover->loadFailedForm()->isVisible());
    QVERIFY(!page->webView());
    // The caller's calls reach nothing and break nothing.
    page->updatePage();
    page->updateDpi(2.0);
    page->releaseCurrentPage();

    std::unique_ptr<WhiteBoardWebPane> board(CWebViewsModule::createWhiteBoard(nullptr));
    auto *notice = qobject_cast<WhiteBoardUnavailablePane *>(board.get());
    QVERIFY(notice);
    board->show();
    QVERIFY(notice->notice()->isVisible());
    board->didUsePencil();
    QVERIFY(!board->isBoardConnected());

    CWebViewsModule::releaseAllPages();
    QVERIFY(!CWebViewsModule::isLoaded());
    QVERIFY(!browserMapped());
}

void TestWebViewsModule::loadedModuleMakesBrowserPages()
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const bool loaded = CWebViewsModule::load(QStringLiteral(KD_WEB_VIEWS_MODULE));
    std::unique_ptr<CWebPageForm> page = loaded ? CWebViewsModule::createPageForm(2, nullptr) : nullptr;
    std::unique_ptr<WhiteBoardWebPane> board(loaded ? CWebViewsModule::createWhiteBoard(nullptr) : nullptr);
    qInstallMessageHandler(previous);
    QVERIFY2(loaded, qPrintable(CWebViewsModule::errorString()));
    QVERIFY(CWebViewsModule::isLoaded());
    QVERIFY(browserMapped());
    QVERIFY(page->inherits("kd_app::views::CWebBrowserWrapperForm"));
    QVERIFY(page->webView());
    QVERIFY(board->inherits("kd_app::views::WhiteBoardWebWidget"));
    QVERIFY(board->webView());
    // Loaded after the application object, the browser must find the
    // program's shared graphics contexts set up, or it warns and may draw
    // nothing.
    for (const QString &message : qAsConst(g_messages)) {
        QVERIFY2(!message.contains(QLatin1String("initialized from a plugin")), qPrintable(message));
    }
    // Found again without a second load.
    QVERIFY(CWebViewsModule::load(QStringLiteral("/nonexistent/libparvela_webviews.so")));
    page.reset();
    board.reset();
}

// The browser will not start its sandbox for root, and ends the program
// instead: the program itself runs it without, and says so. Started as the
// README starts a client, without the variable that the test environment
// sets for every test.
void TestWebViewsModule::pageShowsForRoot()
{
    if (geteuid() != 0) {
        QSKIP("For root only; another user's pages keep the browser's sandbox");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kShowPage)});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(output.right(2000))));
    QVERIFY2(output.contains(QLatin1String("without the browser's sandbox")), qPrintable(output.right(2000)));
}

int main(int argc, char **argv)
{
    // As the program does: the browser may then start after the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (app.arguments().contains(QLatin1String(kShowPage))) {
        const int shown = showPage();
        CWebViewsModule::releaseAllPages();
        return shown;
    }
    TestWebViewsModule test;
    const int failed = QTest::qExec(&test, argc, argv);
    CWebViewsModule::releaseAllPages();
    return failed;
}

#include "tst_webviewsmodule.moc"

/*
 * Starts the client. Process-wide settings come first, before the application object exists and
 * before any file is made. Then the single-instance application is built, the start-up is logged,
 * and a join link in the first argument is parsed. After that the start either hands its request
 * to an instance that is already running and exits, or clears the saved call and login state and
 * shows the login window. Attributes set on QCoreApplication must come before the application
 * object is built, and lines cached during start-up reach the log only once the application
 * exists. Later starts reach this instance through messageAvailable, which the main-window manager
 * takes.
 */
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QSysInfo>
#include <QThread>

#include "app/cbreakpadhandler.h"
#include "app/cconsolelog.h"
#include "app/cnativeeventfilters.h"
#include "app/cplatform.h"
#include "app/csingleapplication.h"
#include "app/cstartuplog.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "helpers/enums.h"
#include "models/clinguist.h"
#include "models/cucmapimanager.h"
#include "models/curljoinconfargsparser.h"
#include "views/cmaindlgmanager.h"
#include "views/login/clogindlg.h"

using kd_app::CConsoleLog;
using kd_app::CPlatform;
using kd_app::CSingleApplication;
using kd_app::CStartupLog;
using kd_app::helpers::CUserConfigUtils;
using kd_app::models::CLinguist;
using kd_app::models::CUCMApiManager;
using kd_app::models::CUrlJoinConfArgsParser;

namespace {

// Names the shared-memory segment and the local server of the first instance;
// builds that must find each other keep it.
const char *const kSingleInstanceKey = "5B1F2C7E-9A4D-4E36-B8C1-3F0D27A96E54";

// The log gets the untranslated text. Callers mark their texts with QT_TRANSLATE_NOOP in the
// "main" context, so the translate lookup here finds them.
void showPrompt(const char *text)
{
    KD_LOG << "Prompt:" << text;
    QMessageBox::about(nullptr, QCoreApplication::translate("main", "Prompt"),
                       QCoreApplication::translate("main", text));
}

// A second start hands its request to the running instance and ends.
void handOverToRunningInstance(CSingleApplication &app, const char *firstArgument)
{
    const CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    CUserConfigUtils *userConfig = CUserConfigUtils::getInstance();
    KD_LOG << "There is another app running.";
    KD_LOG << "joinConfProtocol:" << parser->m_joinConfProtocol;

    // By default the running instance is only asked to come forward. It gets the first argument
    // itself only when it is neither logging in nor in a call, so a link never breaks into a
    // running call or login.
    QString message = QStringLiteral("Activate");
    // A protocol of zero counts as an unreadable link: the running instance is only activated.
    if (parser->m_joinConfProtocol == 0) {
        KD_LOG << "Invalid url";
    } else if (userConfig->getLoginStatus() == kd_app::enums::LoggingIn) {
        showPrompt(QT_TRANSLATE_NOOP("main", "Another process of the application is logging in."));
    } else if (userConfig->getIsConfRunning()) {
        // The running call stores what it dialled, which may end in "@server".
        const QString runningConfId = userConfig->getConfId();
        // Compared by meeting number alone, so the same meeting dialled with or without a server
        // part counts as the one already running.
        if (CUCMApiManager::meetingNumberOf(runningConfId) == parser->m_qstrConfNumber) {
            KD_LOG << "Another app with same address running started and conf running";
        } else {
            KD_LOG << "Another conference is running on the application. Running conf id:" << runningConfId
                   << "link conf id:" << parser->m_qstrConfNumber;
            showPrompt(QT_TRANSLATE_NOOP("main", "Another meeting is running on the application."));
        }
    } else {
        KD_LOG << "Another app not logined and inform it";
        message = QString::fromLocal8Bit(firstArgument);
    }
    if (!app.sendMessage(message)) {
        // The request, a join link with its password among them, stays here.
        showPrompt(QT_TRANSLATE_NOOP("main", "The running application could not be reached."));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the first file: settings, logs, the lock and the engine's
    // files are the user's alone.
    CPlatform::restrictNewFileModes();
    CPlatform::limitAllocationArenas();
    // Until the logger takes over, a terminal shows warnings only; the
    // start-up's own lines reach the log file through the start-up cache.
    CConsoleLog::install();
    CPlatform::ensureAppDataVariable();
    CPlatform::chooseWindowSystem();
    // True when software rendering was chosen, as the cached line says.
    if (CPlatform::chooseRendering()) {
        CStartupLog::cache(QStringLiteral("No graphics processor: software rendering"));
    }
    CStartupLog::cache(QStringLiteral("argv[0]: %1").arg(QString::fromLocal8Bit(argv[0])));
    CStartupLog::cache(QStringLiteral("dir path: %1").arg(QDir::currentPath()));

    // Comes before the config's getInstance() and getUserConfigPath() are used further down.
    CUserConfigUtils::initInstance(argv[0]);

    // Set before CSingleApplication is built, because Qt reads these attributes when the
    // application object is made.
    if (CPlatform::supportDesktopOpengl()) {
        KD_LOG << "support openGL, set to AA_UseOpenGLES(ANGEL)";
        CStartupLog::cache(QStringLiteral("openGL supported, set to AA_UseOpenGLES(ANGEL)"));
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    } else {
        KD_LOG << "Not support openGL, use default";
        CStartupLog::cache(QStringLiteral("Not support openGL, use default"));
    }

    // The embedded web pages share their rendering context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A second start finds the first through this key; isRunning() and sendMessage() depend on it.
    CSingleApplication app(argc, argv, QString::fromLatin1(kSingleInstanceKey));

    // The default font for every widget: the platform's list of families, at 9 points.
    QFont font;
    font.setFamilies(CPlatform::uiFontFamilies());
    font.setPointSize(9);
    QApplication::setFont(font);

    // The lines cached since the start go into the log as one entry, now that logging through Qt
    // works.
    qCInfo(kd_app::lcStartupLog).noquote() << KD_LOG_NAME << __LINE__ << "Cached log:" + CStartupLog::take();

    // Crash dumps are written into the user's config folder.
    kd_app::breadpad_wrapper::CBreakpadHandler::getInstance()->setDumpPath(CUserConfigUtils::getUserConfigPath());

    KD_LOG << "OS:" << QSysInfo::prettyProductName() << QSysInfo::kernelType() << QSysInfo::kernelVersion();
    KD_LOG << "Application initialized, pid:" << QCoreApplication::applicationPid();
    KD_LOG << "Thread id:" << QThread::currentThreadId();

    KD_LOG << "construct CUrlJoinConfArgsParser";
    CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    // Only argv[1] is read; any further arguments are ignored.
    const char *firstArgument = argc > 1 ? argv[1] : nullptr;
    if (firstArgument) {
        parser->parse(firstArgument);
    }

    // Loaded before the hand-over, so the hand-over's prompts appear in the user's language.
    CLinguist::getInstance()->loadConfigLanguage();

    // The parse and the language come first, because the hand-over reads both.
    if (app.isRunning()) {
        handOverToRunningInstance(app, firstArgument);
        return 0;
    }

    KD_LOG << "There is no app running. Go ahead.";
    CUserConfigUtils *userConfig = CUserConfigUtils::getInstance();
    // No other instance is running, so any call or login state left in the config comes from an
    // earlier run. It is cleared before any window or later start reads it.
    userConfig->setIsConfRunning(false);
    userConfig->setConfId(QString());
    userConfig->setLoginStatus(kd_app::enums::NotLogin);

    // Registered under both names, so queued signals declared with either spelling can carry the
    // type.
    qRegisterMetaType<kd_app::enums::LoginStatus>();
    qRegisterMetaType<kd_app::enums::LoginStatus>("enums::LoginStatus");

    // Kept on main's stack, so it lasts through the whole of exec().
    kd_app::CNativeEventFilters nativeEventFilters;
    app.installNativeEventFilter(&nativeEventFilters);

    KD_LOG << "AA_UseDesktopOpenGL:" << QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL)
           << "AA_UseOpenGLES:" << QCoreApplication::testAttribute(Qt::AA_UseOpenGLES)
           << "AA_UseSoftwareOpenGL:" << QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL);

    kd_app::views::CLoginDlg::getInstance()->show();
    kd_app::views::CMainDlgManager *mainDlgManager = kd_app::views::CMainDlgManager::getInstance();
    // Requests from later starts ("Activate" or a join link) go to the main-window manager.
    QObject::connect(&app, &CSingleApplication::messageAvailable, mainDlgManager,
                     &kd_app::views::CMainDlgManager::receiveDuplicatedAppMessage);

    return app.exec();
}

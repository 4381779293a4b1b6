#include "cdownloadthread.h"

#include <memory>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "helpers/cappconfigutils.h"
#include "helpers/cappversion.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/cloginmanager.h"
#include "models/cservername.h"
#include "views/base/alertdlg.h"
#include "views/base/csigninwindows.h"
#include "views/cmaindlgmanager.h"
#include "views/upgrade/cdownloadmanager.h"
#include "views/upgrade/cupdategetjson.h"
#include "views/upgrade/cupdatemessagewidget.h"

namespace kd_app {
namespace views {

using helpers::CLogFormat;

namespace {

constexpr unsigned long kPollMs = 10;
// How often an offer that waits looks again for the modal window.
constexpr int kModalWaitMs = 250;
// Longer texts are no version, whatever they hold.
constexpr int kMaxVersionLength = 64;
const char kServerQueryPath[] = "/api/rest/v2.0/latestAppVersion?appType=linux";

// "scheme://server:port" and what follows, the server in brackets when it
// is an IPv6 address; empty when the server is no host.
QString serverAddress(bool https, const QString &server, int port, const QString &rest)
{
    const QUrl address = models::CServerName::url(https, server, port);
    return address.isEmpty() ? QString() : address.toString(QUrl::FullyEncoded) + rest;
}

// The desktop's opener hands a package to its software installer.
const char kOpener[] = "xdg-open";

// Why a download was refused, as the prompt tells it below "download failed".
QString refusalText(CDownloadManager::Refusal refusal)
{
    switch (refusal) {
    case CDownloadManager::Refusal::NotHttps:
        return CDownloadThread::tr("The package's address is not HTTPS.");
    case CDownloadManager::Refusal::AnnouncedOverHttp:
        return CDownloadThread::tr("The new version was announced over plain HTTP, so its package is not trusted.");
    case CDownloadManager::Refusal::NotTheUpdateServer:
        return CDownloadThread::tr("The package is not on the update server.");
    case CDownloadManager::Refusal::ChecksumDiffered:
        return CDownloadThread::tr("The package does not match its checksum.");
    case CDownloadManager::Refusal::None:
        break;
    }
    return QString();
}

// Why there is no download, below "download failed": the check that a
// Download waited for did not offer one.
QString checkFailureText(CDownloadThread::CheckOutcome outcome, const QString &serverWords)
{
    switch (outcome) {
    case CDownloadThread::CheckOutcome::NotAnswered:
        return CDownloadThread::tr("The server did not answer, please try again later.");
    case CDownloadThread::CheckOutcome::Unreadable:
        return CDownloadThread::tr("The update server's answer could not be read.");
    case CDownloadThread::CheckOutcome::Refused:
        return serverWords.isEmpty() ? CDownloadThread::tr("The update server gave no version.")
                                     : CDownloadThread::tr("The update server says: %1").arg(serverWords);
    case CDownloadThread::CheckOutcome::NoNewerVersion:
        return CDownloadThread::tr("Not found new version.");
    case CDownloadThread::CheckOutcome::NewerVersion:
        break;
    }
    return QString();
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return QByteArray();
    }
    return hash.result();
}

// A file of the user's that is a copy of the package already: a plain file
// (never one a link leads to) of the same bytes.
bool isCopyOf(const QString &candidate, const QString &package)
{
    const QFileInfo info(candidate);
    if (info.isSymLink() || !info.isFile() || info.size() != QFileInfo(package).size()) {
        return false;
    }
    const QByteArray digest = sha256Of(candidate);
    return !digest.isEmpty() && digest == sha256Of(package);
}

// A window of exec (a file dialog, a message box) shuts every other window
// off until it closes.
bool applicationModalShown()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowModality() == Qt::ApplicationModal) {
            return true;
        }
    }
    return false;
}

} // namespace

CDownloadThread *CDownloadThread::getInstance()
{
    static CDownloadThread instance;
    return &instance;
}

CDownloadThread::CDownloadThread()
{
    // Sent from the worker thread: queued.
    qRegisterMetaType<CheckOutcome>();
    connect(this, &CDownloadThread::signal_updateMessage, this, &CDownloadThread::slot_updateMessage);
    connect(this, &CDownloadThread::signal_downloadStarted, this, &CDownloadThread::slot_downloadStarted);
    connect(this, &CDownloadThread::signal_downloadNotStarted, this, &CDownloadThread::slot_downloadNotStarted);
    m_pModalWait = new QTimer(this);
    m_pModalWait->setSingleShot(true);
    m_pModalWait->setInterval(kModalWaitMs);
    connect(m_pModalWait, &QTimer::timeout, this, [this] { slot_updateMessage(true); });
}

CDownloadThread::~CDownloadThread()
{
    Tquit();
}

void CDownloadThread::setAppConfig(const helpers::CAppConfigUtils *config)
{
    m_pAppConfig = config;
}

CUpdateMessageWidget *CDownloadThread::updateMessageWidget() const
{
    return m_updateMessageWidget.data();
}

const helpers::CAppConfigUtils &CDownloadThread::appConfig() const
{
    return m_pAppConfig ? *m_pAppConfig : helpers::CAppConfigUtils::instance();
}

// ---- rules -----------------------------------------------------------------

bool CDownloadThread::isNewerVersion(const QString &remote, const QString &local)
{
    if (remote == local || remote.isEmpty() || local.isEmpty()) {
        return false;
    }
    const QStringList remoteParts = remote.split(QLatin1Char('.'));
    const QStringList localParts = local.split(QLatin1Char('.'));
    const int common = qMin(remoteParts.size(), localParts.size());
    for (int i = 0; i < common; ++i) {
        // A part that is no number reads as 0 (toInt gives 0 then).
        const int r = remoteParts.at(i).toInt();
        const int l = localParts.at(i).toInt();
        if (r != l) {
            return r > l;
        }
    }
    return remoteParts.size() > common;
}

bool CDownloadThread::isVersionText(const QString &version)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    return version.size() <= kMaxVersionLength && digitsAndDots.match(version).hasMatch();
}

QString CDownloadThread::packageAddress(const QString &downloadUrl, bool appInfoForm, bool https, const QString &server,
                                        int port)
{
    if (appInfoForm || downloadUrl.startsWith(QLatin1String("https://")) ||
        downloadUrl.startsWith(QLatin1String("http://"))) {
        return downloadUrl;
    }
    return serverAddress(https, server, port, downloadUrl);
}

QString CDownloadThread::serverQueryAddress(bool https, const QString &server, int port)
{
    return serverAddress(https, server, port, QLatin1String(kServerQueryPath));
}

QString CDownloadThread::undownloadableText(CDownloadManager::Refusal refusal, bool appInfoForm, bool https)
{
    switch (refusal) {
    case CDownloadManager::Refusal::NotHttps:
    case CDownloadManager::Refusal::AnnouncedOverHttp:
        // Signed in over plain HTTP, the conference server's offer and its
        // package come over HTTPS once the user signs in so.
        if (!appInfoForm && !https) {
            return tr("This update comes over HTTPS only: sign in with HTTPS to download it.");
        }
        return tr("This update comes over HTTPS only: ask your administrator to offer it over HTTPS.");
    case CDownloadManager::Refusal::NotTheUpdateServer:
        return tr("This update's package is not on the update server: ask your administrator to offer it there.");
    case CDownloadManager::Refusal::ChecksumDiffered:
    case CDownloadManager::Refusal::None:
        break;
    }
    return QString();
}

QString CDownloadThread::appInfoQueryAddress(const helpers::CAppConfigUtils &config)
{
    QString address = config.getSoftwareUpdateAddress() + QLatin1Char('/') + config.getSoftwareUpdateFlag() +
                      QLatin1Char('/') + config.getSoftwareUpdateBundleId() + QLatin1Char('/');
    const QString prefix = config.getSoftwareUpdateAppInfoPrefix();
    if (!prefix.isEmpty()) {
        address += prefix + QLatin1Char('.');
    }
    return address + config.getSoftwareUpdateAppInfo();
}

// ---- graphical thread ------------------------------------------------------

void CDownloadThread::Tstart(bool wantNdm, bool force)
{
    const bool useNdm = !appConfig().getSoftwareUpdateAddress().trimmed().isEmpty();
    KD_LOG << "wantNdm:" << wantNdm << "force:" << force << "m_useNDMinfoFlag:" << useNdm;
    if (!force && wantNdm != useNdm) {
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // A new check would cut the download off, or take back the package
        // the prompt offers to install: its offer would be the same one.
        if (m_downloadManager) {
            KD_LOG << "a download is under way, no check";
            return;
        }
    }
    Tquit();
    // Copied while the thread stands still: the worker reads these, never the
    // login manager, whose values the graphical thread changes at any time.
    const models::CLoginManager &login = models::CLoginManager::getInstance();
    const helpers::CUserConfigUtils *config = helpers::CUserConfigUtils::getInstance();
    m_server = login.getSdkServerAddress();
    m_useHttps = config ? config->isUseHttps() : true;
    m_port = login.getPort();
    m_useNDMinfoFlag = useNdm;
    m_bForSignIn = !wantNdm && !force && login.hasAccount();
    startRun();
}

void CDownloadThread::startRun()
{
    {
        QMutexLocker lock(&m_mutex);
        m_bTakesRequests = true;
    }
    m_quit = false;
    start(QThread::InheritPriority);
}

void CDownloadThread::Tquit()
{
    KD_LOG << "running:" << isRunning();
    m_quit = true;
    if (isRunning()) {
        // Ends the thread's event loops too: the check's wait and the download.
        quit();
        wait();
    }
}

void CDownloadThread::slot_updateMessage(bool toUpdate)
{
    KD_LOG << "toUpdate:" << toUpdate;
    if (!toUpdate) {
        return;
    }
    if (m_quit) {
        // The run was asked to stop meanwhile (Cancel, exit): offer nothing.
        KD_LOG << "stopped, no offer";
        return;
    }
    const bool signedIn = models::CLoginManager::getInstance().hasAccount();
    if (m_bForSignIn && !signedIn) {
        KD_LOG << "the sign-in that asked has ended, no offer";
        return;
    }
    if ((!m_updateMessageWidget || !m_updateMessageWidget->isVisible()) && applicationModalShown()) {
        KD_LOG << "the offer waits for the modal window";
        m_pModalWait->start();
        return;
    }
    if (!m_updateMessageWidget) {
        m_updateMessageWidget = new CUpdateMessageWidget(nullptr);
        // Offered by the conference server of the sign-in, it acts for that
        // sign-in and ends with it.
        if (!m_useNDMinfoFlag && signedIn) {
            CSignInWindows::joinClosing(m_updateMessageWidget, [this] { slot_No(); });
        }
        connect(m_updateMessageWidget, &CUpdateMessageWidget::signal_DownLoad, this, &CDownloadThread::slot_DownLoad);
        connect(m_updateMessageWidget, &CUpdateMessageWidget::signal_Cancel, this, &CDownloadThread::slot_Cancel);
        connect(m_updateMessageWidget, &CUpdateMessageWidget::signal_Yes, this, &CDownloadThread::slot_Yes);
        connect(m_updateMessageWidget, &CUpdateMessageWidget::signal_No, this, &CDownloadThread::slot_No);
    }
    const QString found = tr("The latest software is found (%1)").arg(m_version);
    const QString undownloadable = undownloadableText(m_packageRefusal, m_useNDMinfoFlag, m_useHttps);
    if (!undownloadable.isEmpty()) {
        // No Download that could only fail: what the user can do instead.
        KD_LOG << "the package can never be downloaded:" << m_packageRefusal;
        m_bDownloadAsked = false;
        m_updateMessageWidget->showUndownloadable(found + QLatin1Char('\n') + undownloadable);
        return;
    }
    if (m_bDownloadAsked) {
        // The run that checked takes the Download at once: the prompt keeps
        // showing it.
        KD_LOG << "downloading, no new offer";
        return;
    }
    m_updateMessageWidget->showUpdateMessage(found);
}

void CDownloadThread::slot_DownLoad()
{
    KD_LOG;
    bool taken = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_downloadManager) {
            KD_LOG << "downloading already";
            return;
        }
        m_downloadRequested = true;
        taken = m_bTakesRequests;
    }
    m_bDownloadAsked = true;
    if (taken) {
        return;
    }
    // No run waits for it: the check after a failed download got no answer
    // and ended. A new one checks and then downloads, or says why it cannot.
    KD_LOG << "no run takes the request: checking again";
    Tquit();
    startRun();
}

void CDownloadThread::slot_downloadStarted()
{
    KD_LOG;
    if (m_updateMessageWidget) {
        m_updateMessageWidget->showDownloading();
    }
}

void CDownloadThread::slot_downloadNotStarted(CheckOutcome outcome, const QString &serverWords)
{
    KD_LOG << "outcome:" << outcome;
    m_bDownloadAsked = false;
    if (m_updateMessageWidget) {
        m_updateMessageWidget->downfinish(false, checkFailureText(outcome, serverWords));
    }
}

void CDownloadThread::slot_Cancel()
{
    {
        QMutexLocker lock(&m_mutex);
        m_downloadRequested = false;
    }
    m_bDownloadAsked = false;
    m_quit = true;
    bool aborted = false;
    if (isRunning()) {
        QMutexLocker lock(&m_mutex);
        if (m_downloadManager) {
            KD_LOG << "abort manager";
            // The reply belongs to the upgrade thread: the abort runs there.
            QMetaObject::invokeMethod(m_downloadManager, &CDownloadManager::abortCurrent, Qt::QueuedConnection);
            aborted = true;
        }
    }
    if (!aborted) {
        if (m_updateMessageWidget) {
            KD_LOG << "close message widget";
            m_updateMessageWidget->close();
            m_updateMessageWidget = nullptr;
        } else {
            KD_WARN << "m_updateMessageWidget is null";
        }
    }
    KD_LOG << "done";
}

void CDownloadThread::slot_Yes()
{
    if (m_pOpener) {
        KD_LOG << "the opener has the package already";
        return;
    }
    Tquit();
    const QString path = m_packagePath;
    KD_LOG << "start:" << kOpener << path;
    if (path.isEmpty()) {
        openerDone(false);
        return;
    }
    // The path is the opener's one argument, never part of a command line.
    m_pOpener = std::make_unique<QProcess>();
    m_pOpener->setStandardOutputFile(QProcess::nullDevice());
    connect(m_pOpener.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            KD_WARN << "Failed to start the opener";
            openerDone(false);
        }
    });
    connect(m_pOpener.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                KD_LOG << "opener exit code:" << exitCode << "status:" << status
                       << "says:" << CLogFormat::oneLine(QString::fromLocal8Bit(m_pOpener->readAllStandardError()));
                openerDone(status == QProcess::NormalExit && exitCode == 0);
            });
    m_pOpener->start(QLatin1String(kOpener), {path});
}

void CDownloadThread::openerDone(bool taken)
{
    if (m_pOpener) {
        // Called from its own signal.
        m_pOpener.release()->deleteLater();
    }
    if (taken) {
        if (m_updateMessageWidget) {
            m_updateMessageWidget->close();
            m_updateMessageWidget = nullptr;
        }
        CMainDlgManager::getInstance()->exitApp();
        return;
    }
    KD_WARN << "Failed to execute upgrade";
    QString text = tr("Failed to execute upgrade.");
    const QString kept = keepPackage();
    if (!kept.isEmpty()) {
        text +=
            QLatin1Char('\n') +
            tr("The upgrade package is saved in %1, you can install it yourself.").arg(QDir::toNativeSeparators(kept));
    }
    AlertDlg::information(nullptr, tr("Prompt"), text);
}

QString CDownloadThread::keepPackage()
{
    if (m_bPackageKept || m_packagePath.isEmpty()) {
        return m_packagePath;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        KD_WARN << "no download folder:" << folder;
        return m_packagePath;
    }
    const QFileInfo package(m_packagePath);
    QString target = folder + QLatin1Char('/') + package.fileName();
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        if (isCopyOf(target, m_packagePath)) {
            // Kept by an earlier Yes: one copy of a package is enough.
            KD_LOG << "package kept already:" << target;
            CDownloadManager::removePackage(m_packagePath);
            m_packagePath = target;
            m_bPackageKept = true;
            return m_packagePath;
        }
        target =
            folder + QLatin1Char('/') + package.completeBaseName() + QStringLiteral(" (%1).").arg(n) + package.suffix();
    }
    if (!QFile::copy(m_packagePath, target)) {
        KD_WARN << "cannot keep the package in" << target;
        return m_packagePath;
    }
    KD_LOG << "package kept:" << target;
    CDownloadManager::removePackage(m_packagePath);
    m_packagePath = target;
    m_bPackageKept = true;
    return m_packagePath;
}

void CDownloadThread::slot_No()
{
    KD_LOG;
    if (m_pOpener) {
        KD_LOG << "the opener has the package already";
        return;
    }
    Tquit();
    {
        QMutexLocker lock(&m_mutex);
        m_downloadRequested = false;
    }
    m_bDownloadAsked = false;
    if (!m_bPackageKept) {
        CDownloadManager::removePackage(m_packagePath);
    }
    m_packagePath.clear();
    m_bPackageKept = false;
    if (m_updateMessageWidget) {
        m_updateMessageWidget->close();
        m_updateMessageWidget = nullptr;
    }
}

void CDownloadThread::downloadProgress(qint64 bytesReceived, qint64 bytesTotal, int time)
{
    if (m_updateMessageWidget) {
        m_updateMessageWidget->updateProgress(bytesReceived, bytesTotal, time);
    }
}

void CDownloadThread::downloadFinished(bool succeed)
{
    KD_LOG << "succeed" << succeed;
    m_bDownloadAsked = false;
    bool downloading = false;
    CDownloadManager::Refusal refusal = CDownloadManager::Refusal::None;
    bool silent = false;
    {
        QMutexLocker lock(&m_mutex);
        downloading = m_downloadManager != nullptr;
        if (succeed && m_downloadManager) {
            m_packagePath = m_downloadManager->getPackagePath();
            m_bPackageKept = false;
        }
        if (m_downloadManager) {
            refusal = m_downloadManager->refusal();
            silent = m_downloadManager->serverSilent();
        }
    }
    if (m_updateMessageWidget) {
        m_updateMessageWidget->downfinish(succeed, silent ? checkFailureText(CheckOutcome::NotAnswered, QString())
                                                          : refusalText(refusal));
    }
    if (succeed || !downloading) {
        return;
    }
    // A fresh check: with a newer version the offer comes back, and
    // Download can be pressed again.
    Tquit();
    startRun();
}

void CDownloadThread::slot_Install()
{
}

void CDownloadThread::slot_setActiveParent()
{
    KD_LOG;
}

// ---- worker thread ---------------------------------------------------------

void CDownloadThread::run()
{
    checkForUpdate();
    if (m_quit) {
        // Cut short by a new check or the exit: its answer is that run's to give.
        KD_LOG << "check stopped, no answer";
        takeDownloadRequest(true);
        return;
    }
    const bool newer = m_hasNewVersion;
    emit signal_updateMessage(newer);
    emit signal_checkFinished(m_checkOutcome, m_refusalText);
    // A Download pressed during the check (or before it, which started this
    // run) is taken at once.
    while (newer && m_packageRefusal == CDownloadManager::Refusal::None && !m_quit) {
        if (takeDownloadRequest(false)) {
            emit signal_downloadStarted();
            runDownload();
            return;
        }
        msleep(kPollMs);
    }
    // A newer version's offer says itself why it cannot be downloaded.
    if (takeDownloadRequest(true) && !newer) {
        emit signal_downloadNotStarted(m_checkOutcome, m_refusalText);
    }
}

bool CDownloadThread::takeDownloadRequest(bool lastChance)
{
    QMutexLocker lock(&m_mutex);
    if (lastChance) {
        m_bTakesRequests = false;
    }
    // A stop leaves a request to the run that follows (a new check), or to
    // nobody (Cancel, No and the exit clear it).
    if (!m_downloadRequested || (lastChance && m_quit)) {
        return false;
    }
    m_downloadRequested = false;
    m_bTakesRequests = false;
    return true;
}

void CDownloadThread::checkForUpdate()
{
    m_hasNewVersion = false;
    m_checkOutcome = CheckOutcome::NotAnswered;
    m_refusalText.clear();
    m_packageRefusal = CDownloadManager::Refusal::None;
    const QString url =
        m_useNDMinfoFlag ? appInfoQueryAddress(appConfig()) : serverQueryAddress(m_useHttps, m_server, m_port);
    KD_LOG << "Update Url: " << url;
    CUpdateGetJson *query = CUpdateGetJson::getInstance();
    const bool ok = query->sendRequest(url);
    KD_LOG << "request app info:" << ok << "refused:" << query->isRefused();
    if (query->isRefused()) {
        m_checkOutcome = CheckOutcome::Refused;
        m_refusalText = query->getRefusalText();
        KD_WARN << "the update server refused the check:" << CLogFormat::oneLine(m_refusalText);
        return;
    }
    if (!ok) {
        // An answer that is no version reply is not the network's fault.
        if (query->isUnreadable()) {
            m_checkOutcome = CheckOutcome::Unreadable;
        }
        return;
    }
    const QString version = m_useNDMinfoFlag ? query->getNdmVersion() : query->getVersion();
    if (!query->hasVersion(m_useNDMinfoFlag)) {
        KD_WARN << "not a version reply";
        m_checkOutcome = CheckOutcome::Unreadable;
        return;
    }
    // A version reply without a version: the server has published none, so
    // none is newer than this one.
    if (version.isEmpty()) {
        KD_LOG << "no version published";
        m_checkOutcome = CheckOutcome::NoNewerVersion;
        return;
    }
    // Only an answer that carries a version tells whether this one is the latest.
    if (!isVersionText(version)) {
        KD_WARN << "no version in the answer:" << CLogFormat::oneLine(version);
        m_checkOutcome = CheckOutcome::Refused;
        return;
    }
    KD_LOG << "m_useNDMinfoFlag:" << m_useNDMinfoFlag;
    m_version = version;
    m_downurl = m_useNDMinfoFlag ? query->getNdmDownloadUrl() : query->getDownloadUrl();
    m_versionSource = query->getReplyUrl();
    KD_LOG << "m_version:" << m_version << ", m_downurl:" << m_downurl;
    // Known now, not after a Download that can only fail: a package the
    // download would refuse whatever the network does.
    m_packageRefusal = CDownloadManager::refusalOf(
        QUrl(packageAddress(m_downurl, m_useNDMinfoFlag, m_useHttps, m_server, m_port), QUrl::TolerantMode),
        m_versionSource);
    m_hasNewVersion = isNewerVersion(m_version, QLatin1String(helpers::kAppVersion));
    m_checkOutcome = m_hasNewVersion ? CheckOutcome::NewerVersion : CheckOutcome::NoNewerVersion;
}

void CDownloadThread::runDownload()
{
    const QString address = packageAddress(m_downurl, m_useNDMinfoFlag, m_useHttps, m_server, m_port);
    KD_LOG << "upgrade package download url:" << address;
    auto manager = std::make_unique<CDownloadManager>();
    manager->setUpdateServer(m_versionSource);
    connect(manager.get(), &CDownloadManager::signal_downloadProgress, this, &CDownloadThread::downloadProgress);
    connect(manager.get(), &CDownloadManager::signal_finished, this, &CDownloadThread::downloadFinished);
    connect(manager.get(), &CDownloadManager::finished, this, &CDownloadThread::slot_Install);
    {
        QMutexLocker lock(&m_mutex);
        m_downloadManager = manager.get();
    }
    manager->addDownload(QUrl(address, QUrl::TolerantMode));
    exec();
    {
        QMutexLocker lock(&m_mutex);
        m_downloadManager = nullptr;
    }
}

} // namespace views
} // namespace kd_app

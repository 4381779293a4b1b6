/*
 * Builds and runs the application's main home window: a menu list on one side picks among pages in
 * a stacked widget, and row i of the menu always stands for page i of the stack. The set of pages
 * depends on the login state: a guest gets a join page and settings, an account on a "CCM" server
 * gets embedded web pages for meetings and contacts, and any other account gets native meetings
 * and contacts widgets, always followed by the settings form. Login, registration, call-status,
 * language and server-error signals from the model singletons drive rebuilding of the menu and
 * pages, forced logout, join dialogs and alert boxes. The window draws its own title bar, so it
 * also handles dragging, maximize and restore, and rescaling of every page, icon and style sheet
 * when the scale factor changes.
 */
#include "chomedlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDateTime>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "app/cplatform.h"
#include "custom_controls/chomemenulistmodel.h"
#include "custom_controls/chomemenulistview.h"
#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "kdprotocolcodes.h"
#include "models/ccallcontroller.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "ui_chomedlg.h"
#include "views/base/alertdlg.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/cemptyform.h"
#include "views/home/cjoinconfdlg.h"
#include "views/home/cjoinconfwidget.h"
#include "views/profile/cmyinfodlg.h"
#include "views/settings/csettingsform.h"
#include "views/web/cwebpageform.h"
#include "views/web/cwebviewsmodule.h"

namespace kd_app {
namespace views {

using models::CCallController;
using models::CLoginManager;
using models::CUCMApiManager;

namespace {

// Wait after each show before the first-show handling runs; the timer restarts on every show, but
// that handling happens only once.
constexpr int kDelayedShowMs = 500;
// On older Windows, how long an empty placeholder page is shown before the first real page.
constexpr int kShowContentMs = 700;
// Compared with the login user's appServerType to choose the web pages over the native widgets.
const char kCcmServerType[] = "CCM";

bool isCcmAccount()
{
    return QString::fromStdString(CLoginManager::getInstance().getLoginUserInfo().appServerType) ==
           QLatin1String(kCcmServerType);
}

// Maps a scale factor to an icon file suffix, for example 1.25 gives "1x", 1.75 gives "1.5x" and
// 2.5 gives "2x"; a factor of 0 (no scale yet) gives "1x".
QString scaleName(double scale)
{
    return scale >= 2 ? QStringLiteral("2x") : scale >= 1.5 ? QStringLiteral("1.5x") : QStringLiteral("1x");
}

// True only when no call is under way, so a forced logout never interrupts one.
bool noCall(enums::CallStatus status)
{
    return status == enums::Idle || status == enums::Ended;
}

} // namespace

// Created on the first call with no parent and returned on every later call.
CHomeDlg *CHomeDlg::getInstance()
{
    static CHomeDlg *instance = new CHomeDlg(nullptr);
    return instance;
}

// The settings form is made here once and kept across login changes, unlike the other pages, which
// initContentPages makes and drops.
CHomeDlg::CHomeDlg(QWidget *parent)
    : CBaseDlg(parent), m_pUi(std::make_unique<Ui::CHomeDlg>()),
      m_pSettingsForm(std::make_unique<CSettingsForm>(nullptr))
{
    m_pUi->setupUi(this);
    KD_LOG << "kd_app::views::CHomeDlg::CHomeDlg";
    setWindowTitle(QObject::tr("PRODUCT_NAME"));
    custom_controls::CHomeMenuListView *menu = m_pUi->m_pLvMenus;
    menu->setViewMode(QListView::ListMode);
    menu->setMovement(QListView::Static);
    menu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu->setResizeMode(QListView::Adjust);
    // A guest gets the exit button and no join button; slotOnLoginStatusChanged applies the same
    // rule later.
    const bool guest = CLoginManager::getInstance().getLoginStatus() == enums::AnonymousLoggedIn;
    m_pUi->m_pBtnExit->setVisible(guest);
    m_pUi->m_pBtnJoinConf->setVisible(!guest);
    // The menu is built before the pages so that both follow the same order, which the click
    // handler relies on when it maps a row to a page index.
    initMenu();
    initContentPages();
    m_pUi->m_pBtnLogo->hide();
    m_maximizer.setButtons(m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore);
    initConnections();
}

// The pages go before the window's own children, of which the stacked
// widget keeps them; each page leaves its parent as it goes.
CHomeDlg::~CHomeDlg()
{
    KD_LOG << "destroy";
    m_pUi.reset();
    KD_LOG << "done";
}

void CHomeDlg::initConnections()
{
    // A page change is checked there and may be turned back to the settings page when SIP changes
    // are unsaved.
    connect(m_pUi->m_pStackedWgtContent, &QStackedWidget::currentChanged, this, &CHomeDlg::slot_contentsPageChanged);
    // Queued, so that the page changes after the view has handled its click.
    connect(
        m_pUi->m_pLvMenus, &QListView::clicked, this,
        [this](const QModelIndex &index) {
            KD_LOG << QString("CHomeDlg, menu item clicked: %1, content count: %2")
                          .arg(index.row())
                          .arg(m_pUi->m_pStackedWgtContent->count());
            // The row number is used directly as the page index, so initMenu and initContentPages
            // must list their entries in the same order.
            m_pUi->m_pStackedWgtContent->setCurrentIndex(index.row());
        },
        Qt::QueuedConnection);
    CLoginManager *login = &CLoginManager::getInstance();
    connect(login, &CLoginManager::loginStatusChanged, this, &CHomeDlg::slotOnLoginStatusChanged);
    connect(login, &CLoginManager::sigAvatarDownloadedOk, this, &CHomeDlg::slotOnAvatarDownloadedOk);
    connect(login, &CLoginManager::sigDisplayNameChanged, this, &CHomeDlg::slotOnDisplayNameChanged);
    connect(login, &CLoginManager::sigRegisterInfoChanged, this, &CHomeDlg::slotOnRegisterInfoChanged);
    connect(&CCallController::getInstance(), &CCallController::sigCallStatusChanged, this,
            &CHomeDlg::slotOnCallStatusChanged);
    connect(m_pUi->m_pBtnJoinConf, &QPushButton::clicked, this, &CHomeDlg::slotOnBtnJoinConfClicked);
    connect(m_pUi->m_pBtnMin, &QPushButton::clicked, this, &CHomeDlg::slotOnWinMin);
    connect(m_pUi->m_pBtnMax, &QPushButton::clicked, this, &CHomeDlg::slotOnWinMax);
    connect(m_pUi->m_pBtnRestore, &QPushButton::clicked, this, &CHomeDlg::slotOnWinRestore);
    connect(m_pUi->m_pBtnClose, &QPushButton::clicked, this, &CHomeDlg::slotOnClose);
    connect(m_pUi->m_pLblAvatar, &custom_controls::CClickedLabel::clicked, this, &CHomeDlg::slotOnAvatarClicked);
    connect(m_pUi->m_pBtnExit, &CHomeExitButton::clicked, this, &CHomeDlg::slotOnLogout);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CHomeDlg::slotOnLanguageChanged);
    connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_ucmapi_error, this, &CHomeDlg::slot_ucmapi_error);
}

// ---- menu -------------------------------------------------------------------

void CHomeDlg::initMenu()
{
    custom_controls::CHomeMenuListView *menu = m_pUi->m_pLvMenus;
    // Cleared first, because this runs again on every login change and would otherwise append a
    // second set of items.
    menu->clearItems();
    const auto add = [menu](const QString &normal, const QString &current, const QString &hover, const QString &text) {
        // Each item holds its normal, current and hover icon paths at 1x, plus its text;
        // updateMenuIcons swaps in the current scale afterwards.
        menu->addItem(new CHomeMenuItem{normal, current, hover, text});
    };
    if (CLoginManager::getInstance().getLoginStatus() == enums::AnonymousLoggedIn) {
        add(":/resources/images/home-window/icon_join_n-1x.png", ":/resources/images/home-window/icon_join_c-1x.png",
            ":/resources/images/home-window/icon_join_h-1x.png", tr("Join"));
    } else {
        add(":/resources/images/home-window/icon_conf_n-1x.png", ":/resources/images/home-window/icon_conf_c-1x.png",
            ":/resources/images/home-window/icon_conf_h-1x.png", tr("Meetings"));
        add(":/resources/images/home-window/icon_contacts_n-1x.png",
            ":/resources/images/home-window/icon_contacts_c-1x.png",
            ":/resources/images/home-window/icon_contacts_h-1x.png", tr("Contacts"));
    }
    add(":/resources/images/home-window/icon_setting_n-1x.png", ":/resources/images/home-window/icon_setting_c-1x.png",
        ":/resources/images/home-window/icon_setting_h-1x.png", tr("Settings"));
    updateMenuIcons();
}

void CHomeDlg::updateMenuIcons()
{
    custom_controls::CHomeMenuListView *menu = m_pUi->m_pLvMenus;
    // For a scale of 1.5 the suffix is "-1.5x.png".
    const QString suffix = "-" + scaleName(m_fStretchFactor) + ".png";
    const auto scaled = [&suffix](QString path) { return path.replace(QStringLiteral("-1x.png"), suffix); };
    for (int row = 0; row < menu->model()->rowCount(); ++row) {
        const QModelIndex index = menu->model()->index(row, 0);
        const auto icon = [&index](int role) { return index.data(role).toString(); };
        using Model = custom_controls::CHomeMenuListModel;
        // The stored paths carry the last scale's suffix: back to the plain one first.
        const auto plain = [](QString path) {
            // For example "icon_conf_n-2x.png" first becomes "icon_conf_n-1x.png", and at a scale
            // of 1.5 the scaled lambda then turns it into "icon_conf_n-1.5x.png"; without this
            // step a second rescale would find no "-1x.png" to replace.
            return path.replace(QStringLiteral("-1.5x.png"), QStringLiteral("-1x.png"))
                .replace(QStringLiteral("-2x.png"), QStringLiteral("-1x.png"));
        };
        menu->setItemIcons(row, scaled(plain(icon(Model::NormalIconRole))), scaled(plain(icon(Model::CurrentIconRole))),
                           scaled(plain(icon(Model::HoverIconRole))));
    }
}

void CHomeDlg::retranslateMenu()
{
    custom_controls::CHomeMenuListView *menu = m_pUi->m_pLvMenus;
    // Texts are set by row, so these rows must match the order initMenu adds items in.
    if (CLoginManager::getInstance().getLoginStatus() == enums::AnonymousLoggedIn) {
        menu->setItemText(0, tr("Join"));
        menu->setItemText(1, tr("Settings"));
    } else {
        menu->setItemText(0, tr("Meetings"));
        menu->setItemText(1, tr("Contacts"));
        menu->setItemText(2, tr("Settings"));
    }
    // Resets the status text in the new language, which updateStatusIcon then reads back to pick
    // its image.
    setOnlineStatus(CLoginManager::isRegisteredToServer(CLoginManager::getInstance().getRegisterInfo()));
}

// ---- pages ------------------------------------------------------------------

void CHomeDlg::initContentPages()
{
    // A page made now takes the window's scale, its sizes as well as its
    // styles (the window recorded its sizes at its first show, when this page
    // did not exist: a guest's window signed in later); one kept has it
    // already. Before the first show the window has no scale yet: showing it
    // styles and sizes every page.
    const double scale = m_fStretchFactor;
    // Makes a page only when its pointer is empty; a new page is recorded with the scaler and
    // scaled at once if the window already has a scale, since the window's own scaling pass ran
    // before the page existed.
    const auto made = [this, scale](auto &page, auto create) {
        if (!page) {
            page = create();
            if (scale > 0) {
                m_scaler.recordWidgetTree(page.get());
                m_scaler.scaleWidget(scale, page.get(), false);
                page->updateDpi(scale);
            }
        }
        return static_cast<QWidget *>(page.get());
    };
    const enums::LoginStatus status = CLoginManager::getInstance().getLoginStatus();
    KD_LOG << "login status:" << status << "CCM:" << isCcmAccount();
    QList<QWidget *> pages;
    if (status == enums::AnonymousLoggedIn) {
        // Guests only see the join page ahead of settings.
        pages << made(m_pJoinConfWidget, [] { return std::make_unique<CJoinConfWidget>(nullptr); });
    } else if (!isCcmAccount()) {
        // Native meetings and contacts pages for non-CCM accounts; their join and call signals are
        // wired once, when the page is made.
        pages << made(m_pConferencesWidget, [this] {
            auto page = std::make_unique<CConferencesWidget>(nullptr);
            connect(page.get(), &CConferencesWidget::sigUCMJoinConf, this, &CHomeDlg::slotJoinConf);
            return page;
        });
        pages << made(m_pContactsWidget, [this] {
            auto page = std::make_unique<CContactsWidget>(nullptr);
            connect(page.get(), &CContactsWidget::sigUCMP2pCall, this, &CHomeDlg::slotP2pCall);
            return page;
        });
    } else {
        // Web page type 0 is meetings and type 2 is contacts.
        pages << made(m_pWebMeetingsPage, [this] { return createWebPage(0); });
        pages << made(m_pWebContactsPage, [this] { return createWebPage(2); });
    }
    // Settings is always the last page and never destroyed here.
    pages << m_pSettingsForm.get();
    // The SIP settings page is only offered to guests.
    m_pSettingsForm->setSipPageVisible(status == enums::AnonymousLoggedIn);
    if (status == enums::AnonymousLoggedIn) {
        CCallController::getInstance().whenLoginSkipped();
    }
    // Leaves the stack untouched when the list is the same as before.
    setContentPages(pages);
    // Only the pages shown stay.
    if (!pages.contains(m_pJoinConfWidget.get())) {
        // A page no longer in the list has already been taken out of the stack by setContentPages,
        // so destroying it here leaves the stack without a dangling entry; reset on an empty
        // pointer does nothing.
        m_pJoinConfWidget.reset();
    }
    if (!pages.contains(m_pConferencesWidget.get())) {
        m_pConferencesWidget.reset();
    }
    if (!pages.contains(m_pContactsWidget.get())) {
        m_pContactsWidget.reset();
    }
    if (!pages.contains(m_pWebMeetingsPage.get())) {
        m_pWebMeetingsPage.reset();
    }
    if (!pages.contains(m_pWebContactsPage.get())) {
        m_pWebContactsPage.reset();
    }
}

void CHomeDlg::setContentPages(const QList<QWidget *> &pages)
{
    // The same pages stay as they are: taken out and put back, the shown
    // one would be hidden and shown again, and fetch its lists once more.
    QStackedWidget *stack = m_pUi->m_pStackedWgtContent;
    // Snapshot of the stack's pages in order, to compare with the wanted list.
    QList<QWidget *> current;
    for (int index = 0; index < stack->count(); ++index) {
        current << stack->widget(index);
    }
    // Equal means the same pointers in the same order.
    if (current == pages) {
        return;
    }
    // Removing the current widget makes another one current until the stack is empty and
    // currentWidget returns null.
    while (QWidget *page = stack->currentWidget()) {
        stack->removeWidget(page);
    }
    for (QWidget *page : pages) {
        // Added in list order, so page i lines up with menu row i.
        stack->addWidget(page);
    }
}

QWidget *CHomeDlg::currentPage() const
{
    return m_pUi->m_pStackedWgtContent->currentWidget();
}

int CHomeDlg::pageCount() const
{
    return m_pUi->m_pStackedWgtContent->count();
}

void CHomeDlg::showPage(int index)
{
    // Selecting the row alone would not switch pages, since only a click switches them; both are
    // set so the menu and the stack agree.
    m_pUi->m_pLvMenus->selectRow(index);
    m_pUi->m_pStackedWgtContent->setCurrentIndex(index);
}

void CHomeDlg::slot_contentsPageChanged(int index)
{
    QStackedWidget *stack = m_pUi->m_pStackedWgtContent;
    QWidget *page = stack->widget(index);
    QWidget *settings = m_pSettingsForm.get();
    // Only leaving the settings page for another page while SIP edits are unsaved asks anything;
    // an index with no page gives null and skips the check.
    if (page && settings && stack->widget(m_nPreviousPage) == settings && page != settings &&
        m_pSettingsForm->isSipSettingsChanged()) {
        if (AlertDlg::question(this, tr("Note"), tr("Changes are not saved, Are you sure you want to leave?"),
                               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok) {
            // Switching back raises currentChanged again; that nested call finds the target is
            // settings, skips the question and records the settings index as the previous page,
            // which is why this branch can return without setting it.
            const int settingsIndex = stack->indexOf(settings);
            m_pUi->m_pLvMenus->selectRow(settingsIndex);
            stack->setCurrentIndex(settingsIndex);
            return;
        }
        // Leaving after OK drops the edits by reloading the saved SIP settings.
        m_pSettingsForm->loadSipSettings();
    }
    m_nPreviousPage = index;
}

// ---- showing ----------------------------------------------------------------

void CHomeDlg::showEvent(QShowEvent *event)
{
    KD_LOG << "content count:" << pageCount();
    // The scaler learns the window's current size on each show.
    m_scaler.init(width(), height(), this);
    CBaseDlg::showEvent(event);
    centerWindowOnScreen();
    // Made once, parented to the window; the unique connection keeps a repeat from adding a second
    // slot call.
    if (!m_pDelayedShowTimer) {
        m_pDelayedShowTimer = new QTimer(this);
        m_pDelayedShowTimer->setSingleShot(true);
        m_pDelayedShowTimer->setInterval(kDelayedShowMs);
        connect(m_pDelayedShowTimer, &QTimer::timeout, this, &CHomeDlg::slotOnTimerDelayHandle4WinShow,
                Qt::UniqueConnection);
    }
    m_pDelayedShowTimer->start();
}

void CHomeDlg::slotOnTimerDelayHandle4WinShow()
{
    // Runs only the first time the timer fires, even though every show restarts it.
    if (m_bFirstShown) {
        return;
    }
    m_bFirstShown = true;
    setOnlineStatus(CLoginManager::isRegisteredToServer(CLoginManager::getInstance().getRegisterInfo()));
    if (!CPlatform::isWindows61OrOlder()) {
        // A page the user chose in the moment since the window came up stays.
        KD_LOG << "Show default content directly";
        // qMax turns -1 from an empty stack into 0, and a page the user already picked keeps its
        // index.
        showPage(qMax(0, m_pUi->m_pStackedWgtContent->currentIndex()));
        return;
    }
    KD_LOG << "Show default content delayed";
    if (!m_pEmptyForm) {
        // The placeholder is appended only once and reused on later passes.
        m_pEmptyForm = std::make_unique<CEmptyForm>(nullptr);
        m_pUi->m_pStackedWgtContent->addWidget(m_pEmptyForm.get());
    }
    // Row 0 is marked while the placeholder, the last page, is shown; slotOnTimerShowContent then
    // switches to page 0 to match.
    m_pUi->m_pLvMenus->selectRow(0);
    m_pUi->m_pStackedWgtContent->setCurrentIndex(pageCount() - 1);
    if (!m_pShowContentTimer) {
        // No parent; the unique_ptr owns the timer.
        m_pShowContentTimer = std::make_unique<QTimer>();
        m_pShowContentTimer->setSingleShot(true);
        m_pShowContentTimer->setInterval(kShowContentMs);
        connect(m_pShowContentTimer.get(), &QTimer::timeout, this, &CHomeDlg::slotOnTimerShowContent,
                Qt::UniqueConnection);
    }
    m_pShowContentTimer->start();
}

void CHomeDlg::slotOnTimerShowContent()
{
    showPage(0);
}

void CHomeDlg::changeEvent(QEvent *)
{
}

// ---- login status, registration and avatar ----------------------------------

void CHomeDlg::slotOnLoginStatusChanged(enums::LoginStatus loginStatus)
{
    KD_LOG << "loginStatus:" << loginStatus;
    // Both an account login and a guest login rebuild the menu and pages, since the two layouts
    // differ.
    if (loginStatus == enums::LoggedIn || loginStatus == enums::AnonymousLoggedIn) {
        updateAvatar();
        m_pUi->m_pBtnExit->setVisible(loginStatus == enums::AnonymousLoggedIn);
        m_pUi->m_pBtnJoinConf->setVisible(loginStatus != enums::AnonymousLoggedIn);
        initMenu();
        initContentPages();
        // The rebuilt menu has nothing selected: mark the page shown.
        m_pUi->m_pLvMenus->selectRow(m_pUi->m_pStackedWgtContent->currentIndex());
        return;
    }
    // Statuses other than logged in, guest or not logged in change nothing here.
    if (loginStatus != enums::NotLogin) {
        return;
    }
    // After a logout the first page is shown again, if any exists.
    if (pageCount() > 0) {
        showPage(0);
    }
    // Only a signed-in account, not a guest session, leaves cached data behind to clear.
    if (CLoginManager::getInstance().getPrevLoginStatus() == enums::LoggedIn) {
        forgetSignedOutAccount();
    }
}

// The next account must see nothing of the previous one: no meetings (with
// their passwords), no contacts, no users.
void CHomeDlg::forgetSignedOutAccount()
{
    if (m_pWebMeetingsPage) {
        KD_LOG << "clearConfListCache";
        m_pWebMeetingsPage->clearConfListCache();
    }
    if (m_pContactsWidget) {
        // Clears the cached lists shared by the class as well as this widget's own.
        CContactsWidget::clearCachedLists();
        m_pContactsWidget->clearLists();
    }
    if (m_pConferencesWidget) {
        m_pConferencesWidget->clearForSignOut();
    }
}

void CHomeDlg::setOnlineStatus(bool online)
{
    // The button text is the only record of the online state; updateStatusIcon reads it back.
    m_pUi->m_pBtnRegisterStatus->setText(online ? tr("Online") : tr("Offline"));
    updateStatusIcon();
}

void CHomeDlg::updateStatusIcon()
{
    // Compares with the translated word, so the text must have been set in the current language.
    const bool online = m_pUi->m_pBtnRegisterStatus->text() == tr("Online");
    QString image = online ? QStringLiteral(":/resources/images/home-window/status_success-1x.png")
                           : QStringLiteral(":/resources/images/home-window/status_fail-1x.png");
    // For example at a scale of 2 "status_success-1x.png" becomes "status_success-2x.png".
    image.replace(QStringLiteral("-1x.png"), "-" + scaleName(m_fStretchFactor) + ".png");
    m_pUi->label_RegisterStatus->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(image));
}

void CHomeDlg::slotOnRegisterInfoChanged(kd::engine::KDRegisterInfo info)
{
    KD_LOG << "state:" << info.state;
    setOnlineStatus(CLoginManager::isRegisteredToServer(info));
    const CLoginManager &login = CLoginManager::getInstance();
    // A state of 4 while signed in and out of any call ends the session at once; during a call it
    // waits, and slotOnCallStatusChanged ends it when the call ends.
    if (info.state == 4 && login.hasAccount() && noCall(CCallController::getInstance().getCallStatus())) {
        forceLogout();
    }
}

void CHomeDlg::slotOnCallStatusChanged(enums::CallStatus callStatus)
{
    KD_LOG << "callStatus:" << callStatus;
    if (callStatus == enums::Connected) {
        // Closes join dialogs asking for the password of the meeting just joined.
        dropQuestionsOfJoinedMeeting();
    }
    const CLoginManager &login = CLoginManager::getInstance();
    // Completes the logout put off during a call: the call ended, the registration went from state
    // 4 to state 0, and an account is still signed in.
    if (callStatus == enums::Ended && login.hasAccount() && login.getRegisterInfo().state == 0 &&
        login.getPrevRegisterInfo().state == 4) {
        forceLogout();
    }
}

void CHomeDlg::forceLogout()
{
    KD_LOG << "force logout";
    // The box is modal, so the logout happens only after the user dismisses it; the time shown is
    // the local time at that moment.
    AlertDlg::information(this, tr("Prompt"),
                          tr("Your account logged in on another device at %1. This session finished automatically.")
                              .arg(QDateTime::currentDateTime().toString("yyyy/MM/dd HH:mm:ss")));
    CLoginManager::getInstance().logout();
    KD_LOG << "done";
}

void CHomeDlg::updateAvatar()
{
    // At a scale of 1.5 the avatar is 60 by 60 with a corner radius of 60 / 8 = 7; before any
    // scale it is 40 with radius 5.
    const int size = m_fStretchFactor > 0 ? int(40 * m_fStretchFactor) : 40;
    helpers::CGeneralUtils::drawRectroundImageOnLabel(m_pUi->m_pLblAvatar,
                                                      CLoginManager::getInstance().getLoggedInUserAvatarPath(), size,
                                                      size, size / 8, size / 8, false);
}

void CHomeDlg::slotOnAvatarDownloadedOk()
{
    KD_LOG << "avatar downloaded";
    updateAvatar();
}

void CHomeDlg::slotOnDisplayNameChanged()
{
    KD_LOG << "display name:" << CLoginManager::getInstance().getDisplayName();
}

void CHomeDlg::slotOnAvatarClicked(Qt::MouseButton mouseButton)
{
    KD_LOG << "button:" << mouseButton;
    // Guests have no profile to show.
    if (CLoginManager::getInstance().getLoginStatus() == enums::AnonymousLoggedIn) {
        return;
    }
    {
        // Scoped so the dialog is destroyed before the log line below.
        CMyInfoDlg dialog(this);
        dialog.setAnchorWindow(this);
        dialog.exec();
    }
    KD_LOG << "done";
    // The release went to the dialog.
    m_bDragging = false;
}

void CHomeDlg::slotOnLogout()
{
    CLoginManager::getInstance().logout();
}

// ---- joining and calling ----------------------------------------------------

void CHomeDlg::slotOnBtnJoinConfClicked()
{
    KD_LOG << "join a meeting";
    // Empty number and password open a blank join dialog.
    slotJoinConf(QString(), QString(), false, QString());
    KD_LOG << "exec finised for Join conf dlg";
}

void CHomeDlg::slotJoinConf(QString number, QString password, bool isAudioOnly, QString peerName)
{
    // The peer name is accepted to match the signals wired here and is not used.
    Q_UNUSED(peerName)
    KD_LOG << "number:" << number << ", isAudioOnly:" << isAudioOnly;
    runJoinDialog(number, password, isAudioOnly, false);
}

void CHomeDlg::askMeetingPassword(const QString &number)
{
    KD_LOG << "number:" << number;
    runJoinDialog(number, QString(), false, true);
}

void CHomeDlg::runJoinDialog(const QString &number, const QString &password, bool isAudioOnly, bool askPassword)
{
    // Dialogs that have closed and been destroyed leave null QPointers, which are pruned so the
    // last entry is always a live dialog.
    m_joinDialogs.erase(std::remove_if(m_joinDialogs.begin(), m_joinDialogs.end(),
                                       [](const QPointer<CJoinConfDlg> &dialog) { return dialog.isNull(); }),
                        m_joinDialogs.end());
    QWidget *owner = this;
    if (!m_joinDialogs.isEmpty()) {
        CJoinConfDlg *top = m_joinDialogs.last();
        // What the user typed into a join dialog is never replaced: only a
        // question for a password that nobody has begun to give asks for
        // another meeting's instead.
        const QString asked = top->askedNumber();
        // A password question may take over the top dialog only if that dialog is itself a
        // password question and no password has been typed into it.
        const bool takesQuestion = askPassword && !asked.isEmpty() && !top->holdsPassword();
        // Three cases reuse the top dialog: the call is not a password question, the question can
        // take over the top dialog, or the top dialog already asks about this number. For example,
        // if the top dialog asks for meeting 123 with nothing typed, a question for 456 switches
        // it to 456; if a password was typed for 123, a new dialog opens over it instead.
        if (!askPassword || takesQuestion || asked == number) {
            KD_LOG << "the join dialog is open already";
            if (takesQuestion) {
                top->askForPassword(number);
            }
            top->raise();
            top->activateWindow();
            return;
        }
        // The question stands over the dialog typed into, which waits
        // beneath it as it was; what is typed goes to the one in front.
        KD_LOG << "asked over the open join dialog";
        owner = top;
    }
    // exec runs a nested event loop, so this method can be entered again from inside it; the list
    // keeps each open dialog in stacking order, and the unique_ptr destroys the dialog once exec
    // returns.
    const auto dialog = std::make_unique<CJoinConfDlg>(number, password, isAudioOnly, owner);
    if (askPassword) {
        dialog->askForPassword(number);
    }
    m_joinDialogs.append(dialog.get());
    dialog->exec();
}

void CHomeDlg::dropQuestionsOfJoinedMeeting()
{
    // A ring into the meeting, answered, joined it: its question, put away
    // for the call, must not come back after it.
    const QString joined = CUCMApiManager::meetingNumberOf(CCallController::getInstance().getPureConfNumber());
    // Iterates a copy, since closing a dialog can run code that changes the list.
    const QList<QPointer<CJoinConfDlg>> dialogs = m_joinDialogs;
    for (const QPointer<CJoinConfDlg> &dialog : dialogs) {
        // Both sides go through meetingNumberOf, so differently written forms of the same meeting
        // compare equal; an empty joined number closes nothing.
        if (dialog && !joined.isEmpty() && CUCMApiManager::meetingNumberOf(dialog->askedNumber()) == joined) {
            KD_LOG << "the meeting asked about was joined";
            dialog->close();
        }
    }
}

void CHomeDlg::slotP2pCall(QString number, QString password, bool isAudioOnly, QString peerName)
{
    KD_LOG << "confNumber:" << number;
    // The microphone is always enabled; the camera is enabled only for a video call, which is also
    // what the dialOut video flag says.
    CCallController::enableMic(true);
    if (!isAudioOnly) {
        CCallController::enableCamera(true);
    }
    CCallController::getInstance().dialOut(number, password, !isAudioOnly, peerName);
}

// ---- server errors ----------------------------------------------------------

void CHomeDlg::slot_ucmapi_error(int errorCode, QString errorInfo)
{
    KD_LOG << "errorCode:" << errorCode << "errorInfo:" << errorInfo;
    // A request of a sign-in that has ended meanwhile (a save that waited
    // for a slow server): its failure is no one's to read over the login
    // window.
    if (!CLoginManager::getInstance().hasAccount()) {
        KD_LOG << "not signed in, not shown";
        return;
    }
    // The error text works as a format string whose %1 receives the code.
    const QString text = errorInfo.arg(errorCode);
    // An invalid token is handed to the login manager instead of being shown.
    if (errorCode == kd::protocol::server::kInvalidToken) {
        CLoginManager::getInstance().updateLoginToken(true, text);
        return;
    }
    // The meetings are fetched every 15 s: a server that keeps failing must
    // not pile up one box per attempt behind the one the user has not
    // answered yet.
    const QPair<int, QString> key(errorCode, text);
    // The key stays in the set for as long as the modal box for it is open, so a repeat of the
    // same code and text during that time is dropped.
    if (m_openErrorBoxes.contains(key)) {
        KD_LOG << "the same error is shown already";
        return;
    }
    m_openErrorBoxes.insert(key);
    AlertDlg::information(this, tr("Prompt"), text);
    m_openErrorBoxes.remove(key);
}

// ---- window -----------------------------------------------------------------

void CHomeDlg::slotOnClose()
{
    KD_LOG << "close";
    // Cancel leaves the window open.
    if (AlertDlg::question(this, tr("Note"), tr("Are you sure to close app?"), QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Ok) != QMessageBox::Ok) {
        return;
    }
    // A signed-in account's cached meetings list is cleared before closing.
    if (CLoginManager::getInstance().hasAccount() && m_pWebMeetingsPage) {
        KD_LOG << "clearConfListCache";
        m_pWebMeetingsPage->clearConfListCache();
    }
    close();
}

void CHomeDlg::closeEvent(QCloseEvent *event)
{
    KD_LOG << "closeEvent";
    // Every close, whether from the button or elsewhere, emits sigClose and is accepted.
    emit sigClose();
    event->accept();
}

void CHomeDlg::slotOnWinMin()
{
    setWindowState(Qt::WindowMinimized);
}

void CHomeDlg::slotOnWinMax()
{
    KD_LOG << "maximize";
    m_maximizer.maximize(this);
}

void CHomeDlg::slotOnWinRestore()
{
    KD_LOG << "restore";
    m_maximizer.restore(this);
    // Restoring changes the window's size, so every size and style is applied again for the
    // current scale.
    onDpiChanged();
}

void CHomeDlg::restoreFromMaximized()
{
    KD_LOG << "kd_app::views::CHomeDlg::slotOnWinRestore";
    m_maximizer.restore(this);
    onDpiChanged();
}

void CHomeDlg::mousePressEvent(QMouseEvent *event)
{
    // A maximized window or a button other than the left one starts no drag.
    if (event->button() != Qt::LeftButton || windowState() == Qt::WindowMaximized) {
        return;
    }
    // Both bars are mapped to global coordinates so they can be compared with the global cursor
    // position.
    const QRect titleBar(m_pUi->m_pWgtTitleBar->mapToGlobal(QPoint(0, 0)), m_pUi->m_pWgtTitleBar->size());
    const QRect operationBar(m_pUi->m_pWgtOperationBar->mapToGlobal(QPoint(0, 0)), m_pUi->m_pWgtOperationBar->size());
    if (titleBar.contains(event->globalPos()) || operationBar.contains(event->globalPos())) {
        m_bDragging = true;
        // Offset from the window's corner to the cursor; keeping it during moves keeps the grabbed
        // point under the cursor.
        m_dragOffset = event->globalPos() - pos();
    }
}

void CHomeDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bDragging) {
        return;
    }
    // The maximizer's own state is checked here, separately from the windowState test in the press
    // handler; dragging a window it maximized restores it first.
    if (m_maximizer.isMaximized()) {
        restoreFromMaximized();
    }
    // The window follows the cursor.
    move(event->globalPos() - m_dragOffset);
}

void CHomeDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_bDragging = false;
}

QPoint CHomeDlg::getContentTopLeft() const
{
    const QWidget *bar = m_pUi->m_pWgtOperationBar;
    const QWidget *title = m_pUi->m_pWgtTitleBar;
    // For example, with the window at (100, 50), the operation bar at x 0 and 80 wide, and the
    // title bar at y 0 and 40 high, the result is (180, 90).
    const int x = this->x() + bar->mapTo(this, QPoint(0, 0)).x() + bar->width();
    const int y = this->y() + title->mapTo(this, QPoint(0, 0)).y() + title->height();
    return QPoint(x, y);
}

void CHomeDlg::onDpiChanged()
{
    // Before the first show the factor is 0, so 1.0 is used.
    const double scale = m_fStretchFactor > 0 ? m_fStretchFactor : 1.0;
    KD_LOG << "fStretchFactor:" << scale;
    // The old style sheet is cleared before the one for the new scale is set.
    setStyleSheet(QString());
    m_pSettingsForm->updateDpi(scale);
    setStyleSheetByScale(QStringLiteral(":/resources/qss/home-dlg"));
    m_scaler.scaleWidget(scale, this, !m_maximizer.isMaximized());
    // The margin follows the integer part of the scale: 1.5 gives 1 and 2 gives 2.
    const int margin = int(scale);
    m_pUi->horizontalLayout_6->setContentsMargins(margin, margin, margin, margin);
    updateAvatar();
    // Web pages exist only for CCM accounts; the helper skips a null page.
    webPageUpdateDpi(m_pWebMeetingsPage.get(), scale);
    webPageUpdateDpi(m_pWebContactsPage.get(), scale);
    // Each native page is rescaled only if it currently exists.
    if (m_pContactsWidget) {
        m_pContactsWidget->updateDpi(scale);
    }
    if (m_pConferencesWidget) {
        m_pConferencesWidget->updateDpi(scale);
    }
    if (m_pJoinConfWidget) {
        m_pJoinConfWidget->updateDpi(scale);
    }
    updateMenuIcons();
    updateStatusIcon();
    m_pUi->m_pBtnExit->updateDpi(scale);
}

void CHomeDlg::slotOnLanguageChanged()
{
    // retranslateUi also resets the window title, so the product name is set again after it.
    m_pUi->retranslateUi(this);
    setWindowTitle(QObject::tr("PRODUCT_NAME"));
    m_pUi->m_pBtnExit->retranslate();
    // Menu items are not in the UI form and are translated apart.
    retranslateMenu();
}

// ---- the server's web pages ---------------------------------------------------
// A "CCM" server shows its own meetings (page type 0) and contacts (page type
// 2) pages in an embedded browser. A join from the meetings page opens the
// join dialog; one from the contacts page is a direct call.

std::unique_ptr<CWebPageForm> CHomeDlg::createWebPage(int pageType)
{
    KD_LOG << "pageType:" << pageType;
    std::unique_ptr<CWebPageForm> page = CWebViewsModule::createPageForm(pageType, nullptr);
    // Type 0 opens the join dialog; any other type calls directly.
    if (pageType == 0) {
        connect(page.get(), &CWebPageForm::sigJoinConf, this, &CHomeDlg::slotJoinConf);
    } else {
        connect(page.get(), &CWebPageForm::sigJoinConf, this, &CHomeDlg::slotP2pCall);
    }
    return page;
}

void CHomeDlg::webPageUpdateDpi(CWebPageForm *page, double scale)
{
    if (page) {
        page->updateDpi(scale);
    }
}

void CHomeDlg::updateWebPages()
{
    KD_LOG << "updateWebPages";
    // Each web page is refreshed only if it exists, which is only for CCM accounts.
    if (m_pWebMeetingsPage) {
        m_pWebMeetingsPage->updatePage();
    }
    if (m_pWebContactsPage) {
        m_pWebContactsPage->updatePage();
    }
}

void CHomeDlg::stopWebPages()
{
    KD_LOG << "stopWebPages";
    // Each web page is stopped only if it exists.
    if (m_pWebMeetingsPage) {
        m_pWebMeetingsPage->stopWeb();
    }
    if (m_pWebContactsPage) {
        m_pWebContactsPage->stopWeb();
    }
}

} // namespace views
} // namespace kd_app

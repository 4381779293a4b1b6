/*
 * Switches the meetings area between its stacked pages: the meetings list, one's own room, the
 * schedule form, a meeting's details, an error page and a users picker. The list comes from
 * CUCMApiManager with the signed-in server address and token, and the main page reads the
 * manager's cached list when a fetch succeeds. Every add, edit, delete or terminate returns a
 * CServerChange, which follow watches. When it settles, a page showing that change's subject goes
 * back to the list; otherwise only the list is fetched again. Buttons are marked waiting from
 * pending changes, found by subject, never from stored flags. m_bFormSent and the sign-in hold
 * decide whether a half-written form survives a sign-out.
 */
#include "cconferenceswidget.h"

#include <QDateTime>
#include <QMessageBox>

#include "helpers/clogformat.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cmeetingrules.h"
#include "models/cserverchange.h"
#include "models/csigninhold.h"
#include "models/cucmapimanager.h"
#include "ui_cconferenceswidget.h"
#include "views/base/alertdlg.h"
#include "views/base/cserverchangenotice.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferenceserrorpage.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesmyroompage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferencesselectuserpage.h"
#include "views/contacts/ccontactswidget.h"

namespace kd_app {
namespace views {

using models::CLoginManager;
using models::CMeetingRules;
using models::CServerChange;
using models::CUCMApiManager;

CConferencesWidget::CConferencesWidget(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CConferencesWidget>())
{
    m_pUi->setupUi(this);
    // Before the pages, whose users' picker reads its lists at sign-in too:
    // the requests to the server take turns, and the meetings list, which
    // the home window opens on, goes first.
    connect(&CLoginManager::getInstance(), &CLoginManager::sigLoginTokenChanged, this,
            &CConferencesWidget::slot_tokenChanged);
    initPages();

    CUCMApiManager *api = CUCMApiManager::getInstance();
    connect(api, &CUCMApiManager::signal_getConferences_succeed, this,
            &CConferencesWidget::slot_getConferences_succeed);
    connect(api, &CUCMApiManager::signal_getConferences_failed, this, &CConferencesWidget::slot_getConferences_failed);
    connect(api, &CUCMApiManager::signal_addConference_succeed, this, &CConferencesWidget::slot_addConference_succeed);
    connect(api, &CUCMApiManager::signal_putConference_succeed, this, &CConferencesWidget::slot_putConference_succeed);
    connect(api, &CUCMApiManager::signal_deleteConference_succeed, this,
            &CConferencesWidget::slot_deleteConference_succeed);
    connect(api, &CUCMApiManager::signal_terminateConference_succeed, this,
            &CConferencesWidget::slot_terminateConference_succeed);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CConferencesWidget::slotOnLanguageChanged);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CConferencesWidget::slot_updatePage);
    // hold is called in clearForSignOut. When the hold resumes, the schedule form is brought back
    // as it was left.
    m_pFormHold = new models::CSignInHold(this);
    connect(m_pFormHold, &models::CSignInHold::resumed, this, [this] {
        KD_LOG << "the meeting being written comes back";
        showPage(m_pSchedulePage);
    });
}

CConferencesWidget::~CConferencesWidget() = default;

// Each page is created and connected only once, so calling this again refills the stack without
// duplicate connections. It always ends on the main page.
void CConferencesWidget::initPages()
{
    QStackedWidget *stack = m_pUi->stackedWidget;
    // removeWidget only takes a page out of the stack without deleting it, so the loop runs until
    // the stack has no current page left.
    while (QWidget *page = stack->currentWidget()) {
        stack->removeWidget(page);
    }
    if (!m_pMainPage) {
        m_pMainPage = new CConferencesMainPage();
        connect(m_pMainPage, &CConferencesMainPage::signal_myroom_clicked, this,
                &CConferencesWidget::slot_myroom_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_schedule_clicked, this,
                &CConferencesWidget::slot_schedule_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_join_clicked, this, &CConferencesWidget::slot_join_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_ConfJoin_clicked, this,
                &CConferencesWidget::slot_Myroom_ConfJoin_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_MeetingDetail_clicked, this,
                &CConferencesWidget::slot_MeetingDetail_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_Join_clicked, this, &CConferencesWidget::slot_Join_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_Delete_clicked, this,
                &CConferencesWidget::slot_Delete_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_Edit_clicked, this, &CConferencesWidget::slot_Edit_clicked);
        connect(m_pMainPage, &CConferencesMainPage::signal_DeleteEdit_clicked, this,
                &CConferencesWidget::slot_DeleteEdit_clicked);
    }
    stack->addWidget(m_pMainPage);
    if (!m_pMyroomPage) {
        m_pMyroomPage = new CConferencesMyroomPage();
        connect(m_pMyroomPage, &CConferencesMyroomPage::signal_back_clicked, this,
                &CConferencesWidget::slot_back_clicked);
        connect(m_pMyroomPage, &CConferencesMyroomPage::signal_ConfJoin_clicked, this,
                &CConferencesWidget::slot_Myroom_ConfJoin_clicked);
    }
    stack->addWidget(m_pMyroomPage);
    if (!m_pSchedulePage) {
        m_pSchedulePage = new CConferencesSchedulePage();
        connect(m_pSchedulePage, &CConferencesSchedulePage::signal_back_clicked, this,
                &CConferencesWidget::slot_back_clicked);
        connect(m_pSchedulePage, &CConferencesSchedulePage::signal_adduser_clicked, this,
                &CConferencesWidget::slot_adduser_clicked);
        connect(m_pSchedulePage, &CConferencesSchedulePage::signal_schedule_clicked, this,
                &CConferencesWidget::slot_addputConference_begin);
    }
    stack->addWidget(m_pSchedulePage);
    if (!m_pDetailPage) {
        m_pDetailPage = new CConferencesDetailPage();
        connect(m_pDetailPage, &CConferencesDetailPage::signal_back_clicked, this,
                &CConferencesWidget::slot_back_clicked);
        connect(m_pDetailPage, &CConferencesDetailPage::signal_Edit_clicked, this,
                &CConferencesWidget::slot_Detail_Edit_clicked);
        connect(m_pDetailPage, &CConferencesDetailPage::signal_CallNow_clicked, this,
                &CConferencesWidget::slot_Detail_CallNow_clicked);
        connect(m_pDetailPage, &CConferencesDetailPage::signal_DeleteEdit_clicked, this,
                &CConferencesWidget::slot_Detail_DeleteEdit_clicked);
        connect(m_pDetailPage, &CConferencesDetailPage::signal_ConfJoin_clicked, this,
                &CConferencesWidget::slot_Detail_ConfJoin_clicked);
        connect(m_pDetailPage, &CConferencesDetailPage::signal_Delete_clicked, this,
                &CConferencesWidget::slot_Detail_Delete_clicked);
    }
    stack->addWidget(m_pDetailPage);
    if (!m_pErrorPage) {
        m_pErrorPage = new CConferencesErrorPage();
        connect(m_pErrorPage, &CConferencesErrorPage::signal_back_clicked, this,
                &CConferencesWidget::slot_back_clicked);
    }
    stack->addWidget(m_pErrorPage);
    if (!m_pSelectuserPage) {
        m_pSelectuserPage = new CConferencesSelectuserPage();
        connect(m_pSelectuserPage, &CConferencesSelectuserPage::signal_back_clicked, this,
                &CConferencesWidget::slot_backSelectuser_clicked);
        connect(m_pSelectuserPage, &CConferencesSelectuserPage::signal_ok_clicked, this,
                &CConferencesWidget::slot_okSelectuser_clicked);
    }
    stack->addWidget(m_pSelectuserPage);
    showPage(m_pMainPage);
}

QWidget *CConferencesWidget::currentPage() const
{
    return m_pUi->stackedWidget->currentWidget();
}

void CConferencesWidget::showPage(QWidget *page)
{
    // A null page is ignored, and the current page is not set again.
    if (page && m_pUi->stackedWidget->currentWidget() != page) {
        m_pUi->stackedWidget->setCurrentWidget(page);
    }
}

int CConferencesWidget::signedInUserId() const
{
    // Only the low 32 bits of the user id are kept. For example, 0x100000005 becomes 5.
    return int(quint32(CLoginManager::getInstance().getLoginUserInfo().userId & 0xffffffffu));
}

QString CConferencesWidget::myRoomNumber() const
{
    return QString::fromStdString(CLoginManager::getInstance().getLoginUserInfo().vmr);
}

void CConferencesWidget::updateDpi(double scale)
{
    // A zero or negative scale falls back to 1.0.
    m_fStretchFactor = scale > 0 ? scale : 1.0;
    const double s = m_fStretchFactor;
    m_pMainPage->updateDpi(s);
    m_pMyroomPage->updateDpi(s);
    m_pDetailPage->updateDpi(s);
    m_pSelectuserPage->updateDpi(s);
    m_pSchedulePage->updateDpi(s);
}

void CConferencesWidget::refreshConferences()
{
    showPage(m_pMainPage);
    requestConferences();
}

void CConferencesWidget::requestConferences()
{
    const CLoginManager &login = CLoginManager::getInstance();
    CUCMApiManager::getInstance()->getConferences(login.getServerUrl(), login.getLoginToken());
}

void CConferencesWidget::clearForSignOut()
{
    // The current page is read before showPage moves to the list below. Otherwise, being on the
    // form could no longer be told apart.
    KD_LOG << "clear meetings";
    // The picker's lists go with the account: the form comes back without
    // it, with the invitees it had.
    QWidget *page = currentPage();
    if (m_bFormSent) {
        // Sent already, the meeting may be made: offered back, the form
        // would make it twice. The account's next list says whether it was.
        KD_LOG << "the form was sent, it is not held";
    } else if (page == m_pSchedulePage || page == m_pSelectuserPage) {
        m_pFormHold->hold();
    }
    // The manager's cached list is emptied too, so row lookups made before the next fetch find no
    // meeting of the old account.
    CUCMApiManager::getInstance()->getConferenceList().clear();
    m_pMainPage->setConferences({});
    m_pMainPage->setMyRoomId(QString());
    m_pSelectuserPage->contactsPage()->clearLists();
    showPage(m_pMainPage);
    // The next account's first show is its sign-in, which fetches already.
    m_bShownOnce = false;
}

// Returns true when the form or picker was kept on screen, and false when it went back to the
// list. showEvent uses the result to decide whether to reload the picker's contacts.
bool CConferencesWidget::refreshKeepingForm()
{
    // A meeting being written or the users being chosen are not thrown
    // away: those pages stay, and only the list is fetched.
    QWidget *page = currentPage();
    if (page == m_pSchedulePage || page == m_pSelectuserPage) {
        KD_LOG << "fetch without leaving the page";
        requestConferences();
        return true;
    }
    refreshConferences();
    return false;
}

void CConferencesWidget::slot_tokenChanged()
{
    // After a new sign-in the room number may differ, so it is read again here and not only when
    // the room page opens.
    refreshKeepingForm();
    if (m_pMainPage) {
        m_pMainPage->setMyRoomId(myRoomNumber());
    }
}

void CConferencesWidget::slot_getConferences_succeed()
{
    m_pMainPage->setConferences(CUCMApiManager::getInstance()->getConferenceList());
}

void CConferencesWidget::slot_getConferences_failed(const QString &reason)
{
    // A read of a sign-in that has ended meanwhile says nothing of the list
    // shown now.
    if (CLoginManager::getInstance().getLoginStatus() != enums::LoggedIn) {
        KD_LOG << "not signed in, not shown";
        return;
    }
    // A failed fetch keeps the list it had and only marks it unread with the reason.
    m_pMainPage->setListUnread(reason);
}

void CConferencesWidget::slot_addConference_succeed()
{
    // Whose ever change it was, the list shows it; the page that showed a
    // change of this widget's gives way to the list as it settles.
    requestConferences();
}

void CConferencesWidget::slot_putConference_succeed()
{
    // Whose ever change it was, the list shows it; the page that showed a
    // change of this widget's gives way to the list as it settles.
    requestConferences();
}

void CConferencesWidget::slot_deleteConference_succeed()
{
    // Whose ever change it was, the list shows it; the page that showed a
    // change of this widget's gives way to the list as it settles.
    requestConferences();
}

void CConferencesWidget::slot_terminateConference_succeed()
{
    // Whose ever change it was, the list shows it; the page that showed a
    // change of this widget's gives way to the list as it settles.
    requestConferences();
}

void CConferencesWidget::slot_myroom_clicked()
{
    showPage(m_pMyroomPage);
    m_pMyroomPage->setMyRoomId(myRoomNumber());
}

void CConferencesWidget::slot_schedule_clicked()
{
    showPage(m_pSchedulePage);
    // The mode is set first, and the defaults follow: the signed-in user as the only invitee and
    // their display name as the title.
    m_pSchedulePage->setMode(CConferencesSchedulePage::NewMeeting);
    m_pSchedulePage->setParticipants({signedInUserId()});
    m_pSchedulePage->setTitle(CLoginManager::getInstance().getDisplayName());
    m_bFormSent = false;
    // All new meetings share one subject, so an earlier new meeting still on its way leaves this
    // form's button waiting.
    showWaiting();
}

void CConferencesWidget::slot_join_clicked()
{
    emit sigUCMJoinConf(QString(), QString(), false, QString());
}

void CConferencesWidget::slot_back_clicked()
{
    showPage(m_pMainPage);
}

void CConferencesWidget::slot_backSelectuser_clicked()
{
    showPage(m_pSchedulePage);
}

void CConferencesWidget::slot_okSelectuser_clicked()
{
    showPage(m_pSchedulePage);
    // OK replaces the form's whole invitee list with the picker's selection. Back, above, leaves
    // the list as it was.
    m_pSchedulePage->setParticipants(m_pSelectuserPage->getSelectedUsers());
}

void CConferencesWidget::slot_adduser_clicked(QList<int> datas)
{
    showPage(m_pSelectuserPage);
    m_pSelectuserPage->setSelectedUsers(datas);
}

ucmconferenceRequest CConferencesWidget::requestFromSchedulePage() const
{
    // id and numericId stay at their defaults here. Only putConference fills them, for an edit.
    ucmconferenceRequest request;
    request.name = m_pSchedulePage->getTitle();
    request.startTime = m_pSchedulePage->getStartTime();
    request.duration = m_pSchedulePage->getDuration();
    request.confPassword = m_pSchedulePage->getPassword();
    request.remarks = m_pSchedulePage->getDescription();
    request.userIds = m_pSchedulePage->getParticipants();
    return request;
}

CServerChange *CConferencesWidget::addConference(const ucmconferenceRequest &request)
{
    const CLoginManager &login = CLoginManager::getInstance();
    return CUCMApiManager::getInstance()->postConference(login.getServerUrl(), login.getLoginToken(), request);
}

// The request is taken by value so the edited meeting's id and number can be added without
// touching the caller's copy.
CServerChange *CConferencesWidget::putConference(ucmconferenceRequest request)
{
    request.id = m_pSchedulePage->getConferenceId();
    request.numericId = m_pSchedulePage->getNumericId();
    const CLoginManager &login = CLoginManager::getInstance();
    return CUCMApiManager::getInstance()->putConference(login.getServerUrl(), login.getLoginToken(), request);
}

QString CConferencesWidget::formSubject() const
{
    // Every new meeting has the same subject, so only one can be on its way at a time. An edit is
    // keyed by the meeting's id.
    return m_pSchedulePage->getMode() == CConferencesSchedulePage::NewMeeting
               ? CServerChange::newMeeting()
               : CServerChange::meeting(m_pSchedulePage->getConferenceId());
}

bool CConferencesWidget::showsSubject(const QString &subject) const
{
    QWidget *page = currentPage();
    if (page == m_pSchedulePage || page == m_pSelectuserPage) {
        return formSubject() == subject;
    }
    // Any other page shows no subject, so a change settling there never moves the user.
    return page == m_pDetailPage && CServerChange::meeting(m_pDetailPage->conferenceId()) == subject;
}

void CConferencesWidget::follow(CServerChange *change)
{
    // The manager gave no change, so nothing was sent and nothing waits.
    if (!change) {
        return;
    }
    views::CServerChangeNotice::watch(change);
    change->follow(this);
    // The lambda holds the raw pointer. It runs only while the change emits settled, so the change
    // is still alive then.
    connect(change, &CServerChange::settled, this, [this, change] { onChangeSettled(change); });
    // Also when the sign-in ends before the outcome is known.
    connect(change, &QObject::destroyed, this, &CConferencesWidget::showWaiting);
    // This marks the new pending change at once instead of waiting for a signal.
    showWaiting();
}

void CConferencesWidget::onChangeSettled(CServerChange *change)
{
    KD_LOG << change->subject() << "outcome:" << change->outcome();
    showWaiting();
    // Only the form's own subject clears m_bFormSent. A failed delete of the detail page's meeting
    // leaves a sent form marked as sent.
    if (change->outcome() != CServerChange::Made) {
        // Not made: the form may go again as it is.
        if (change->subject() == formSubject()) {
            m_bFormSent = false;
        }
        return;
    }
    // The page that showed the change gives way to the list; elsewhere the
    // user is left where they went meanwhile.
    if (showsSubject(change->subject())) {
        refreshConferences();
    } else {
        requestConferences();
    }
}

void CConferencesWidget::showWaiting()
{
    // Each page is told whether a change of its own subject is pending. A new-meeting form and an
    // edit of meeting 7 are judged apart because their subjects differ.
    m_pSchedulePage->setWaiting(CServerChange::pending(formSubject()) != nullptr);
    m_pDetailPage->setWaiting(CServerChange::pending(CServerChange::meeting(m_pDetailPage->conferenceId())) != nullptr);
    m_pMainPage->listWidget()->showWaiting();
}

QString CConferencesWidget::refusalText(int field) const
{
    // Fields that have no text here give an empty string.
    switch (field) {
    case CMeetingRules::Title:
        return tr("The meeting title must have 1 to %1 characters.").arg(CMeetingRules::kLongestTitle);
    case CMeetingRules::Duration:
        return tr("The duration must be from %1 to %2.")
            .arg(CMeetingRules::durationText(CMeetingRules::kShortestDurationMs),
                 CMeetingRules::durationText(CMeetingRules::kLongestDurationMs));
    default:
        return QString();
    }
}

void CConferencesWidget::slot_addputConference_begin()
{
    const int mode = m_pSchedulePage->getMode();
    KD_LOG << "mode:" << mode;
    // Any other mode sends nothing.
    if (mode != CConferencesSchedulePage::NewMeeting && mode != CConferencesSchedulePage::EditMeeting) {
        return;
    }
    const ucmconferenceRequest request = requestFromSchedulePage();
    // Said here, naming the field, rather than by the server's refusal,
    // which names none; the form stays as written.
    const int field = CMeetingRules::refusedField(request);
    // The check comes before the pending test, so a wrong form is reported even while an earlier
    // send waits.
    if (field != CMeetingRules::NoField) {
        KD_LOG << "refused field:" << field;
        AlertDlg::information(this, tr("Prompt"), refusalText(field));
        return;
    }
    // A second press while the first is on its way makes nothing more (the
    // button says that it waits).
    if (CServerChange::pending(formSubject())) {
        KD_LOG << "the form is being sent already";
        return;
    }
    CServerChange *change =
        mode == CConferencesSchedulePage::NewMeeting ? addConference(request) : putConference(request);
    // A null change means nothing was sent. m_bFormSent stays as it was and the button does not
    // wait.
    if (!change) {
        return;
    }
    m_bFormSent = true;
    follow(change);
}

// The row is an index into the manager's cached list. The meeting is copied out, so later changes
// to the list do not reach the caller's copy.
bool CConferencesWidget::meetingAtRow(int index, ucmconferenceData *meeting) const
{
    const QList<ucmconferenceData> &list = CUCMApiManager::getInstance()->getConferenceList();
    // A row the cached list no longer has (it shrank under the list) is no
    // meeting, like a negative one.
    if (index < 0 || index >= list.size()) {
        KD_WARN << "no meeting at row" << index << "of" << list.size();
        return false;
    }
    *meeting = list.at(index);
    return true;
}

bool CConferencesWidget::meetingWithId(int id, ucmconferenceData *meeting) const
{
    ucmconferenceData key;
    key.id = id;
    const QList<ucmconferenceData> &list = CUCMApiManager::getInstance()->getConferenceList();
    // The key has only its id set, and indexOf finds the meeting through ucmconferenceData's
    // operator==.
    const int index = list.indexOf(key);
    if (index < 0) {
        KD_WARN << "no meeting with id" << id;
        return false;
    }
    *meeting = list.at(index);
    return true;
}

void CConferencesWidget::joinMeeting(const ucmconferenceData &meeting)
{
    KD_LOG << "numericId:" << meeting.numericId;
    // The meeting's number, as text, is the room joined, together with its password.
    emit sigUCMJoinConf(QString::number(meeting.numericId), meeting.confPassword, false, QString());
}

void CConferencesWidget::showEditPage(const ucmconferenceData &meeting)
{
    m_bFormSent = false;
    showPage(m_pSchedulePage);
    // setConferenceId comes last, and showWaiting follows it, because formSubject reads the form's
    // mode and conference id.
    m_pSchedulePage->setMode(CConferencesSchedulePage::EditMeeting);
    m_pSchedulePage->setTitle(meeting.name);
    m_pSchedulePage->setStartTime(meeting.startTime);
    m_pSchedulePage->setDuration(meeting.duration);
    m_pSchedulePage->setNumericId(meeting.numericId);
    m_pSchedulePage->setPassword(meeting.confPassword);
    m_pSchedulePage->setDescription(meeting.remarks);
    m_pSchedulePage->setParticipants(meeting.userIds);
    m_pSchedulePage->setConferenceId(meeting.id);
    showWaiting();
}

// Sends the meeting again unchanged except for its start, which is set to this moment by the
// system clock, not the form's clock.
void CConferencesWidget::startConferenceNow(const ucmconferenceData &meeting)
{
    if (CServerChange::pending(CServerChange::meeting(meeting.id))) {
        KD_LOG << "a change of the meeting is on its way already";
        return;
    }
    ucmconferenceRequest request;
    request.name = meeting.name;
    request.startTime = QDateTime::currentDateTime().toMSecsSinceEpoch();
    request.duration = meeting.duration;
    request.confPassword = meeting.confPassword;
    request.remarks = meeting.remarks;
    request.userIds = meeting.userIds;
    request.id = meeting.id;
    request.numericId = meeting.numericId;
    const CLoginManager &login = CLoginManager::getInstance();
    follow(CUCMApiManager::getInstance()->putConference(login.getServerUrl(), login.getLoginToken(), request));
}

void CConferencesWidget::confirmDeleteConference(const ucmconferenceData &meeting)
{
    confirmChange(meeting, tr("Are you sure to delete the meeting \"%1\"?"), &CUCMApiManager::deleteConference);
}

void CConferencesWidget::confirmTerminateConference(const ucmconferenceData &meeting)
{
    confirmChange(meeting, tr("Are you sure to terminate the meeting \"%1\"?"), &CUCMApiManager::terminateConference);
}

void CConferencesWidget::confirmChange(const ucmconferenceData &meeting, const QString &question, MeetingChange send)
{
    // send is a member-function pointer, either deleteConference or terminateConference, called
    // with the meeting's id as text.
    const QString subject = CServerChange::meeting(meeting.id);
    // A second press while a change of the meeting is on its way makes
    // nothing more; asked first, the answer may come after another started.
    const auto waits = [&subject] {
        if (!CServerChange::pending(subject)) {
            return false;
        }
        KD_LOG << "a change of the meeting is on its way already";
        return true;
    };
    // The check runs twice, once before the dialog and again after an OK. If a change of the same
    // meeting started while the dialog was open, the OK sends nothing.
    if (waits() ||
        AlertDlg::question(this, tr("Note"), question.arg(CServerChangeNotice::shownName(meeting.name)),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok ||
        waits()) {
        return;
    }
    const CLoginManager &login = CLoginManager::getInstance();
    follow((CUCMApiManager::getInstance()->*send)(login.getServerUrl(), login.getLoginToken(),
                                                  QString::number(meeting.id)));
}

void CConferencesWidget::slot_Detail_Edit_clicked(int nId)
{
    ucmconferenceData meeting;
    if (meetingWithId(nId, &meeting)) {
        showEditPage(meeting);
    }
}

void CConferencesWidget::slot_Detail_CallNow_clicked(int nId)
{
    ucmconferenceData meeting;
    if (meetingWithId(nId, &meeting)) {
        startConferenceNow(meeting);
    }
}

void CConferencesWidget::slot_Detail_DeleteEdit_clicked(int nId)
{
    ucmconferenceData meeting;
    if (meetingWithId(nId, &meeting)) {
        confirmDeleteConference(meeting);
    }
}

void CConferencesWidget::slot_Detail_ConfJoin_clicked(int nId)
{
    ucmconferenceData meeting;
    if (meetingWithId(nId, &meeting)) {
        showPage(m_pMainPage);
        joinMeeting(meeting);
    }
}

void CConferencesWidget::slot_Detail_Delete_clicked(int nId)
{
    ucmconferenceData meeting;
    if (meetingWithId(nId, &meeting)) {
        // The detail page's Delete signal terminates the meeting, while DeleteEdit removes it.
        confirmTerminateConference(meeting);
    }
}

void CConferencesWidget::slot_Myroom_ConfJoin_clicked(QString strId)
{
    KD_LOG << "room:" << strId;
    emit sigUCMJoinConf(strId, QString(), false, QString());
}

void CConferencesWidget::slot_MeetingDetail_clicked(int nindex)
{
    ucmconferenceData meeting;
    if (!m_pDetailPage || !meetingAtRow(nindex, &meeting)) {
        return;
    }
    const int kind = CMeetingRules::kindOf(meeting);
    // 1 when someone else booked the meeting, and 0 when the signed-in user did.
    const int notMine = meeting.applicantId != signedInUserId() ? 1 : 0;
    showPage(m_pDetailPage);
    m_pDetailPage->setType(kind);
    m_pDetailPage->setNotMine(notMine);
    m_pDetailPage->setTitle(meeting.name);
    m_pDetailPage->setStartTime(meeting.startTime);
    m_pDetailPage->setDuration(meeting.duration);
    m_pDetailPage->setNumericId(meeting.numericId);
    m_pDetailPage->setPassword(meeting.confPassword);
    m_pDetailPage->setDescription(meeting.remarks);
    m_pDetailPage->setParticipants(meeting.userIds);
    // The conference id is set last and showWaiting reads it, so the page's button reflects a
    // change of this meeting already on its way.
    m_pDetailPage->setConferenceId(meeting.id);
    showWaiting();
}

void CConferencesWidget::slot_Join_clicked(int nindex)
{
    ucmconferenceData meeting;
    if (meetingAtRow(nindex, &meeting)) {
        joinMeeting(meeting);
    }
}

void CConferencesWidget::slot_Delete_clicked(int nindex)
{
    ucmconferenceData meeting;
    if (meetingAtRow(nindex, &meeting)) {
        // As on the detail page, Delete terminates and DeleteEdit deletes.
        confirmTerminateConference(meeting);
    }
}

void CConferencesWidget::slot_Edit_clicked(int nindex)
{
    ucmconferenceData meeting;
    if (meetingAtRow(nindex, &meeting)) {
        showEditPage(meeting);
    }
}

void CConferencesWidget::slot_DeleteEdit_clicked(int nindex)
{
    ucmconferenceData meeting;
    if (meetingAtRow(nindex, &meeting)) {
        confirmDeleteConference(meeting);
    }
}

void CConferencesWidget::slot_updatePage()
{
    // The timer fetches only while the list is on screen. The form and the other pages are left
    // alone.
    if (currentPage() == m_pMainPage) {
        requestConferences();
    }
}

void CConferencesWidget::slotOnLanguageChanged()
{
    m_pMainPage->retranslate();
    m_pMyroomPage->retranslate();
    m_pDetailPage->retranslate();
    m_pSelectuserPage->retranslate();
    m_pSchedulePage->retranslate();
}

void CConferencesWidget::showEvent(QShowEvent *event)
{
    // Shown again after a call: the form comes back as it was left.
    if (m_bShownOnce && !refreshKeepingForm()) {
        m_pSelectuserPage->refreshContacts();
    }
    m_bShownOnce = true;
    // The timer restarts with each show, so the first timed fetch comes a full interval after the
    // widget appears.
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    m_refreshTimer.start();
    CBaseWgt::showEvent(event);
}

void CConferencesWidget::hideEvent(QHideEvent *event)
{
    // While hidden, nothing is fetched on a timer. The next show fetches at once instead.
    m_refreshTimer.stop();
    CBaseWgt::hideEvent(event);
}

} // namespace views
} // namespace kd_app

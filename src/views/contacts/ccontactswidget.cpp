/*
 * Runs the contacts page: the contacts list, the organisation's users list, and a stacked area
 * showing nothing, the add page, or the current contact's details. Both lists are filled from
 * CUCMApiManager's cached lists when its fetch, add and delete signals arrive; fetches are sent
 * only for empty caches, on sign-in token changes and on later shows. Adding and deleting go
 * through CServerChange objects handed to follow, and showWaiting disables the delete button while
 * the current contact has one pending. In picker mode both lists carry ticks, each mirrored into
 * the other through the selectSync slots.
 */
#include "ccontactswidget.h"

#include <QMessageBox>

#include "helpers/clogformat.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cserverchange.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "ui_ccontactswidget.h"
#include "views/base/alertdlg.h"
#include "views/base/cserverchangenotice.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"

namespace kd_app {
namespace views {

using models::CLoginManager;
using models::CServerChange;
using models::CUCMApiManager;

CContactsWidget::CContactsWidget(QWidget *parent) : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CContactsWidget>())
{
    m_pUi->setupUi(this);
    // Each list builds its model and delegate here, before any signal connected below can fill
    // them.
    m_pUi->listView->initView();
    m_pUi->listView_add->initView();
    m_pUi->stackedWidget->setCurrentWidget(m_pUi->page_none);

    CUCMApiManager *api = CUCMApiManager::getInstance();
    connect(m_pUi->lineEdit, &QLineEdit::textChanged, m_pUi->listView_add, &CContactsAddListview::slot_textChanged);
    connect(&CLoginManager::getInstance(), &CLoginManager::sigLoginTokenChanged, this,
            &CContactsWidget::slot_tokenChanged);
    connect(api, &CUCMApiManager::signal_getContacts_succeed, this, &CContactsWidget::slot_getContacts_succeed);
    connect(api, &CUCMApiManager::signal_addContact_succeed, this, &CContactsWidget::slot_addContact_succeed);
    connect(api, &CUCMApiManager::signal_deleteContact_succeed, this, &CContactsWidget::slot_deleteContact_succeed);
    connect(api, &CUCMApiManager::signal_getUsers_succeed, this, &CContactsWidget::slot_getUsers_succeed);
    connect(api, &CUCMApiManager::signal_getUser_succeed, this, &CContactsWidget::slot_getUser_succeed);
    connect(m_pUi->listView, &CContactsListview::signal_current_changed, this, &CContactsWidget::slot_current_changed);
    connect(m_pUi->listView_add, &CContactsAddListview::signal_addContact_begin, this,
            &CContactsWidget::slot_addContact_begin);
    connect(m_pUi->pBt_delete, &QPushButton::clicked, this, &CContactsWidget::slot_deleteContact_begin);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CContactsWidget::slotOnLanguageChanged);
    connect(&CLoginManager::getInstance(), &CLoginManager::sigAvatarDownloadedOk, this,
            &CContactsWidget::slotOnOwnAvatarChanged);
}

CContactsWidget::~CContactsWidget() = default;

CContactsListview *CContactsWidget::contactsList() const
{
    return m_pUi->listView;
}

CContactsAddListview *CContactsWidget::usersList() const
{
    return m_pUi->listView_add;
}

void CContactsWidget::updateDpi(double scale)
{
    // A zero or negative scale falls back to 1.0, so the sheet and lists are never scaled to
    // nothing.
    m_fStretchFactor = scale > 0 ? scale : 1.0;
    setStyleSheet(QString());
    setStyleSheetByScale(QStringLiteral(":/resources/qss/contacts-widget"));
    m_pUi->label_name->adjustSize();
    m_pUi->lineEdit->updateDpi(m_fStretchFactor);
    m_pUi->listView->updateDpi(m_fStretchFactor);
    m_pUi->listView_add->updateDpi(m_fStretchFactor);
}

void CContactsWidget::clearCachedLists()
{
    KD_LOG << "clear users and contacts";
    CUCMApiManager::getInstance()->clearUserList();
    CUCMApiManager::getInstance()->clearContactList();
}

void CContactsWidget::clearLists()
{
    m_pUi->listView->setContacts({});
    m_pUi->listView_add->setUsers({}, {});
    m_pUi->lineEdit->clear();
    m_pUi->stackedWidget->setCurrentWidget(m_pUi->page_none);
}

int CContactsWidget::refreshContactsIfEmpty()
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    const CLoginManager &login = CLoginManager::getInstance();
    // Only empty caches are fetched; a filled cache is kept as it is until clearCachedLists
    // empties it.
    if (api->getUserList().isEmpty()) {
        api->getUsers(login.getServerUrl(), login.getLoginToken());
    }
    if (api->getContactList().isEmpty()) {
        api->getContacts(login.getServerUrl(), login.getLoginToken());
    }
    // The count is the cache's size once the requests are sent, so an answer that arrives later is
    // not in it.
    return api->getContactList().size();
}

void CContactsWidget::refreshContacts()
{
    refreshContactsIfEmpty();
    // Reset after fetching here, so the next showEvent does not ask again.
    m_bShownOnce = false;
}

void CContactsWidget::slot_tokenChanged()
{
    KD_LOG << "picker:" << m_bPickerMode;
    refreshContactsIfEmpty();
}

void CContactsWidget::slot_getContacts_succeed()
{
    const QList<ucmcontactData> &contacts = CUCMApiManager::getInstance()->getContactList();
    m_pUi->listView->setContacts(contacts);
    // The users may have come first, when no contact was known yet.
    m_pUi->listView_add->setContacts(contacts);
    // setContacts rebuilt the model; a visible page with no current row gets the default one, a
    // hidden page leaves that to showEvent.
    if (isVisible() && m_pUi->listView->currentRow() < 0) {
        m_pUi->listView->selectDefaultRow();
    }
}

void CContactsWidget::slot_addContact_succeed()
{
    const ucmcontactData contact = CUCMApiManager::getInstance()->getAddedContact();
    KD_LOG << "userId:" << contact.userId;
    // A second press on "Add" while the first request still waited brings
    // the same contact back: it is listed once.
    if (!m_pUi->listView->hasContact(contact.userId)) {
        m_pUi->listView->addContact(contact);
    }
    // Runs also when the contact was already listed, so the users list marks the user added either
    // way.
    m_pUi->listView_add->setUserAdded(contact.userId);
}

void CContactsWidget::slot_deleteContact_succeed()
{
    // The deleted id comes back as a string and is read as a user id; the cache is trimmed before
    // the list so both agree.
    const int userId = CUCMApiManager::getInstance()->getDeletedContactId().toInt();
    KD_LOG << "userId:" << userId;
    CUCMApiManager::getInstance()->removeContactById(userId);
    // The row of the deleted user goes, whichever row is current by now: the
    // user may have moved on while the request waited.
    m_pUi->listView->removeContactByUserId(userId);
    if (!m_bPickerMode) {
        m_pUi->listView_add->setUserNotAdded(userId);
    }
    // A row is picked again in every case, since the removed row may have been the current one.
    m_pUi->listView->selectDefaultRow();
}

void CContactsWidget::slot_getUsers_succeed()
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    m_pUi->listView_add->setUsers(api->getUserList(), api->getContactList());
}

void CContactsWidget::slot_getUser_succeed()
{
    const ucmuserData user = CUCMApiManager::getInstance()->getUserInfo();
    m_pUi->listView->updateSelf(user);
    m_pUi->listView_add->updateUser(user);
}

void CContactsWidget::slotOnOwnAvatarChanged()
{
    // The server keeps the new picture under the old address, so the cached
    // one would stay on the user's own rows.
    CUCMApiManager *api = CUCMApiManager::getInstance();
    const int ownId = int(CLoginManager::getInstance().getLoginUserInfo().userId);
    QString url;
    // A contact entry's address wins; the last own contact found sets it.
    for (const ucmcontactData &contact : api->getContactList()) {
        if (contact.userId == ownId) {
            url = contact.imageURL;
        }
    }
    // The users list is searched only while no contact gave a non-empty address.
    for (const ucmuserData &user : api->getUserList()) {
        if (url.isEmpty() && user.id == ownId) {
            url = user.imageURL;
        }
    }
    KD_LOG << "own avatar address:" << url;
    // The cached picture under that address is swapped for the downloaded file, so rows drawing
    // from that address get the new one.
    models::CUrlPixmap::getInstance()->replacePixmap(url,
                                                     QPixmap(CLoginManager::getInstance().getLoggedInUserAvatarPath()));
    const int current = m_pUi->listView->currentRow();
    const contactsItemData shown = m_pUi->listView->contactAt(current);
    // The details page is redrawn only when it currently shows the user's own contact.
    if (m_pUi->stackedWidget->currentWidget() == m_pUi->page_info && shown.kind == contactsItemData::Contact &&
        shown.contact.userId == ownId) {
        showContact(shown);
    }
}

void CContactsWidget::slot_ucmapi_error(int errorCode, QString errorInfo)
{
    // The home window shows the server's errors.
    Q_UNUSED(errorCode)
    Q_UNUSED(errorInfo)
}

void CContactsWidget::showContact(const contactsItemData &row)
{
    m_pUi->stackedWidget->setCurrentWidget(m_pUi->page_info);
    const QPixmap avatar = row.avatar;
    // A null avatar clears the picture; otherwise it is stretched to the head widget's size,
    // ignoring its aspect ratio.
    m_pUi->widget_head->setPixmap(
        avatar.isNull() ? QPixmap()
                        : avatar.scaled(m_pUi->widget_head->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_pUi->label_name->setText(row.text);
    m_pUi->label_account_name->setText(row.contact.userName);
    m_pUi->label_callid_name->setText(row.contact.callNumber);
    m_pUi->label_mobile_name->setText(row.contact.cellphone);
    m_pUi->label_email_name->setText(row.contact.email);
    m_pUi->label_telephone_name->setText(row.contact.telephone);
    // The user's own entry (ownerId equal to userId) hides the left panel and the delete and call
    // buttons.
    const bool own = row.contact.ownerId == row.contact.userId;
    for (QWidget *widget : {m_pUi->widget_left, static_cast<QWidget *>(m_pUi->pBt_delete),
                            static_cast<QWidget *>(m_pUi->pBt_video), static_cast<QWidget *>(m_pUi->pBt_audio)}) {
        widget->setVisible(!own);
    }
    // Sets the delete button's state for this contact right away.
    showWaiting();
}

void CContactsWidget::slot_current_changed(int row)
{
    const contactsItemData item = m_pUi->listView->contactAt(row);
    KD_LOG << "row:" << row << "kind:" << item.kind;
    // A NoRow item (row -1 or out of range), the separator and the caption all fall to the default
    // case and show the empty page.
    switch (item.kind) {
    case contactsItemData::Header:
        if (m_pUi->stackedWidget->currentWidget() != m_pUi->page_add) {
            m_pUi->stackedWidget->setCurrentWidget(m_pUi->page_add);
        }
        break;
    case contactsItemData::Contact:
        showContact(item);
        break;
    default:
        m_pUi->stackedWidget->setCurrentWidget(m_pUi->page_none);
        break;
    }
}

void CContactsWidget::slot_addContact_begin(int id)
{
    // A second press while the first is on its way makes nothing more.
    if (CServerChange::pending(CServerChange::contact(id))) {
        KD_LOG << "a change of user" << id << "is on its way already";
        return;
    }
    const CLoginManager &login = CLoginManager::getInstance();
    // follow ignores a null result from postContact.
    follow(CUCMApiManager::getInstance()->postContact(login.getServerUrl(), login.getLoginToken(), id));
}

void CContactsWidget::slot_deleteContact_begin()
{
    // The contact the question names is the one removed, whatever is
    // current once it is answered; unless it has left the list meanwhile
    // (a sign-out empties it).
    const contactsItemData row = m_pUi->listView->currentContact();
    // A second press while the first is on its way makes nothing more;
    // asked first, the answer may come after another started.
    const auto waits = [this, &row] {
        // A change is allowed only for a contact row still in the list with no pending change of
        // its user.
        if (row.kind == contactsItemData::Contact && m_pUi->listView->hasContact(row.contact.userId) &&
            !CServerChange::pending(CServerChange::contact(row.contact.userId))) {
            return false;
        }
        KD_WARN << "No contact is current, or its change is on its way";
        return true;
    };
    // The first waits() skips the question when nothing can be deleted; the second runs after the
    // modal question returns, since a sign-out or another press may have emptied the list or
    // started a change meanwhile. The row captured before asking is the one deleted.
    if (waits() ||
        AlertDlg::question(
            this, tr("Prompt"),
            tr("Are you sure to delete the contact \"%1\"?").arg(CServerChangeNotice::shownName(row.contact.name)),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok ||
        waits()) {
        return;
    }
    const CLoginManager &login = CLoginManager::getInstance();
    // Both the contact record id and the user id go with the request; slot_deleteContact_succeed
    // reads the deleted id back as a user id.
    follow(CUCMApiManager::getInstance()->deleteContact(login.getServerUrl(), login.getLoginToken(),
                                                        QString::number(row.contact.id),
                                                        QString::number(row.contact.userId)));
}

void CContactsWidget::follow(CServerChange *change)
{
    // A null change leaves nothing to wait for.
    if (!change) {
        return;
    }
    CServerChangeNotice::watch(change);
    change->follow(this);
    // showWaiting runs when the change settles and when it is destroyed, so the button comes back
    // even without an outcome.
    connect(change, &CServerChange::settled, this, &CContactsWidget::showWaiting);
    // Also when the sign-in ends before the outcome is known.
    connect(change, &QObject::destroyed, this, &CContactsWidget::showWaiting);
    // The delete button greys out at once, before the server answers.
    showWaiting();
}

void CContactsWidget::showWaiting()
{
    // The users list is repainted on every call, so its rows are drawn again whenever a change
    // starts or ends.
    m_pUi->listView_add->viewport()->update();
    const contactsItemData shown = m_pUi->listView->currentContact();
    // Only a contact row can wait; a fixed row or no current row leaves the button enabled.
    const bool waiting = shown.kind == contactsItemData::Contact &&
                         CServerChange::pending(CServerChange::contact(shown.contact.userId)) != nullptr;
    m_pUi->pBt_delete->setEnabled(!waiting);
    m_pUi->pBt_delete->setToolTip(waiting ? tr("Waiting for the server's answer") : tr("Delete"));
    m_pUi->label_waiting->setText(tr("Waiting..."));
    m_pUi->label_waiting->setVisible(waiting);
}

void CContactsWidget::call(bool isAudioOnly)
{
    const contactsItemData row = m_pUi->listView->currentContact();
    // Fixed rows and an empty selection give nothing to call.
    if (row.kind != contactsItemData::Contact) {
        KD_WARN << "No contact is current";
        return;
    }
    KD_LOG << "callNumber:" << row.contact.callNumber << "isAudioOnly:" << isAudioOnly;
    // Password and peer name stay empty; only the number identifies the callee.
    emit sigUCMP2pCall(row.contact.callNumber, QString(), isAudioOnly, QString());
}

void CContactsWidget::on_pBt_video_clicked()
{
    call(false);
}

void CContactsWidget::on_pBt_audio_clicked()
{
    call(true);
}

void CContactsWidget::slotOnLanguageChanged()
{
    // The fixed rows' texts live in the model, not the form, so they are rewritten apart.
    m_pUi->retranslateUi(this);
    m_pUi->listView->retranslateGroups();
}

void CContactsWidget::enterPickerMode()
{
    m_bPickerMode = true;
    m_pUi->listView->setPickerMode();
    m_pUi->listView_add->setPickerMode();
    // The mirrors are connected only here, so ticks are shared between the lists in picker mode
    // alone.
    connect(m_pUi->listView, &CContactsListview::signal_selectSyncItem, this, &CContactsWidget::slot_selectSyncItem);
    connect(m_pUi->listView_add, &CContactsAddListview::signal_selectSyncItem, this,
            &CContactsWidget::slot_selectSyncItemAdd);
}

QList<int> CContactsWidget::getSelectedUsers() const
{
    // The users list's ticks are the answer; ticks made in the contacts list are mirrored into it.
    return m_pUi->listView_add->getCheckedUserIds();
}

void CContactsWidget::setSelectedUsers(const QList<int> &ids)
{
    // Ignored outside picker mode.
    if (!m_bPickerMode) {
        return;
    }
    m_pUi->listView->setCheckedUsers(ids);
    m_pUi->listView_add->setCheckedUsers(ids);
}

void CContactsWidget::slot_selectSyncItem(int id, bool nselect)
{
    if (m_bPickerMode) {
        m_pUi->listView_add->setUserChecked(id, nselect);
    }
}

void CContactsWidget::slot_selectSyncItemAdd(int id, bool nselect)
{
    if (m_bPickerMode) {
        // CContactsListview::setUserChecked only passes the tick to its model and emits nothing,
        // so a mirrored tick does not bounce back.
        m_pUi->listView->setUserChecked(id, nselect);
    }
}

void CContactsWidget::paintEvent(QPaintEvent *)
{
}

void CContactsWidget::showEvent(QShowEvent *event)
{
    // The first show, and the first after refreshContacts, sends no fetch; later shows fetch any
    // empty cache.
    if (m_bShownOnce) {
        refreshContactsIfEmpty();
    }
    // Only when nothing is current, so a row chosen earlier survives hiding.
    if (m_pUi->listView->currentRow() < 0) {
        m_pUi->listView->selectDefaultRow();
    }
    m_bShownOnce = true;
    CBaseWgt::showEvent(event);
}

void CContactsWidget::hideEvent(QHideEvent *event)
{
    if (m_bPickerMode) {
        // In picker mode every hide resets the flag, so the next show sends no fetch.
        m_bShownOnce = false;
    }
    CBaseWgt::hideEvent(event);
}

} // namespace views
} // namespace kd_app

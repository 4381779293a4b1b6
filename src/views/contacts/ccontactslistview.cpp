/*
 * Shows the contacts model as a list whose first rows are the fixed header, separator and caption
 * made by initGroups, followed by one row per contact. A full refill (setContacts) clears the
 * model, adds the fixed rows again and then the contacts, and only then calls refreshModel, since
 * addRow leaves telling the views to it. Changes of the current row go out as
 * signal_current_changed with the row number or -1; in picker mode a delegate click flips the
 * row's tick and reports it through signal_selectSyncItem instead.
 */
#include "ccontactslistview.h"

#include "helpers/cdisplayname.h"
#include "helpers/clogformat.h"
#include "views/contacts/ccontactsdelegate.h"

CContactsListview::CContactsListview(QWidget *parent) : QListView(parent)
{
    // Mouse tracking gives move events without a pressed button, so the hovered row follows the
    // pointer.
    setMouseTracking(true);
    // The row under the mouse is drawn apart, which hover events tell.
    viewport()->setAttribute(Qt::WA_Hover);
}

CContactsListview::~CContactsListview() = default;

void CContactsListview::initView()
{
    m_pModel = new CContactsListmodel(this);
    m_pDelegate = new CContactsDelegate(this);
    setModel(m_pModel);
    setItemDelegate(m_pDelegate);
    // The fixed rows go in before the first refreshModel, so the view shows them before any
    // contact arrives.
    initGroups();
    m_pModel->refreshModel();
    connect(m_pDelegate, &CContactsDelegate::signal_selectContactItem, this,
            &CContactsListview::slot_selectContactItem);
}

void CContactsListview::initGroups()
{
    const int kinds[] = {contactsItemData::Header, contactsItemData::Separator, contactsItemData::Caption};
    // The header's text depends on m_bPickerMode at the time of the call; retranslateGroups
    // rewrites it later.
    const QString texts[] = {m_bPickerMode ? tr("Organization") : tr("Add contacts"), QString(), tr("My contacts")};
    for (int i = 0; i < 3; ++i) {
        contactsItemData row;
        row.kind = kinds[i];
        row.text = texts[i];
        m_pModel->addRow(row);
    }
}

QString CContactsListview::contactText(const ucmcontactData &contact) const
{
    const QString name = kd_app::helpers::CDisplayName::isolated(contact.name);
    // A contact whose ownerId equals its userId is the signed-in user's own entry and gets the
    // "(Me)" suffix.
    return contact.ownerId == contact.userId ? name + tr("(Me)") : name;
}

contactsItemData CContactsListview::contactRow(const ucmcontactData &contact, const QString &url) const
{
    contactsItemData row;
    row.kind = contactsItemData::Contact;
    row.text = contactText(contact);
    row.contact = contact;
    row.avatarUrl = url;
    return row;
}

void CContactsListview::setContacts(const QList<ucmcontactData> &contacts)
{
    KD_LOG << "contacts:" << contacts.size();
    m_pModel->clear();
    initGroups();
    for (const ucmcontactData &contact : contacts) {
        // Rows from a full list take the contact's imageURL as their awaited avatar address, while
        // addContact leaves it empty.
        m_pModel->addRow(contactRow(contact, contact.imageURL));
    }
    m_pModel->refreshModel();
}

bool CContactsListview::hasContact(int userId) const
{
    return m_pModel->indexOfUser(userId) >= 0;
}

void CContactsListview::addContact(const ucmcontactData &contact)
{
    m_pModel->appendRow(contactRow(contact, QString()));
}

void CContactsListview::removeContactByUserId(int userId)
{
    m_pModel->removeByUserId(userId);
}

void CContactsListview::removeCurrentContact()
{
    m_pModel->removeRowAt(currentIndex());
}

int CContactsListview::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

contactsItemData CContactsListview::currentContact() const
{
    return contactAt(currentRow());
}

contactsItemData CContactsListview::contactAt(int row) const
{
    return m_pModel->rowAt(row);
}

void CContactsListview::retranslateGroups()
{
    if (m_pModel->rowCount() < kFirstContactRow) {
        m_pModel->refreshModel();
        return;
    }
    m_pModel->setData(m_pModel->index(0, 0), m_bPickerMode ? tr("Organization") : tr("Add contacts"),
                      CContactsListmodel::TextRole);
    m_pModel->setData(m_pModel->index(2, 0), tr("My contacts"), CContactsListmodel::TextRole);
    // Only the row at kFirstContactRow gets its text rebuilt, so its "(Me)" suffix follows the new
    // language; other contact rows keep theirs.
    if (m_pModel->rowCount() > kFirstContactRow) {
        const QModelIndex first = m_pModel->index(kFirstContactRow, 0);
        const ucmcontactData contact = m_pModel->rowAt(kFirstContactRow).contact;
        m_pModel->setData(first, contactText(contact), CContactsListmodel::TextRole);
    }
    m_pModel->refreshModel();
}

void CContactsListview::selectDefaultRow()
{
    // The first contact row is chosen only when more than one contact follows the fixed rows; with
    // one contact or none, row 0 (the header) is chosen.
    const int row = m_pModel->rowCount() > kFirstContactRow + 1 ? kFirstContactRow : 0;
    KD_LOG << "row:" << row << "picker:" << m_bPickerMode;
    // No current index is set in picker mode; the header's row number is announced directly
    // instead.
    if (m_bPickerMode) {
        emit signal_current_changed(0);
        return;
    }
    setCurrentIndex(m_pModel->index(row, 0));
}

void CContactsListview::setPickerMode()
{
    m_bPickerMode = true;
    m_pDelegate->setPickerMode();
    m_pModel->setPickerMode();
    // The header reads as the picker's before the contacts come.
    retranslateGroups();
}

void CContactsListview::setCheckedUsers(const QList<int> &userIds)
{
    m_pModel->setCheckedUsers(userIds);
}

void CContactsListview::setUserChecked(int userId, bool ticked)
{
    m_pModel->setUserChecked(userId, ticked);
}

void CContactsListview::updateSelf(const ucmuserData &user)
{
    m_pModel->updateContact(user.id, user.imageURL,
                            kd_app::helpers::CDisplayName::isolated(user.displayName) + tr("(Me)"));
}

void CContactsListview::updateDpi(double scale)
{
    m_pDelegate->updateDpi(scale);
    m_pModel->refreshModel();
}

void CContactsListview::slot_selectContactItem(QModelIndex index)
{
    if (!m_bPickerMode) {
        return;
    }
    // The new tick is the opposite of the stored one; it goes to the model and, with the user id,
    // to the other list.
    const bool ticked = !index.data(CContactsListmodel::TickedRole).toBool();
    const ucmcontactData contact = index.data(CContactsListmodel::ContactRole).value<ucmcontactData>();
    m_pModel->setData(index, ticked, CContactsListmodel::TickedRole);
    m_pModel->refreshModel();
    emit signal_selectSyncItem(contact.userId, ticked);
}

void CContactsListview::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // An invalid index is reported as -1, which rowAt answers with a NoRow row.
    emit signal_current_changed(current.isValid() ? current.row() : -1);
}

/*
 * Keeps the contacts list's rows, which mix contacts with separator and caption rows told apart by
 * kind, and answers views through its custom roles. Only Contact rows take an avatar, can be
 * ticked, or are matched by user id. Unlike the add list, most changes here reset the whole model.
 * appendRow inserts one row with insert signals, while addRow and clear emit nothing. The
 * CAvatarListModel base's waiting rows are reindexed after each removal or URL change.
 */
#include "ccontactslistmodel.h"

namespace {

ucmcontactData contactOf(const QVariant &value)
{
    // A value that holds no contact gives a default contact.
    return value.canConvert<ucmcontactData>() ? value.value<ucmcontactData>() : ucmcontactData();
}

} // namespace

CContactsListmodel::CContactsListmodel(QObject *parent) : CAvatarListModel(parent, AvatarRole)
{
}

CContactsListmodel::~CContactsListmodel() = default;

void CContactsListmodel::addRow(const contactsItemData &row)
{
    m_rows.append(row);
    // Separators and captions take no avatar, but are still passed to rememberWaitingRow.
    if (row.kind == contactsItemData::Contact) {
        takeAvatar(m_rows.size() - 1);
    }
    rememberWaitingRow(m_rows.size() - 1);
}

void CContactsListmodel::appendRow(const contactsItemData &row)
{
    // The row is inserted at the end, at position size().
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    addRow(row);
    endInsertRows();
}

void CContactsListmodel::clear()
{
    m_rows.clear();
    forgetWaitingRows();
}

void CContactsListmodel::removeRowAt(const QModelIndex &index)
{
    // The reset happens even for an invalid index, so views are told either way.
    beginResetModel();
    if (index.isValid() && index.row() < m_rows.size()) {
        m_rows.remove(index.row());
        // The rows after the removed one move up, so the base's waiting indices are rebuilt.
        indexWaitingRows();
    }
    endResetModel();
}

int CContactsListmodel::indexOfUser(int userId) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        // Separators and captions are skipped, since their contact field carries no real user.
        if (m_rows.at(row).kind == contactsItemData::Contact && m_rows.at(row).contact.userId == userId) {
            return row;
        }
    }
    return -1;
}

void CContactsListmodel::removeByUserId(int userId)
{
    beginResetModel();
    const int row = indexOfUser(userId);
    if (row >= 0) {
        m_rows.remove(row);
        indexWaitingRows();
    }
    endResetModel();
}

void CContactsListmodel::setPickerMode()
{
    beginResetModel();
    m_bPickerMode = true;
    endResetModel();
}

void CContactsListmodel::setCheckedUsers(const QList<int> &userIds)
{
    if (!m_bPickerMode) {
        return;
    }
    beginResetModel();
    // Ticks here are reported by a full reset, not by row changes.
    m_ticked = QSet<int>(userIds.cbegin(), userIds.cend());
    endResetModel();
}

void CContactsListmodel::setUserChecked(int userId, bool ticked)
{
    if (!m_bPickerMode) {
        return;
    }
    beginResetModel();
    if (ticked) {
        m_ticked.insert(userId);
    } else {
        m_ticked.remove(userId);
    }
    endResetModel();
}

void CContactsListmodel::updateContact(int userId, const QString &url, const QString &name)
{
    // The reset runs even when the user is not listed.
    beginResetModel();
    const int row = indexOfUser(userId);
    if (row >= 0) {
        contactsItemData &item = m_rows[row];
        if (item.text != name) {
            item.text = name;
            item.contact.userName = name;
        }
        if (item.avatarUrl != url) {
            item.avatarUrl = url;
            item.contact.imageURL = url;
            takeAvatar(row);
            indexWaitingRows();
        }
    }
    endResetModel();
}

contactsItemData CContactsListmodel::rowAt(int row) const
{
    // An out-of-range row gives a default-constructed item rather than failing.
    if (row < 0 || row >= m_rows.size()) {
        return contactsItemData();
    }
    return m_rows.at(row);
}

int CContactsListmodel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CContactsListmodel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return QVariant();
    }
    const contactsItemData &row = m_rows.at(index.row());
    switch (role) {
    case TextRole:
        return row.text;
    case KindRole:
        return row.kind;
    case AvatarRole:
        return row.avatar;
    case ContactRole:
        return QVariant::fromValue(row.contact);
    case TickedRole:
        // Only Contact rows can report a tick.
        return row.kind == contactsItemData::Contact && m_ticked.contains(row.contact.userId);
    default:
        return QVariant();
    }
}

bool CContactsListmodel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return false;
    }
    contactsItemData &row = m_rows[index.row()];
    switch (role) {
    case TextRole:
        row.text = value.toString();
        break;
    case KindRole:
        row.kind = value.toInt();
        break;
    case AvatarRole:
        row.avatar = pixmapOf(value);
        break;
    case ContactRole:
        row.contact = contactOf(value);
        break;
    case TickedRole:
        // A tick on a separator or caption is refused with false and no signal.
        if (row.kind != contactsItemData::Contact) {
            return false;
        }
        if (value.toBool()) {
            m_ticked.insert(row.contact.userId);
        } else {
            m_ticked.remove(row.contact.userId);
        }
        break;
    default:
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CContactsListmodel::flags(const QModelIndex &index) const
{
    // In picker mode no row is selectable or enabled; otherwise only separators and captions are
    // inert.
    if (m_bPickerMode) {
        return Qt::NoItemFlags;
    }
    if (index.isValid() && index.row() < m_rows.size()) {
        const int kind = m_rows.at(index.row()).kind;
        if (kind == contactsItemData::Separator || kind == contactsItemData::Caption) {
            return Qt::NoItemFlags;
        }
    }
    // Contact rows get QAbstractListModel's default, selectable and enabled.
    return QAbstractListModel::flags(index);
}

/*
 * Keeps the add-contacts list's rows, one per organisation user, and answers the view and delegate
 * through its custom roles. Avatars are left to the CAvatarListModel base through takeAvatar and
 * the waiting-row calls, which follow each change of rows or URLs. Ticks are a set of user ids
 * kept apart from the rows, while added marks live on each row. Both are reported with dataChanged
 * over the rows touched, not with a reset, and bulk filling through addUser and clear sends no
 * model signals at all.
 */
#include "ccontactsaddlistmodel.h"

#include <algorithm>

namespace {

ucmuserData userOf(const QVariant &value)
{
    // A value that holds no ucmuserData gives a default user instead of failing.
    return value.canConvert<ucmuserData>() ? value.value<ucmuserData>() : ucmuserData();
}

} // namespace

CContactsAddListmodel::CContactsAddListmodel(QObject *parent) : CAvatarListModel(parent, AvatarRole)
{
}

CContactsAddListmodel::~CContactsAddListmodel() = default;

void CContactsAddListmodel::addUser(const contactsAddItemData &row)
{
    m_rows.append(row);
    // The new row is the last one, so both base calls get its index as size()-1.
    takeAvatar(m_rows.size() - 1);
    rememberWaitingRow(m_rows.size() - 1);
}

void CContactsAddListmodel::clear()
{
    m_rows.clear();
    // The base's waiting rows are forgotten as well, since their indices no longer name rows.
    forgetWaitingRows();
}

void CContactsAddListmodel::setPickerMode()
{
    // A reset is used because every row's painting and its TickedRole answer change at once.
    beginResetModel();
    m_bPickerMode = true;
    endResetModel();
}

int CContactsAddListmodel::indexOfUser(int id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        // This is a linear scan that returns the first match, or -1 when the user is not listed.
        if (m_rows.at(row).user.id == id) {
            return row;
        }
    }
    return -1;
}

void CContactsAddListmodel::emitRowsChanged(int first, int last, const QVector<int> &roles)
{
    // An empty model gives first 0 and last -1, and then no signal is sent.
    if (first <= last) {
        emit dataChanged(index(first, 0), index(last, 0), roles);
    }
}

// Tick and added marks change single rows in place: a reset would take the
// user's scroll position in a long list with it.
void CContactsAddListmodel::setCheckedUsers(const QList<int> &ids)
{
    if (!m_bPickerMode) {
        return;
    }
    // The whole set is replaced, and ids with no row are kept for when the list is filled.
    m_ticked = QSet<int>(ids.cbegin(), ids.cend());
    emitRowsChanged(0, m_rows.size() - 1, {TickedRole});
}

void CContactsAddListmodel::setUserChecked(int id, bool ticked)
{
    if (!m_bPickerMode) {
        return;
    }
    if (ticked) {
        m_ticked.insert(id);
    } else {
        m_ticked.remove(id);
    }
    // For a user not in the list, the set still changes but no row is reported.
    const int row = indexOfUser(id);
    if (row >= 0) {
        emitRowsChanged(row, row, {TickedRole});
    }
}

QList<int> CContactsAddListmodel::getCheckedUserIds() const
{
    QList<int> ids;
    // For example, with ticks {7,3,9} and rows 9,5,7: the listed ones are [9,7] and the rest is
    // [3], giving [9,7,3]. Because remove() succeeds only once per id, duplicate rows count one
    // time.
    QSet<int> unlisted = m_ticked;
    for (const contactsAddItemData &row : m_rows) {
        if (unlisted.remove(row.user.id)) {
            ids.append(row.user.id);
        }
    }
    QList<int> rest(unlisted.cbegin(), unlisted.cend());
    // The rest is sorted because QSet's iteration order is unspecified, and this keeps the result
    // stable.
    std::sort(rest.begin(), rest.end());
    return ids + rest;
}

void CContactsAddListmodel::updateUser(int id, const QString &url, const QString &name)
{
    const int row = indexOfUser(id);
    if (row < 0) {
        return;
    }
    contactsAddItemData &item = m_rows[row];
    if (item.text != name) {
        item.text = name;
        item.user.displayName = name;
    }
    // Only a changed URL loads the avatar again and reindexes the waiting rows, so renaming alone
    // keeps the current image.
    if (item.avatarUrl != url) {
        item.avatarUrl = url;
        item.user.imageURL = url;
        takeAvatar(row);
        indexWaitingRows();
    }
    // An empty roles list tells views that any role of the row may have changed.
    emitRowsChanged(row, row, {});
}

void CContactsAddListmodel::setAdded(int id, bool added)
{
    const int row = indexOfUser(id);
    if (row >= 0) {
        m_rows[row].added = added;
        emitRowsChanged(row, row, {AddedRole});
    }
}

void CContactsAddListmodel::setUserAdded(int id)
{
    setAdded(id, true);
}

void CContactsAddListmodel::setUserNotAdded(int id)
{
    setAdded(id, false);
}

void CContactsAddListmodel::setAddedUsers(const QSet<int> &userIds)
{
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool added = userIds.contains(m_rows.at(row).user.id);
        if (m_rows.at(row).added != added) {
            m_rows[row].added = added;
            // first and last cover the outermost changed rows. For example, if rows 2 and 8
            // change, one signal covers 2..8, unchanged rows between them included.
            first = first < 0 ? row : first;
            last = row;
        }
    }
    if (first >= 0) {
        emitRowsChanged(first, last, {AddedRole});
    }
}

int CContactsAddListmodel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CContactsAddListmodel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return QVariant();
    }
    const contactsAddItemData &row = m_rows.at(index.row());
    switch (role) {
    case TextRole:
        return row.text;
    case AddedRole:
        return row.added;
    case AvatarRole:
        return row.avatar;
    case UserRole:
        return QVariant::fromValue(row.user);
    case TickedRole:
        // The tick comes from the id set, so it survives the list being filled again.
        return m_ticked.contains(row.user.id);
    default:
        return QVariant();
    }
}

bool CContactsAddListmodel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return false;
    }
    contactsAddItemData &row = m_rows[index.row()];
    switch (role) {
    case TextRole:
        row.text = value.toString();
        break;
    case AddedRole:
        row.added = value.toBool();
        break;
    case AvatarRole:
        row.avatar = pixmapOf(value);
        break;
    case UserRole:
        row.user = userOf(value);
        break;
    case TickedRole:
        // Unlike setUserChecked, a tick set through setData is applied even outside picker mode.
        if (value.toBool()) {
            m_ticked.insert(row.user.id);
        } else {
            m_ticked.remove(row.user.id);
        }
        break;
    default:
        return false;
    }
    // No roles are given, so views treat every role of the row as changed.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CContactsAddListmodel::flags(const QModelIndex &) const
{
    // No row is selectable or enabled; the delegate handles presses itself.
    return Qt::NoItemFlags;
}

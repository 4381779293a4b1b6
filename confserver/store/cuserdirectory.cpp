/*
 * Holds users as JSON objects keyed by id, their JPEG avatars, and contacts that link an owner to
 * a user, and turns stored records into the objects the API returns. loadSeed rebuilds all of it
 * from a seed. addGenerated appends users without avatars, which avatar makes on first request.
 * Lookups by account, room or call number scan users in ascending id order and return the first
 * match, or 0. Nothing here locks, so callers must keep calls from overlapping.
 */
#include "store/cuserdirectory.h"

#include "pictures/cavatarimage.h"

namespace confserver {

void CUserDirectory::loadSeed(const QJsonObject &seed, qint64 nowMs)
{
    m_organisation = seed.value("organisation").toObject();
    // Everything is cleared first, so a second seed replaces the first rather than merging with
    // it; contact ids restart at 1 below.
    m_users.clear();
    m_avatars.clear();
    m_contacts.clear();
    for (const QJsonValue &value : seed.value("users").toArray()) {
        QJsonObject user = value.toObject();
        const int id = user.value("id").toInt();
        // Users without a positive id are skipped, which keeps 0 free as the lookups' answer for
        // no user.
        if (id <= 0) {
            continue;
        }
        // A seed user without a modification time gets now in whole seconds, e.g. nowMs 12345
        // gives 12.
        if (!user.contains("lastModifiedTime")) {
            user["lastModifiedTime"] = double(nowMs / 1000);
        }
        // A duplicate id in the seed overwrites the earlier user and its avatar.
        m_users[id] = user;
        m_avatars[id] = CAvatarImage::jpeg(id, user.value("avatarColor").toString());
    }
    m_nextContactId = 1;
    for (const QJsonValue &value : seed.value("contacts").toArray()) {
        const QJsonObject contact = value.toObject();
        const int ownerId = contact.value("ownerId").toInt();
        const int userId = contact.value("userId").toInt();
        // Contacts whose owner or user was not loaded are dropped; kept ones get ids 1, 2, 3… in
        // seed order.
        if (m_users.count(ownerId) && m_users.count(userId)) {
            m_contacts[m_nextContactId++] = {ownerId, userId};
        }
    }
}

void CUserDirectory::addGenerated(int count, qint64 nowMs)
{
    static const char *const givenNames[] = {"Anna", "Ben",  "Carla", "Dmitri", "Elif",  "Farah", "Goran", "Hana",
                                             "Ivo",  "Jana", "Kenji", "Lena",   "Malik", "Nora",  "Oskar", "Pia"};
    static const char *const familyNames[] = {"Berg",   "Lindqvist", "Novak",  "Sato", "Okafor", "Meyer", "Costa",
                                              "Horvat", "Kaya",      "Brandt", "Ito",  "Silva",  "Weber"};
    // std::map keeps keys sorted, so rbegin is the highest id and new ids follow it, e.g. users 1
    // to 5 make the first generated user 6.
    int id = m_users.empty() ? 1 : m_users.rbegin()->first + 1;
    for (int i = 0; i < count; ++i, ++id) {
        QJsonObject user;
        user["id"] = id;
        user["name"] = QStringLiteral("user%1").arg(id);
        user["password"] = QStringLiteral("Harbour#2026");
        // The given name changes with every user and the family name every 16 users, e.g. i = 17
        // gives givenNames[1] and familyNames[1]; the id appended keeps each display name
        // distinct.
        user["displayName"] = QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(givenNames[i % 16]), QLatin1String(familyNames[(i / 16) % 13]))
                                  .arg(id);
        user["email"] = QStringLiteral("user%1@harbourline.example").arg(id);
        // Call number and room are offsets of the id, e.g. id 6 gives 700006 and 9700006; the SIP
        // name equals the call number.
        user["callNumber"] = QString::number(700000 + id);
        user["vmr"] = QString::number(9700000 + id);
        user["sipUserName"] = user["callNumber"];
        user["status"] = 1;
        user["lastModifiedTime"] = double(nowMs / 1000);
        m_users[id] = user;
    }
}

bool CUserDirectory::isNamed(const QJsonObject &user, const QString &account)
{
    // An empty account never matches, not even a user whose name or mail is empty.
    return !account.isEmpty() &&
           (user.value("name").toString() == account || user.value("email").toString() == account);
}

int CUserDirectory::byAccount(const QString &account) const
{
    // Linear scan in id order: when two users share a name or mail, the lowest id wins.
    for (const auto &user : m_users) {
        if (isNamed(user.second, account)) {
            return user.first;
        }
    }
    return 0;
}

int CUserDirectory::byRoom(const QString &number) const
{
    for (const auto &user : m_users) {
        // An empty number matches no user, so it always yields 0.
        if (!number.isEmpty() && user.second.value("vmr").toString() == number) {
            return user.first;
        }
    }
    return 0;
}

int CUserDirectory::byCallNumber(const QString &number) const
{
    for (const auto &user : m_users) {
        if (!number.isEmpty() && user.second.value("callNumber").toString() == number) {
            return user.first;
        }
    }
    return 0;
}

QString CUserDirectory::avatarPath(int userId)
{
    return QStringLiteral("/userFiles/avatar/%1.jpg").arg(userId);
}

QJsonObject CUserDirectory::userJson(const QJsonObject &stored) const
{
    static const char *const texts[] = {"name",        "displayName",      "email", "telephone",   "cellphone",
                                        "description", "callNumber",       "vmr",   "sipUserName", "sipAuthName",
                                        "sipPassword", "companyShortName", "dept"};
    QJsonObject user;
    const int id = stored.value("id").toInt();
    user["id"] = id;
    // Text fields that are missing or not strings come out as empty strings, so every listed key
    // is always present.
    for (const char *key : texts) {
        user[key] = stored.value(key).toString();
    }
    // The user's own company short name wins; otherwise the organisation's is used.
    if (user.value("companyShortName").toString().isEmpty()) {
        user["companyShortName"] = m_organisation.value("companyShortName").toString();
    }
    // Passwords never leave the server.
    user["password"] = QString();
    // The image URL is always the avatar path, whether or not an avatar has been made yet.
    user["imageURL"] = avatarPath(id);
    user["lastModifiedTime"] = stored.value("lastModifiedTime");
    user["systemmanager"] = stored.value("systemmanager").toBool();
    // Defaults when the stored record lacks the field: status 1, passwordModifiedByUser true,
    // company 1, endpointId id + 1000 (user 6 gets 1006).
    user["status"] = stored.value("status").toInt(1);
    user["passwordModifiedByUser"] = stored.value("passwordModifiedByUser").toBool(true);
    user["company"] = m_organisation.value("company").toInt(1);
    user["endpointId"] = stored.value("endpointId").toInt(id + 1000);
    return user;
}

QJsonObject CUserDirectory::contactJson(int contactId, int ownerId, int userId, bool online) const
{
    // at() throws std::out_of_range for an unknown userId, so callers must pass an existing user.
    const QJsonObject &user = m_users.at(userId);
    QJsonObject contact;
    contact["id"] = contactId;
    contact["name"] = user.value("displayName").toString();
    contact["ownerId"] = ownerId;
    contact["email"] = user.value("email").toString();
    contact["telephone"] = user.value("telephone").toString();
    contact["cellphone"] = user.value("cellphone").toString();
    contact["userId"] = userId;
    contact["lastModifiedTime"] = user.value("lastModifiedTime");
    contact["userName"] = user.value("name").toString();
    contact["h323ConfNumber"] = user.value("callNumber").toString();
    contact["sipConfNumber"] = user.value("sipUserName").toString();
    contact["pstn"] = user.value("telephone").toString();
    contact["callNumber"] = user.value("callNumber").toString();
    contact["imageURL"] = avatarPath(userId);
    contact["status"] = online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    return contact;
}

QJsonObject CUserDirectory::personJson(int userId) const
{
    QJsonObject person;
    person["id"] = userId;
    // An unknown user still yields an object holding its id, so a meeting naming a deleted user
    // keeps that entry.
    const auto found = m_users.find(userId);
    if (found != m_users.end()) {
        person["name"] = found->second.value("name").toString();
        person["displayName"] = found->second.value("displayName").toString();
    }
    return person;
}

QJsonObject CUserDirectory::meetingJson(const QJsonObject &stored) const
{
    QJsonObject meeting;
    for (const char *key : {"id", "name", "startTime", "duration", "numericId", "confPassword", "remarks", "status"}) {
        // Listed fields are copied as stored, without converting their types.
        meeting[key] = stored.value(key);
    }
    QJsonArray users;
    for (const QJsonValue &id : stored.value("userIds").toArray()) {
        // Each attendee id becomes a small {id, name, displayName} object from personJson.
        users.append(personJson(id.toInt()));
    }
    meeting["users"] = users;
    meeting["applicant"] = personJson(stored.value("applicantId").toInt());
    return meeting;
}

std::vector<std::pair<int, int>> CUserDirectory::contactsOf(int ownerId) const
{
    std::vector<std::pair<int, int>> contacts;
    // Scans every contact in contact-id order, so the cost grows with all contacts, not just the
    // owner's.
    for (const auto &contact : m_contacts) {
        if (contact.second.first == ownerId) {
            contacts.emplace_back(contact.first, contact.second.second);
        }
    }
    return contacts;
}

int CUserDirectory::addContact(int ownerId, int userId)
{
    // Adding a pair that already exists returns its id instead of a duplicate.
    for (const auto &contact : m_contacts) {
        if (contact.second == std::make_pair(ownerId, userId)) {
            return contact.first;
        }
    }
    // Contact ids only increase and are not reused after deleteContact.
    const int contactId = m_nextContactId++;
    m_contacts[contactId] = {ownerId, userId};
    return contactId;
}

int CUserDirectory::contactOwner(int contactId) const
{
    const auto found = m_contacts.find(contactId);
    // 0 stands for no contact, as the user lookups use it for no user.
    return found == m_contacts.end() ? 0 : found->second.first;
}

QByteArray CUserDirectory::avatar(int userId)
{
    const auto found = m_avatars.find(userId);
    // A stored avatar, made from the seed or set by setAvatar, is returned first.
    if (found != m_avatars.end()) {
        return found->second;
    }
    // Generated users get their picture when it is first asked for.
    const auto user = m_users.find(userId);
    if (user == m_users.end()) {
        return QByteArray();
    }
    // The image made here is stored, so later requests return these bytes without making them
    // again.
    return m_avatars[userId] = CAvatarImage::jpeg(userId, user->second.value("avatarColor").toString());
}

QByteArray CUserDirectory::keptAvatar(int userId) const
{
    // Unlike avatar, this never makes an image, which lets it be const.
    const auto found = m_avatars.find(userId);
    return found == m_avatars.end() ? QByteArray() : found->second;
}

} // namespace confserver

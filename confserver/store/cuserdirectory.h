#pragma once

#include <map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace confserver {

// The organisation's users, their avatars and each user's contacts, and how
// they are shown to others. No lock of its own: users are read with the
// sign-ins and meetings of the store, under the store's lock.
class CUserDirectory
{
public:
    std::map<int, QJsonObject> &users() { return m_users; }
    const std::map<int, QJsonObject> &users() const { return m_users; }
    const QJsonObject &organisation() const { return m_organisation; }

    // Replaces everything with a seed's organisation, users and contacts.
    void loadSeed(const QJsonObject &seed, qint64 nowMs);
    // Users in bulk (benchmarks, demos) with names that share parts, as real
    // names do; their avatars are made when first asked for.
    void addGenerated(int count, qint64 nowMs);

    // Whether a user signs in with this account name: the user's name or mail address.
    static bool isNamed(const QJsonObject &user, const QString &account);
    // The user signing in with this account name (the user's name or mail
    // address); 0 for none.
    int byAccount(const QString &account) const;
    // The user whose personal room (vmr) or direct-call number this is; 0 when none.
    int byRoom(const QString &number) const;
    int byCallNumber(const QString &number) const;

    // The user as the REST API shows it.
    QJsonObject userJson(const QJsonObject &stored) const;
    QJsonObject personJson(int userId) const;
    // A meeting as the REST API shows it, with its people.
    QJsonObject meetingJson(const QJsonObject &stored) const;
    QJsonObject contactJson(int contactId, int ownerId, int userId, bool online) const;
    static QString avatarPath(int userId);

    // The owner's contacts: contact id and user.
    std::vector<std::pair<int, int>> contactsOf(int ownerId) const;
    // The owner's contact of the user, a new one when there is none.
    int addContact(int ownerId, int userId);
    // The contact's owner; 0 when there is no such contact.
    int contactOwner(int contactId) const;
    void deleteContact(int contactId) { m_contacts.erase(contactId); }

    // The user's avatar as JPEG data, made on first use for generated users;
    // empty when the user is unknown.
    QByteArray avatar(int userId);
    // The avatar kept, none made; empty when there is none.
    QByteArray keptAvatar(int userId) const;
    void setAvatar(int userId, const QByteArray &jpeg) { m_avatars[userId] = jpeg; }

private:
    QJsonObject m_organisation;
    std::map<int, QJsonObject> m_users;
    std::map<int, QByteArray> m_avatars;
    // contact id -> {ownerId, userId}
    std::map<int, std::pair<int, int>> m_contacts;
    int m_nextContactId = 1;
};

} // namespace confserver

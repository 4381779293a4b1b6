#pragma once

#include <QByteArray>
#include <QString>

// The members the tests seed a local server's store with, and sign in as:
// who they are, and a seed of them with what else a test gives.
namespace kdtest {

// One member of a seed: its id, account name, password and display name.
struct CTestMember
{
    int id;
    const char *name;
    const char *password;
    const char *displayName;

    // Its entry in the seed's "users": more fields (JSON members, such as
    // `"vmr": "9001"`) follow the four.
    QByteArray entry(const QByteArray &more = QByteArray()) const
    {
        return "{\"id\": " + QByteArray::number(id) + ", \"name\": \"" + name + "\", \"password\": \"" + password +
               "\", \"displayName\": \"" + displayName + '"' + (more.isEmpty() ? QByteArray() : ", " + more) + '}';
    }
    // The same member shown under another name.
    constexpr CTestMember shownAs(const char *name) const { return CTestMember{id, this->name, password, name}; }
    // The body of its sign-in to the engine API.
    QByteArray signInBody() const
    {
        return "{\"account\": \"" + QByteArray(name) + "\", \"password\": \"" + password + "\"}";
    }
};

constexpr CTestMember kAlice{1, "alice", "Alice2026!", "Alice"};
constexpr CTestMember kBob{2, "bob", "Bob2026!", "Bob"};
constexpr CTestMember kCarol{3, "carol", "Carol2026!", "Carol"};
constexpr CTestMember kDora{4, "dora", "Dora2026!", "Dora"};

// A store's seed: its members, and the users, meetings, contacts and other
// fields a test gives as JSON text, each entry as the seed writes it.
class CTestSeed
{
public:
    CTestSeed &member(const CTestMember &member, const QByteArray &more = QByteArray())
    {
        return users(member.entry(more));
    }
    // Entries of the "users" array, separated by commas.
    CTestSeed &users(const QByteArray &entries) { return add(m_users, entries); }
    // Entries of the "meetings" array.
    CTestSeed &meetings(const QByteArray &entries) { return add(m_meetings, entries); }
    // Entries of the "contacts" array.
    CTestSeed &contacts(const QByteArray &entries) { return add(m_contacts, entries); }
    // Another member of the seed's top object ("organisation", "firstMeetingNumber"...), its value as JSON.
    CTestSeed &field(const char *name, const QByteArray &value)
    {
        m_fields += "\"" + QByteArray(name) + "\": " + value + ",\n";
        return *this;
    }

    QByteArray json() const
    {
        QByteArray seed = "{\n" + m_fields + "\"users\": [\n" + m_users + "\n]";
        if (!m_contacts.isEmpty()) {
            seed += ",\n\"contacts\": [\n" + m_contacts + "\n]";
        }
        if (!m_meetings.isEmpty()) {
            seed += ",\n\"meetings\": [\n" + m_meetings + "\n]";
        }
        return seed + "\n}";
    }
    operator QByteArray() const { return json(); }

private:
    CTestSeed &add(QByteArray &list, const QByteArray &entries)
    {
        if (!entries.isEmpty()) {
            list += (list.isEmpty() ? QByteArray() : QByteArray(",\n")) + entries;
        }
        return *this;
    }

    QByteArray m_fields;
    QByteArray m_users;
    QByteArray m_meetings;
    QByteArray m_contacts;
};

// The seed of alice and bob, with the meetings given.
inline QByteArray twoMembers(const QByteArray &meetings = QByteArray())
{
    return CTestSeed().member(kAlice).member(kBob).meetings(meetings);
}

// Harbour, an organisation of alice, bob and carol: alice has herself and
// bob among her contacts, and carol is one she may add.
inline CTestSeed harbourContacts()
{
    return CTestSeed()
        .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
        .member(kAlice)
        .member(kBob)
        .member(kCarol)
        .contacts(R"({"ownerId": 1, "userId": 1}, {"ownerId": 1, "userId": 2})");
}

// A small organisation: alice owns meeting 1 (running, number 70001) and
// meeting 2 (scheduled), bob owns meeting 3, and alice has bob among her
// contacts; carol is in none of them. (The apostrophe of "Bob's" is written
// as its code: moc, reading the tests, takes one in a raw string for the
// start of a character and loses its place in the file.)
inline QByteArray smallOrganisation()
{
    return CTestSeed()
        .field("organisation", R"({"company": 7, "companyShortName": "Testers"})")
        .field("firstMeetingNumber", "70001")
        .member(kAlice.shownAs("Alice Ärger"))
        .member(kBob)
        .member(kCarol)
        .contacts(R"({"ownerId": 1, "userId": 2})")
        .meetings(R"(
            {"id": 1, "numericId": 70001, "name": "Running", "startInMinutes": -5, "status": "ONGOING",
             "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 1}, {"userId": 2}]},
            {"id": 2, "numericId": 70002, "name": "Later", "startInMinutes": 600, "applicantId": 1,
             "userIds": [1]})")
        .meetings("{\"id\": 3, \"numericId\": 70003, \"name\": \"Bob\x27s\", \"startInMinutes\": 600, "
                  "\"applicantId\": 2, \"userIds\": [1, 2]}");
}

} // namespace kdtest

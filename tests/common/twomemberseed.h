#pragma once

#include <QByteArray>

// A store's seed of two members, alice (1, "Alice2026!") and bob (2,
// "Bob2026!"), and the meetings given: the members of its "meetings" array.
inline QByteArray twoMemberSeed(const QByteArray &meetings)
{
    return R"({
    "users": [
        {"id": 1, "name": "alice", "password": "Alice2026!", "displayName": "Alice"},
        {"id": 2, "name": "bob", "password": "Bob2026!", "displayName": "Bob"}
    ],
    "meetings": [)" +
           meetings + "]}";
}

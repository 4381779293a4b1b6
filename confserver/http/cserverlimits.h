#pragma once

#include <chrono>
#include <cstddef>

#include "store/cattemptlimiter.h"

namespace confserver {

// What one client may hold of the server; tests set small ones. What one
// client may hold of its connections is bounded by the front
// (confserver/front/nginx.conf) when the server serves other machines.
struct CServerLimits
{
    // A worker waiting for its party's turn is a thread asleep: many cost
    // little, and many parties are needed to hold them all.
    size_t maxWorkers = 4096;
    // Connections that wait for a worker while all are busy; more are closed unserved.
    size_t maxWaiting = 1024;
    // A request and its answer may wait for their client this long in all,
    // and as long again as their bytes take at the minimum rate, so that a
    // client that sends or reads a byte now and then lets go of its worker.
    // Uploads of many megabytes on a slow link go far faster.
    std::chrono::milliseconds transferSlack{10000};
    size_t minTransferRate = 1024; // bytes a second
    // Large request bodies (over a mebibyte) read at once, from one address
    // and in all; more are refused from their head, 429 and 503. Of them,
    // those sent without a sign-in take a few places at most: the others
    // stay for signed-in users' uploads.
    int largeBodiesPerAddress = 2;
    int largeBodies = 4;
    int anonymousLargeBodies = 2;
    // Anonymous feedback uploads per client address within the window; the
    // uploads the store keeps (of earlier runs on its folder, when it is set
    // before the server is made) count as well.
    int anonymousFeedbacks = 5;
    std::chrono::milliseconds anonymousFeedbackWindow{std::chrono::minutes(10)};
    // What each count of attempts (wrong passwords, joins, uploads) keeps
    // at most: accounts, meetings or addresses with attempts within its
    // window. Beyond, it forgets those with the fewest attempts to make
    // room, never one held back, and refuses nobody for want of room.
    size_t limiterKeys = CAttemptLimiter::kDefaultKeys;
    // One party's requests (an account's, or an address's without a
    // sign-in) that run at once, that wait for their turn, and how long one
    // waits at most; more are refused with 429. A party holds this many
    // workers at most, 32 of the 4096 (as many as the front lets one
    // address send at once, an office behind one address): 128 parties
    // asking without pause hold them all.
    int turnsAtOnce = 2;
    int turnsWaiting = 30;
    std::chrono::milliseconds longestTurnWait{5000};
};

} // namespace confserver

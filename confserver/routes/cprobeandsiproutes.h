#pragma once

namespace httplib {
class Server;
} // namespace httplib

namespace confserver {

class CConfStore;
class CGuessLimits;

// The most a probe carries either way: the engine's network report sends and
// fetches 128 KiB.
constexpr long long kMaxProbeBytes = 128 * 1024;

// The engine's probes of the server (no token needed) and the registration
// of SIP accounts against the users' SIP credentials, under "/api/engine/v1/";
// wrong SIP passwords count among the account guesses.
void installProbeAndSipRoutes(httplib::Server &server, CConfStore &store, CGuessLimits &accountGuesses);

} // namespace confserver

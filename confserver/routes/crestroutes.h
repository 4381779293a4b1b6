#pragma once

namespace httplib {
class Server;
} // namespace httplib

namespace confserver {

class CConfStore;

// The conference-management REST API under "/api/rest/v2.0/" (users,
// contacts, meetings, their participants and the whiteboard token query),
// and the avatar pictures it names ("/userFiles/avatar/{id}.jpg").
class CRestRoutes
{
public:
    CRestRoutes() = delete;

    static void install(httplib::Server &server, CConfStore &store);
};

} // namespace confserver

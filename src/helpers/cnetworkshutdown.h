#pragma once

class QNetworkAccessManager;

namespace kd_app {
namespace helpers {

// A network manager runs a thread of its own once it has sent a request,
// and keeps it until the manager is destroyed or its cache is cleared. A
// manager that outlives the application object (a member of an object
// that lives until the program's static objects go) would keep that
// thread's event loop running while the application object is destroyed,
// and the thread would then deliver its events through an application
// object that is gone. Managers handed to track() give their thread up
// just before the application object goes; a manager destroyed before that
// is forgotten.
class CNetworkShutdown
{
public:
    CNetworkShutdown() = delete;

    // For managers of the graphical thread only.
    static void track(QNetworkAccessManager *manager);
    // What happens just before the application object goes: every tracked
    // manager ends its thread (and forgets its connections).
    static void releaseAll();
};

} // namespace helpers
} // namespace kd_app

#pragma once

namespace kd_app {
namespace models {

// Only a server with a conference-control page lets a host manage the
// meeting; the call's management buttons open the attendee list instead on
// any other, and are named for what they open.
class CConferenceControlPage
{
public:
    CConferenceControlPage() = delete;

    // Whether the signed-in account's server (or the application's
    // configured address) has the page.
    static bool exists();
};

} // namespace models
} // namespace kd_app

#pragma once

namespace kd_app {
namespace helpers {

// What an HTTP status tells of who answered it.
class CHttpStatus
{
public:
    CHttpStatus() = delete;

    // A gateway or proxy in front of the server speaks for it only to say
    // that the server behind it is down, refused it or did not answer in
    // time (502, 503, 504): the server itself did not answer. The server's
    // own errors (500) are answers.
    static bool isGatewayFailure(int status);
};

} // namespace helpers
} // namespace kd_app

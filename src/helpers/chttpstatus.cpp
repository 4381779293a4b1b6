#include "chttpstatus.h"

namespace kd_app {
namespace helpers {

bool CHttpStatus::isGatewayFailure(int status)
{
    return status == 502 || status == 503 || status == 504;
}

} // namespace helpers
} // namespace kd_app

/*
 * Builds a CWebPageAddress from the signed-in user's server type and PC URL suffix, with the
 * configured conference-management address as an override, and lets it decide whether the page
 * exists.
 */
#include "cconferencecontrolpage.h"

#include "helpers/cappconfigutils.h"
#include "models/cloginmanager.h"
#include "models/cwebpageaddress.h"

namespace kd_app {
namespace models {

bool CConferenceControlPage::exists()
{
    const kd::engine::KDUserInfo &user = CLoginManager::getInstance().getLoginUserInfo();
    CWebPageAddress address;
    address.overrideAddress = helpers::CAppConfigUtils::instance().getConfManagementAddress();
    address.serverType = QString::fromStdString(user.appServerType);
    address.urlSuffix = QString::fromStdString(user.urlSuffixForPC);
    return address.exists();
}

} // namespace models
} // namespace kd_app

#pragma once

// The application's engine made anew, speaking plain HTTP to the raw
// servers of a test, its events delivered at once.

#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"

namespace kdtest {

// nullptr when the engine could not be made so.
inline kd_app::models::CKDSdkManager *startPlainHttpEngine()
{
    kd_app::models::CKDSdkManager::initInstance();
    kd_app::models::CKDSdkManager *manager = kd_app::models::CKDSdkManager::getInstance();
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    if (!control) {
        return nullptr;
    }
    control->setEventLatency(0);
    return manager->enableSecure(false) ? manager : nullptr;
}

} // namespace kdtest

#pragma once

// Lets every event the engine raised so far reach the models and windows:
// waits until the engine's thread is idle (bounded by the suite's state
// wait), then delivers what it posted.

#include <QCoreApplication>
#include <QtTest>

#include "kdsdkcontrol.h"
#include "statewait.h"

namespace kdtest {

inline void settle(kd::sdk::IEngineControl *control)
{
    QVERIFY2(control->waitForIdle(kdtest::kStateWaitMs), "the engine still raised events after the wait's bound");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace kdtest

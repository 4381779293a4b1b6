#pragma once

// How long a test waits for a state to arrive. A wait ends as soon as the
// state is there, so the bound costs nothing on a quick machine; it only says
// how long a machine that is ten times slower than usual (a loaded desktop,
// two cores, the sanitizers) may take before a test calls it a failure.
// Waits that must see nothing happen keep their own short bounds.

#include <QtTest>

#include <QDeadlineTimer>

namespace kdtest {
constexpr int kStateWaitMs = 30000;

// Waits until done() holds, handling events, for at most timeoutMs of wall
// time. QtTest's own QTRY loop counts its 50-ms steps instead, so a check
// that itself takes long (a grab of the screen on a loaded machine) stretches
// that bound many times over: a failing wait then ran for many minutes.
template <typename Predicate> bool waitForState(Predicate done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}
} // namespace kdtest

// The QTRY checks, bounded by wall time (above). A check that held is not
// made again: what it looks at (the screen, a page, a server) may have moved
// on a moment later, and a second look would fail a state that was reached.
// Only a check that never held is made once more, so that the failure
// reports what it saw.
#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                        \
    do {                                                                                                               \
        if (!kdtest::waitForState([&]() -> bool { return bool(expr); }, (timeout))) {                                  \
            QVERIFY(expr);                                                                                             \
        }                                                                                                              \
    } while (false)
#undef QTRY_VERIFY2_WITH_TIMEOUT
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                                                    \
    do {                                                                                                               \
        if (!kdtest::waitForState([&]() -> bool { return bool(expr); }, (timeout))) {                                  \
            QVERIFY2(expr, messageExpression);                                                                         \
        }                                                                                                              \
    } while (false)
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                                             \
    do {                                                                                                               \
        if (!kdtest::waitForState([&]() -> bool { return (expr) == (expected); }, (timeout))) {                        \
            QCOMPARE(expr, expected);                                                                                  \
        }                                                                                                              \
    } while (false)

// QtTest's own default bound (5 s) is for a quiet machine.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kdtest::kStateWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kdtest::kStateWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kdtest::kStateWaitMs)

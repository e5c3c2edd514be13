#pragma once

// Qt's QTRY_ macros report a failure to QTest's own log and return quietly,
// which GoogleTest never sees: a test would pass although its condition never
// came true. These keep Qt's waiting (events are processed meanwhile) and
// fail through GoogleTest. A condition that held once during the wait has
// been reached, even if it no longer holds when the wait returns (a probe
// of a busy process may miss it a moment later).
#include "QtPrinters.h"

#include <QTest>
#include <gtest/gtest.h>

// How long a wait without a limit of its own may last. Only a safety net:
// the wait ends as soon as its condition holds, so it may be generous enough
// for a sanitizer build on a loaded two-core machine.
inline constexpr int kTryLimitMs = 30000;

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeoutMs)                                                                      \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&]() -> bool { return bool(expr); }, timeoutMs)) {                                       \
            ASSERT_TRUE(expr) << "still false after " << (timeoutMs) << " ms";                                         \
        }                                                                                                              \
    } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kTryLimitMs)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                                         \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, timeoutMs)) {                           \
            ASSERT_EQ(actual, expected) << "after " << (timeoutMs) << " ms";                                           \
        }                                                                                                              \
    } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, kTryLimitMs)

// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Read first by every Qt test (the tastolix_qtest target puts it before the source).
//
// Qt 6.8's QTRY_* macros turn their timeout into a 64-bit count and store it in an int, which
// GCC's -Wconversion reports at every use in a test: the macro's system-header origin does not
// hide a warning from its expansion. This is the same QTRY_IMPL with those two conversions
// spelled out, so that the warning stays on for everything else. Other Qt versions keep their
// own macro (6.4 has no such conversion); a newer one that warns shows in the build.

#include <QTest>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) && QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
#undef QTRY_IMPL
// clang-format off
#define QTRY_IMPL(expr, timeoutAsGiven) \
  const auto qt_test_timeoutAsMs = [&] { \
    using namespace std::chrono_literals; \
    return std::chrono::milliseconds{timeoutAsGiven}; \
  }(); \
  const int qt_test_step = static_cast<int>( \
      qt_test_timeoutAsMs.count() < 350 ? qt_test_timeoutAsMs.count() / 7 + 1 : 50); \
  const int qt_test_timeoutValue = static_cast<int>(qt_test_timeoutAsMs.count()); \
  { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
  QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on
#endif

#pragma once

#include <QDateTime>

#include "framework/Clock.h"
#include "support/InstalledFake.h"

// The clock, standing still at `now` until a test moves it.
class FixedClockSource : public Clock {
public:
    QDateTime now { QDate(2024, 5, 24), QTime(14, 3, 9) };
    QDateTime Now() override { return now; }
};

using FixedClock = InstalledFake<Clock, FixedClockSource>;

#pragma once

#include <QDateTime>
#include <QString>

// The seam in front of the system clock.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime Now() = 0;
};

// Dates are read from the clock.
#include "framework/Date.h"

/*
 * Backs the Clock seam with one static RealClock reading the current local time.
 */
#include "framework/Clock.h"

#include "framework/Seam.h"

namespace {

class RealClock : public Clock {
public:
    QDateTime Now() override { return QDateTime::currentDateTime(); }
};

}

template <>
Clock& Seam<Clock>::real()
{
    static RealClock clock;
    return clock;
}

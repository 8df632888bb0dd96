#pragma once

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <vector>

// The median of a bench's timings (of an even count, the mean of the two
// middle ones).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Lets the program take in what the X server and its own timers had for it
// before the next timing starts.
inline void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

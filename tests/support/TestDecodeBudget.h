#pragma once

#include "desktop/DecodeBudget.h"
#include "desktop/PictureLimits.h"
#include "framework/Seam.h"

// A decoding budget of the test's own, in force while the object lives:
// the child's memory, and one time for every picture (or one for pictures
// beyond the limits and another for the rest); -1 keeps the real one.
class TestDecodeBudget : public DecodeBudget {
public:
    TestDecodeBudget(qint64 memory, qint64 ms, qint64 beyondLimitsMs = -1)
        : m_real(Seam<DecodeBudget>::get())
        , m_memory(memory)
        , m_ms(ms)
        , m_beyondMs(beyondLimitsMs < 0 ? ms : beyondLimitsMs)
        , m_fake(this)
    {
    }
    qint64 MemoryBytes() override { return m_memory < 0 ? m_real.MemoryBytes() : m_memory; }
    qint64 AnswerMs(qint64 pixels) override
    {
        const qint64 ms = pixels > PictureLimits::MaxPixels ? m_beyondMs : m_ms;
        return ms < 0 ? m_real.AnswerMs(pixels) : ms;
    }

private:
    DecodeBudget& m_real;
    qint64 m_memory, m_ms, m_beyondMs;
    ScopedFake<DecodeBudget> m_fake;
};

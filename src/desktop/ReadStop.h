#pragma once

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <thread>

// Whether a picture's read is to be given up, asked as the decoders go (the
// program is to quit, say). The caller's question is asked on the thread
// the read began on, and at most every few milliseconds, since it may cost
// a system call; once answered yes, the answer stays.
class ReadStop {
public:
    ReadStop() = default;
    explicit ReadStop(std::function<bool()> asked) : m_asked(std::move(asked)) { }
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    bool Requested() const
    {
        if (m_stopped || !m_asked || std::this_thread::get_id() != m_thread)
            return m_stopped;
        constexpr qint64 kEveryMs = 20;
        if (m_clock.isValid() && m_clock.elapsed() < kEveryMs)
            return false;
        m_clock.start();
        m_stopped = m_asked();
        return m_stopped;
    }

private:
    std::function<bool()> m_asked;
    std::thread::id m_thread = std::this_thread::get_id();
    mutable QElapsedTimer m_clock;
    mutable std::atomic<bool> m_stopped { false };
};

#pragma once

// The one place where tests put fakes in front of the outside world.
//
// Every outside effect (message boxes and dialogs, the shell, the screen's
// size, the mouse position, the clock, reveal, URLs, sound, scripts) is an
// abstract interface I with a real implementation. Code reaches it only
// through Seam<I>::get(); a test installs a fake with ScopedFake<I>, which
// puts the previous one back when it goes out of scope.
//
// Each interface provides its real implementation by defining
//     template<> I& Seam<I>::real();
// in its own .cpp file.
template <class I>
class Seam {
public:
    static I& get() { return current() ? *current() : real(); }
    static I* install(I* fake)
    {
        I* previous = current();
        current() = fake;
        return previous;
    }

private:
    static I& real();
    static I*& current()
    {
        static I* installed = nullptr;
        return installed;
    }
};

template <class I>
class ScopedFake {
public:
    explicit ScopedFake(I* fake) : m_previous(Seam<I>::install(fake)) { }
    ~ScopedFake() { Seam<I>::install(m_previous); }
    ScopedFake(const ScopedFake&) = delete;
    ScopedFake& operator=(const ScopedFake&) = delete;

private:
    I* m_previous;
};

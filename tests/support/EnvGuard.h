#pragma once

#include <QByteArray>
#include <QList>
#include <initializer_list>

// Saves environment variables and puts them back (set to their old value,
// or unset) when it goes out of scope:
//
//   EnvGuard guard { "HOME", "XDG_DATA_HOME" };
//   qputenv("HOME", "rel");
class EnvGuard {
public:
    explicit EnvGuard(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            m_saved.append({ n, qgetenv(n), qEnvironmentVariableIsSet(n) });
    }
    ~EnvGuard()
    {
        for (const auto& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_saved;
};

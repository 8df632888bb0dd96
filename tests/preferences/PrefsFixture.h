#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "core/App.h"
#include "preferences/WindowP.h"
#include "preferences/WindowP1.h"
#include "support/AppFixture.h"
#include "support/TestEnvironment.h"

// The program started as main starts it, with the Preferences window built
// hidden and loaded from a settings row as created.
class PrefsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_app = &StartApp();
        ASSERT_FALSE(m_app->StartupFailed());
    }

    App& app() { return *m_app; }
    static WindowP& prefs() { return WindowP::instance(); }

    // A folder of its own in the temporary root (created).
    static QString makeFolder(const QString& name)
    {
        const QString path = TestEnvironment::root() + QStringLiteral("/") + name;
        QDir().mkpath(path);
        return path;
    }

    static QString configFolder() { return TestEnvironment::root() + QStringLiteral("/config"); }
    static QString desktopFolder() { return TestEnvironment::root() + QStringLiteral("/home/Desktop"); }

private:
    App* m_app = nullptr;
};

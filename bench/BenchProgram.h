#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/App.h"
#include "core/Startup.h"
#include "framework/Bundle.h"
#include "framework/Dialogs.h"
#include "framework/Seam.h"

// The program started in a bench's own process as main starts it: its
// bundle at the given folder, its data in the HOME and XDG folders the
// caller sets. A message would wait for a person: the bench stops instead.
class BenchProgram {
public:
    explicit BenchProgram(const QString& bundleRoot)
        : m_location(bundleRoot)
        , m_bundleFake(&m_location)
        , m_dialogsFake(&m_messages)
    {
        _Startup().Start(_MakeDefaultView);
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

private:
    class GivenBundle : public BundleLocation {
    public:
        explicit GivenBundle(QString root) : m_root(std::move(root)) { }
        QString RootPath() override { return m_root; }

    private:
        QString m_root;
    };

    class FailOnMessage : public Dialogs {
    public:
        [[noreturn]] static void fail(const QString& what)
        {
            std::fprintf(stderr, "bench: the program said: %s\n", qPrintable(what));
            std::exit(1);
        }
        void ShowMessage(const QString& text) override { fail(text); }
        MessageDialog::Button ShowMessageDialog(const MessageDialog& d) override { fail(d.Message); }
        QString SelectFolder(const SelectFolderDialog&) override { fail("a folder dialog"); }
        QString OpenFile(const OpenFileDialog&, const QString&) override { fail("an open dialog"); }
        QString SaveFile(const SaveFileDialog&, const QString&) override { fail("a save dialog"); }
        MenuItem* PopUpMenu(MenuItem&) override { fail("a menu"); }
        void Beep() override { }
    };

    GivenBundle m_location;
    ScopedFake<BundleLocation> m_bundleFake;
    FailOnMessage m_messages;
    ScopedFake<Dialogs> m_dialogsFake;
};

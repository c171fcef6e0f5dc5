#pragma once

#include "ShellFixture.h"

#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"

#include <QApplication>

// A shown main window with its commands, menus, toolbars and panels; the
// tool panels' forms and the layout state go with it.
class WithMainWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell::TDataActions::Create();
        makeWindow();
    }
    void TearDown() override
    {
        w.reset();
        shell::ResetToolPanels();
        shell::LayoutSettings() = {};
        shell::TDataActions::Free();
        ShellFixture::TearDown();
    }
    // A new window in place of the old one, as at the next start.
    void makeWindow()
    {
        w = std::make_unique<shell::TMirovel>();
        w->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        w->resize(1000, 700);
        QApplication::processEvents();
    }
    QAction *action(const char *Name) { return shell::TDataActions::Instance()->Action(Name); }
    std::unique_ptr<shell::TMirovel> w;
};

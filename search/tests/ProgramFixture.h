#pragma once

// The program as it runs: every seam installed in start-up order, search
// included, the real main window created, shown and, when a test asks,
// closed as the user closes it and started again on the same settings. The
// user's answers are scripted: questions take their default.

#include "shell/tests/ProgramSteps.h"
#include "shell/tests/ShellFixture.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "search/startup/searchseam.h"
#include "shell/actions/dmActions.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <memory>

class RunningProgram : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
    }

    void TearDown() override
    {
        stop();
        ShellFixture::TearDown();
    }

    // Start-up as the program runs it, from the seams to the shown window.
    void start()
    {
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        search::InstallSearch();
        window = std::make_unique<shell::TMirovel>();
        shell::CallHook(shell::Hooks().Search.CreateFindDialogs);
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1100, 750);
        QApplication::processEvents();
    }

    void stop()
    {
        if (window)
            program_steps::EndProgram(window);
    }

    // A new run on the settings the last one left: nothing of it stays in
    // memory but what it wrote.
    void restart()
    {
        stop();
        ResetProgramState();
        start();
    }

    QMenu *menu(const char *Name) const { return window->findChild<QMenu *>(QLatin1String(Name)); }
    QAction *action(const char *Name) const
    {
        return shell::TDataActions::Instance()->Action(QLatin1String(Name));
    }
    // What the user sees of a menu as it opens: its items' texts, accelerator
    // marks removed, separators as "-".
    static QStringList shown(QMenu *Menu)
    {
        emit Menu->aboutToShow();
        QStringList items;
        for (QAction *a : Menu->actions())
            if (a->isVisible())
                items << (a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove('&'));
        return items;
    }
    static QAction *item(QMenu *Menu, const QString &Text)
    {
        emit Menu->aboutToShow();
        for (QAction *a : Menu->actions())
            if (QString(a->text()).remove('&') == Text)
                return a;
        return nullptr;
    }
    static documents::TChildForm *activeDocument() { return documents::GetActiveChild(); }
    static QString activeText()
    {
        documents::TChildForm *f = documents::GetActiveChild();
        return f ? f->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF) : QString();
    }

    std::unique_ptr<shell::TMirovel> window;
};

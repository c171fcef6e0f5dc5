#pragma once

// The program as it runs: every seam installed in start-up order, search
// included, the real main window created, shown and, when a test asks,
// closed as the user closes it and started again on the same settings. The
// user's answers are scripted: questions take their default.

#include "shell/tests/ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"
#include "shell/actions/dmActions.h"
#include "shell/clipboard/pnClipboard.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/layout/layoutcommands.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/startup/documentsseam.h"
#include "shell/startup/foundationhooks.h"
#include "shell/startup/modules.h"
#include "shell/startup/startup.h"
#include "shell/themes/stylemanager.h"
#include "shell/wizards/wizardcommands.h"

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
        using namespace shell;
        InstallFoundationHooks();
        InstallDocumentsSeam();
        InstallLayoutSteps();
        InstallWizardSteps();
        CreateModules();
        InstallClipboardHistory();
        InstallSettingsTransfer();
        InstallDataModuleSteps();
        scriptAnswers();
        MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        search::InstallSearch();
        window = std::make_unique<TMirovel>();
        CallHook(Hooks().Search.CreateFindDialogs);
        window->resize(1100, 750);
        window->show();
        QApplication::processEvents();
    }

    // The user closes the window; the program winds down as at its end.
    void stop()
    {
        using namespace shell;
        if (!window)
            return;
        documents::ShellHooks().NoToAll = true;
        window->close();
        window->FormDestroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemoveDocumentsSeam();
        RemoveLayoutSteps();
        RemoveWizardSteps();
        window.reset();
        ResetToolPanels();
        LayoutSettings() = {};
        SettingsArchiveDialogs() = {};
        ExportSettingsOnExit = ImportSettingsOnExit = RestartOnExit = false;
        FreeModules();
        RemoveFoundationHooks();
        // The application's look outlives a run in this process, as it does
        // not in the program's.
        TMirovelStyleManager::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new run on the settings the last one left: nothing of it stays in
    // memory but what it wrote.
    void restart()
    {
        stop();
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::ResetChildFormServices();
        foundation::InitAppFolders();
        foundation::InitSupportedFileTypes();
        shell::ResetHooks();
        shell::MirovelSteps() = {};
        shell::ChildFormManager().Clear();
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

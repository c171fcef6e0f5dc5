#pragma once

// The program's own wiring around the main window, for tests of the whole
// program: the seams installed in start-up order, and the winding down as
// when the user closes the window.

#include "documents/hooks/dochooks.h"
#include "shell/clipboard/pnClipboard.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/layout/layoutcommands.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/documentsseam.h"
#include "shell/startup/foundationhooks.h"
#include "shell/startup/modules.h"
#include "shell/startup/startup.h"
#include "shell/themes/stylemanager.h"
#include "shell/wizards/wizardcommands.h"

#include <QCoreApplication>

#include <memory>

namespace program_steps {

// Before the main window is made.
inline void InstallSeams()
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
}

// The user closes the window; unsaved documents are let go.
inline void EndProgram(std::unique_ptr<shell::TMirovel> &Window)
{
    using namespace shell;
    documents::ShellHooks().NoToAll = true;
    Window->close();
    Window->FormDestroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveDocumentsSeam();
    RemoveLayoutSteps();
    RemoveWizardSteps();
    Window.reset();
    ResetToolPanels();
    LayoutSettings() = {};
    SettingsArchiveDialogs() = {};
    ExportSettingsOnExit = ImportSettingsOnExit = RestartOnExit = false;
    FreeModules();
    RemoveFoundationHooks();
    // The application's look outlives a run in a test process, as it does
    // not in the program's.
    TMirovelStyleManager::Reset();
}

} // namespace program_steps

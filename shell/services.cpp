/*
 * Keeps the one table of hooks through which the shell calls other subsystems. Hooks() builds it
 * on first use from makeDefaults and hands out a reference, so subsystems install a hook by
 * assigning to a member, and callers test that member before they call it. ResetHooks puts the
 * defaults back into the same object. While the program loads, the list at the end declares the
 * hooks by name as platform seams, each with a test that looks into this same table.
 */
#include "shell/services.h"

#include "foundation/services.h"
#include "platform/Seams.h"

#include <QWidget>

namespace shell {

namespace {

// Only the two hooks set here have a default; the others stay empty and test as false.
TShellHooks makeDefaults()
{
    TShellHooks h;
    // Gives null when the window does not implement TChildFormAccess, and also for a null Window.
    h.Documents.Access = [](QWidget *Window) {
        return dynamic_cast<foundation::TChildFormAccess *>(Window);
    };
    // QWidget::close() returns false when the window's close event is ignored, for instance after
    // the user cancels. Window must not be null here.
    h.Documents.CloseWindow = [](QWidget *Window) { return Window->close(); };
    return h;
}

} // namespace

TShellHooks &Hooks()
{
    // A local static is built at the first call, so start-up code in other source files can use
    // the table whatever order their globals are set up in.
    static TShellHooks hooks = makeDefaults();
    return hooks;
}

void ResetHooks()
{
    // Assigns into the existing object: references from Hooks() stay valid, but hooks installed
    // since start-up are dropped and have to be installed again.
    Hooks() = makeDefaults();
}

namespace {

// Each hook of the table is a seam of its own, so a test of the whole program
// sees which of them the running program left empty.
#define HOOK(Group, Name)                                                                          \
    ::platform::DeclareSeam("Hooks." #Group "." #Name, [] { return bool(Hooks().Group.Name); })

// The constant exists only so that its lambda runs once during static initialisation.
// HOOK(Documents, OpenFile) declares "Hooks.Documents.OpenFile" with a test that reads the table
// when it is called, not now, so hooks installed later are seen. The list is kept by hand: a hook
// gets its seam from its own line here.
[[maybe_unused]] const bool hooksDeclared = [] {
    HOOK(Documents, OpenFile);
    HOOK(Documents, LoadFileList);
    HOOK(Documents, NewDefaultDocument);
    HOOK(Documents, BeginDocumentBatch);
    HOOK(Documents, EndDocumentBatch);
    HOOK(Documents, SaveActiveDocument);
    HOOK(Documents, SaveAllModified);
    HOOK(Documents, PasteIntoEditor);
    HOOK(Documents, CreateSmartTagPopup);
    HOOK(Documents, FreePreviewWindow);
    // Access and CloseWindow have defaults, so their tests are true even before a subsystem
    // installs anything.
    HOOK(Documents, Access);
    HOOK(Documents, CloseWindow);
    HOOK(Documents, ClosingAllDocuments);
    HOOK(Documents, RefreshAllEditors);
    HOOK(Documents, FlushFileStates);
    HOOK(Language, LoadExternalLibraries);
    HOOK(Language, AbortScanningAndWait);
    HOOK(Search, CreateFindDialogs);
    HOOK(Search, StopFindInFiles);
    HOOK(Search, CloseFindWindow);
    HOOK(Search, FindFormHasFocus);
    HOOK(Search, FreeFindForms);
    HOOK(Search, CreateFindFlat);
    HOOK(Search, CreateFindInFilesFlat);
    HOOK(Search, PrepareFindFlat);
    HOOK(Search, PrepareFindInFilesFlat);
    HOOK(Search, FindPanelClosed);
    HOOK(Search, GotoAnything);
    HOOK(Search, FindHistories);
    HOOK(Search, FindText);
    HOOK(WebTools, CreateJsExecuter);
    // InstallCommands occurs in several groups; the group inside the seam's name keeps them apart.
    HOOK(WebTools, InstallCommands);
    HOOK(WebTools, PickColor);
    HOOK(WebTools, PickColorValue);
    HOOK(Publishing, FtpTransferActive);
    HOOK(Publishing, LoadFtpSettings);
    HOOK(Publishing, SaveFtpSettings);
    HOOK(Publishing, DeleteFtpTempFiles);
    HOOK(Publishing, SetCurrentProject);
    HOOK(Publishing, ListProjectNames);
    HOOK(Publishing, ProjectAssetsDir);
    HOOK(Publishing, SetProjectBrowseDir);
    HOOK(Publishing, FileExplorerActivateProject);
    HOOK(Publishing, LoadProjectColors);
    HOOK(Publishing, ScanProjectColors);
    HOOK(Publishing, InstallCommands);
    HOOK(Extensibility, LoadKeyboardShortcuts);
    HOOK(Extensibility, SaveKeyboardShortcuts);
    HOOK(Extensibility, CreateSnippetLibrary);
    HOOK(Extensibility, FreeSnippetLibrary);
    HOOK(Extensibility, LoadPlugins);
    HOOK(Extensibility, InstallPendingPlugins);
    HOOK(Extensibility, FireReadySignal);
    HOOK(Extensibility, FireExitSignal);
    HOOK(Extensibility, FreeAllPlugins);
    HOOK(Extensibility, FireSignal);
    HOOK(Extensibility, RunUserShortcut);
    HOOK(Extensibility, InitMacroPlayer);
    HOOK(Extensibility, MacroLastUsed);
    HOOK(Extensibility, UserShortcutConflict);
    HOOK(Extensibility, InstallCommands);
    HOOK(AI, CheckTokenRequest);
    HOOK(AI, SilentLoginRequest);
    HOOK(AI, FreeChatPanel);
    HOOK(AI, InstallCommands);
    HOOK(AI, SettingsChanged);
    HOOK(AI, LoginRequest);
    HOOK(AI, RegisterRequest);
    HOOK(AI, LogoutRequest);
    HOOK(AI, AccountServiceProblem);
    HOOK(AI, RequestRemainingCredits);
    HOOK(AI, ModelListWithoutThinking);
    HOOK(AI, ModelWithThinking);
    HOOK(Agents, ShutdownCodexServers);
    HOOK(Agents, ShutdownAgentBridges);
    HOOK(Agents, UpdateClaudeCodeAvailability);
    HOOK(Agents, InstallCommands);
    return true;
}();

#undef HOOK

} // namespace

} // namespace shell

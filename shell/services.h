#pragma once

// What the shell's start-up, main window and shutdown ask of the other
// subsystems. The subsystems above the shell (search, web tools,
// publishing, extensibility, AI, agents) install these hooks when they
// start; those below it (language, documents) are called through them until
// the shell calls them directly. An empty hook means the subsystem is not
// there: the step that needs it is skipped, and what the user would see of
// it (a command, a panel) says it is not available yet.

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace foundation {
class TChildFormAccess;
}

namespace shell {

// Document windows and live preview.
struct TDocumentHooks {
    // Opens a file or brings its window forward; false when it could not be
    // opened (the document subsystem told the user why).
    std::function<bool(const QString &FileName, bool NotYetVisible)> OpenFile;
    // Opens every file a ".flist" file names.
    std::function<void(const QString &FileName, bool Recovery)> LoadFileList;
    // A new untitled document of the default type.
    std::function<void()> NewDefaultDocument;
    // Brackets the creation of several documents at once.
    std::function<void()> BeginDocumentBatch;
    std::function<void()> EndDocumentBatch;
    std::function<void()> SaveActiveDocument;
    std::function<void()> SaveAllModified;
    // Pastes the clipboard into the active editor; with no document open, a
    // new one of the default type is made first.
    std::function<void()> PasteIntoEditor;
    // The smart-tag popup, created hidden at start-up.
    std::function<void()> CreateSmartTagPopup;
    std::function<void()> FreePreviewWindow;
    // A document window as the shell reads it (file name, modified ...);
    // the default asks the widget itself.
    std::function<foundation::TChildFormAccess *(QWidget *Window)> Access;
    // Closes a document window through its own question; true when it closed.
    // The default closes the widget.
    std::function<bool(QWidget *Window)> CloseWindow;
    // The main window is closing all documents (On) or stopped doing so.
    std::function<void(bool On)> ClosingAllDocuments;
    // Applies the editor settings (and colours) to every document again.
    std::function<void()> RefreshAllEditors;
    // Writes the remembered per-file states (caret, bookmarks, folds).
    std::function<void()> FlushFileStates;
};

// Language knowledge and code intelligence.
struct TLanguageHooks {
    std::function<void()> LoadExternalLibraries;
    // Stops the symbol-index scanner and waits for it at most TimeoutMs.
    std::function<void(int TimeoutMs)> AbortScanningAndWait;
};

// The history lists of the find windows, saved with the window environment.
// An index names the entry written first (-1: none).
struct TFindHistories {
    QStringList FindDirectory;
    int FindDirectoryIndex = -1;
    QStringList FindFilter;
    int FindFilterIndex = -1;
    QStringList FindInFiles, ReplaceInFiles; // the find-in-files dialog
    QStringList Find, FindReplace;           // the find dialog
};

// Search and navigation.
struct TSearchHooks {
    // The find and find-in-files dialogs, created hidden at start-up.
    std::function<void()> CreateFindDialogs;
    std::function<void()> StopFindInFiles;
    // Closes the Find & Replace window when it exists.
    std::function<void()> CloseFindWindow;
    // True while the focus is in a find form or a find dialog is active:
    // the main window's shortcuts then stand aside.
    std::function<bool()> FindFormHasFocus;
    std::function<void()> FreeFindForms;
    // The docked find and find-in-files forms, made on first use, and what
    // fills one from its find dialog before it shows (the mode, the dialog's
    // layout and values; the search text stays when KeepSearchText).
    std::function<QWidget *()> CreateFindFlat;
    std::function<QWidget *()> CreateFindInFilesFlat;
    std::function<void(QWidget *Form, bool Show, bool KeepSearchText)> PrepareFindFlat;
    std::function<void(QWidget *Form, bool Show, bool KeepSearchText)> PrepareFindInFilesFlat;
    // The Search panel closed: the docked find form hands its values back.
    std::function<void()> FindPanelClosed;
    // Opens go to anything with its box filled in (":" for line mode).
    std::function<void(const QString &Prefill)> GotoAnything;
    std::function<TFindHistories()> FindHistories;
    // The find box: Text becomes the search text and the next match is found.
    std::function<bool(const QString &Text)> FindText;
};

// Web design and code tools.
struct TWebToolsHooks {
    std::function<void()> CreateJsExecuter;
    // The web tools' commands and panels, once the main window has its
    // commands (each part of the web tools chains onto what is there).
    std::function<void()> InstallCommands;
    // The colour picker: Colour is the CSS colour text going in and, on OK,
    // the one chosen; the two lists offer colours, one per line. Until the
    // picker is installed, the toolkit's colour dialog stands in.
    std::function<bool(QWidget *Owner, QString &Colour, const QString &DocumentColours,
                       const QString &ProjectColours)>
        PickColor;
    // The compact picker for a colour integer.
    std::function<bool(QWidget *Owner, int &Color)> PickColorValue;
    // The CSS font picker: the font-family text going in and, on OK, the one
    // chosen; a chosen web font's import line comes back in WebFontCode. Until
    // it is installed, the toolkit's font dialog stands in (no web fonts).
    std::function<bool(QWidget *Owner, QString &FontFamily, QString &WebFontCode)> SelectCssFont;
};

// Files, projects and publishing.
struct TPublishingHooks {
    std::function<bool()> FtpTransferActive;
    std::function<void(bool UseFile)> LoadFtpSettings;
    std::function<void(bool UseFile)> SaveFtpSettings;
    std::function<void()> DeleteFtpTempFiles;
    std::function<void(const QString &Project)> SetCurrentProject;
    // The project names of projects.ini, sorted.
    std::function<QStringList()> ListProjectNames;
    // The project's assets folder (its root when it names none).
    std::function<QString(const QString &Project)> ProjectAssetsDir;
    // Saves the folder the asset dialogs browse from with the project.
    std::function<void(const QString &Project, const QString &Folder)> SetProjectBrowseDir;
    // The file explorer panel shows the current project.
    std::function<void()> FileExplorerActivateProject;
    // The colours found in a project's files, one a line: as last scanned,
    // and scanned anew (empty when Cancelled was set meanwhile; the scan
    // hands events on, so a Stop button can set it).
    std::function<QString(const QString &Project)> LoadProjectColors;
    std::function<QString(const QString &Project, bool &Cancelled)> ScanProjectColors;
    // Gives the FTP commands their handlers once the command set exists.
    std::function<void()> InstallCommands;
    // The FTP window in its folder-picking mode: Folder := the chosen remote
    // folder ("FTP::site\\folder|"); the explorer's FTP sites are refreshed
    // afterwards. False on Cancel.
    std::function<bool(QString &Folder)> BrowseFtpFolder;
};

// Extensibility.
struct TExtensibilityHooks {
    std::function<void()> LoadKeyboardShortcuts;
    std::function<void()> SaveKeyboardShortcuts;
    std::function<void(const QString &LibraryFile)> CreateSnippetLibrary;
    std::function<void()> FreeSnippetLibrary;
    std::function<void()> LoadPlugins;
    // True when any waiting package was installed.
    std::function<bool()> InstallPendingPlugins;
    std::function<void()> FireReadySignal;
    std::function<void()> FireExitSignal;
    // Frees every running plug-in (the main window is being destroyed).
    std::function<void()> FreeAllPlugins;
    // Any other program signal to the plug-ins ("project_before_select",
    // "update_code_type" ...), with its argument as text (may be empty).
    std::function<void(const QString &Name, const QString &Argument)> FireSignal;
    // The user's shortcut assignments (snippets, library items, macros): runs
    // what Key is assigned to; false when nothing is.
    std::function<bool(const QKeySequence &Key)> RunUserShortcut;
    // The macro player's state: last used macro, run count, counting mode.
    std::function<void(const QString &LastUsed)> InitMacroPlayer;
    std::function<QString()> MacroLastUsed;
    // The conflict message when a snippet or a macro owns Key; empty when
    // neither does.
    std::function<QString(const QKeySequence &Key)> UserShortcutConflict;
    // The macro, snippet, plug-in and help commands, once the main window
    // and the commands exist.
    std::function<void()> InstallCommands;
};

// AI assistant.
struct TAIHooks {
    std::function<void()> CheckTokenRequest;
    std::function<void()> SilentLoginRequest;
    std::function<void()> FreeChatPanel;
    // The commands of the AI assistant, once the main window and the
    // commands exist.
    std::function<void()> InstallCommands;
    // The preferences were applied: the service addresses may have changed.
    std::function<void()> SettingsChanged;
    // The account page: each request ends by refreshing the page of an open
    // Preferences dialog (TfmPreferences::AccountToControls).
    std::function<void(const QString &User, const QString &Password)> LoginRequest;
    std::function<void(const QString &User, const QString &Password)> RegisterRequest;
    std::function<void()> LogoutRequest;
    // Why the account service cannot be used (no address ...); empty when it can.
    std::function<QString()> AccountServiceProblem;
    // Asks the AI service for the credits left; Done receives the HTTP
    // status and the body, on the main thread. Nothing is asked (and Done
    // never runs) without a stored token or a configured service.
    std::function<void(std::function<void(int Code, const QString &Body)> Done)>
        RequestRemainingCredits;
    // The model list as the engine pickers offer it (plain names), and the
    // name stored for a picked one (its "thinking" variant where there is one).
    std::function<QStringList()> ModelListWithoutThinking;
    std::function<QString(const QString &Model)> ModelWithThinking;
};

// Coding-agent integration.
struct TAgentHooks {
    std::function<void()> ShutdownCodexServers;
    std::function<void()> ShutdownAgentBridges;
    std::function<void()> UpdateClaudeCodeAvailability;
    // Gives the agents' commands their handlers.
    std::function<void()> InstallCommands;
};

struct TShellHooks {
    TDocumentHooks Documents;
    TLanguageHooks Language;
    TSearchHooks Search;
    TWebToolsHooks WebTools;
    TPublishingHooks Publishing;
    TExtensibilityHooks Extensibility;
    TAIHooks AI;
    TAgentHooks Agents;
};
TShellHooks &Hooks();
// Back to the defaults (start-up, and tests).
void ResetHooks();

// Runs a hook when it is installed.
template <typename F, typename... Args> void CallHook(const F &Hook, Args &&...args)
{
    if (Hook)
        Hook(std::forward<Args>(args)...);
}

} // namespace shell

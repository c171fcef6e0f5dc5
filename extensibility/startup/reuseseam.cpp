/*
 * Connects the snippet library, macros, user shortcuts and the library panel to the shell and
 * document hooks, and opens help for the word at hand. The library and the shortcut table change
 * together: replacing or freeing the library empties the table, and BuildKBShortcuts fills it
 * again once shortcuts are loaded or saved. Menu commands are attached separately, when the shell
 * calls InstallCommands. RemoveReuse clears the hooks and the table.
 */
#include "extensibility/startup/reuseseam.h"

#include "extensibility/macros/macrocommands.h"
#include "extensibility/macros/macrostore.h"
#include "extensibility/manager/frmPlugins.h"
#include "extensibility/shortcuts/kbshortcuts.h"
#include "extensibility/snippets/frmLibEdit.h"
#include "extensibility/snippets/pnLibrary.h"
#include "extensibility/snippets/snippetlibrary.h"

#include "documents/codedata/codedata.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/layout/toolpanels.h"
#include "shell/services.h"

namespace extensibility {

namespace {

// Compared with a form's DocType to choose Sass function help within CSS code.
constexpr int kSassDocType = 19;

// The order matters: migration is given the shortcuts file before the shell loads it, and the user
// table is built last, after the load.
void applyKeyboardShortcuts()
{
    MigrateKeyboardShortcuts(shell::KeyboardShortcutsFile(), foundation::Options.FirstRunOfVersion);
    shell::LoadKeyboardShortcuts();
    BuildKBShortcuts();
}

} // namespace

void HelpForCurrentItem()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    QString word;
    // Fills word as well as returning the language. When it finds no word, the editor's selected
    // text is used instead.
    const documents::TLanguageType lang = documents::GetActiveCodeData(word);
    const documents::TCodeStatusData *cache = documents::GetActiveCodeDataCache();
    // There may be no cached code data. The empty token then leads to CSS property help, even in a
    // Sass document.
    const QString tokenPrev = cache ? cache->TokenPrev : QString();
    if (word.isEmpty() && form->Editor)
        word = form->Editor->GetSelText();
    // Languages other than HTML and CSS open nothing.
    if (lang == documents::TLanguageType::ltHtml) {
        foundation::OpenHTMLElementHelp(word);
    } else if (lang == documents::TLanguageType::ltCss) {
        if (form->DocType == kSassDocType && tokenPrev == QLatin1String("tcssfunction"))
            foundation::OpenSassFunctionHelp(word);
        else
            foundation::OpenCSSPropertyHelp(word);
    }
}

void InstallReuseCommands(shell::TDataActions &Actions)
{
    InstallMacroCommands(Actions);
    Actions.SetHandler(QStringLiteral("ActHelpCode"), [](QAction *) { HelpForCurrentItem(); });
    Actions.SetHandler(QStringLiteral("ActManagePlugins"), [](QAction *) { ManagePlugins(); });
    Actions.SetHandler(QStringLiteral("ActLibEdit"), [](QAction *) { EditLibrary(); });
}

void InstallReuse()
{
    shell::TExtensibilityHooks &h = shell::Hooks().Extensibility;
    h.CreateSnippetLibrary = [](const QString &File) {
        CreateSnippetLibrary(File);
        // Entries built from the previous library must not outlive it, so the table stays empty
        // until BuildKBShortcuts runs again.
        ClearKBShortcuts();
    };
    h.FreeSnippetLibrary = [] {
        FreeSnippetLibrary();
        FreeMacroStore();
        ClearKBShortcuts();
    };
    h.RunUserShortcut = [](const QKeySequence &Key) {
        return ExecuteKBShortcut(ShortcutValue(Key));
    };
    // An empty result means no conflict to report. That includes a key held by a program action,
    // which is deliberately passed over here; only other kinds of assignment give a message.
    h.UserShortcutConflict = [](const QKeySequence &Key) {
        TKBShortcutData d;
        if (FindKBShortcut(ShortcutValue(Key), d) && d.AssignedType != TKBShortcutType::kbsAction)
            return ShortcutTakenMessage(d);
        return QString();
    };
    h.LoadKeyboardShortcuts = applyKeyboardShortcuts;
    h.SaveKeyboardShortcuts = [] {
        // The dialog object is created just for its saving routine and is not shown. The table is
        // rebuilt afterwards to match what was saved.
        shell::TfmShortcuts dialog;
        dialog.SaveShortcuts();
        BuildKBShortcuts();
    };
    h.InitMacroPlayer = [](const QString &LastUsed) { MacroSettings().gsMacroLastUsed = LastUsed; };
    h.MacroLastUsed = [] { return MacroSettings().gsMacroLastUsed; };
    h.InstallCommands = [] {
        // Without an actions object no handlers are attached, so the shell has to create it before
        // calling this hook.
        if (shell::TDataActions *a = shell::TDataActions::Instance())
            InstallReuseCommands(*a);
    };

    // Copies each snippet's texts into the documents' own structure, so the receiver holds no
    // pointers into the library and may keep the list after a snippet is deleted. With no library
    // the list is empty. The numeric shortcut is turned into text on the way.
    documents::PluginHooks().GetTemplateSnippets = [] {
        std::vector<documents::TSnippet> out;
        TSnippetArray snippets;
        if (TSnippetLibrary *lib = SnippetLibrary())
            lib->GetTemplateSnippets(snippets);
        for (TSnippetCollectionItem *s : snippets)
            out.push_back(
                {s->Title, s->Contents1, s->Contents2, ShortcutValueText(s->ShCut), s->CallWord});
        return out;
    };
    // The expanded text comes back even after a cancel, so the caller must look at Cancelled.
    documents::PluginHooks().ExpandSnippetPrompts = [](const QString &Text, bool &Cancelled) {
        QString result;
        ExpandSnippetPrompts(Text, Cancelled, result);
        return result;
    };

    shell::TToolPanelContent library;
    library.Create = [] { return static_cast<QWidget *>(new TpnLibrary); };
    // The panel is filled only once it is docked, not when it is created.
    library.AfterDock = [] {
        if (TpnLibrary *p = LibraryPanel())
            p->RefreshLibrary();
    };
    library.Focus = [] {
        TpnLibrary *p = LibraryPanel();
        // False tells the shell that there is no panel to take the focus.
        if (!p)
            return false;
        (p->Tree->isVisible() ? static_cast<QWidget *>(p->Tree) : p->FilteredTreeView)
            ->setFocus(Qt::OtherFocusReason);
        return true;
    };
    shell::SetToolPanelContent(shell::TToolPanel::Library, library);
}

// Frees neither the library nor the macro store. The FreeSnippetLibrary hook does that, so the
// shell must call it before it is emptied here.
void RemoveReuse()
{
    shell::TExtensibilityHooks &h = shell::Hooks().Extensibility;
    h.CreateSnippetLibrary = nullptr;
    h.FreeSnippetLibrary = nullptr;
    h.RunUserShortcut = nullptr;
    h.UserShortcutConflict = nullptr;
    h.LoadKeyboardShortcuts = nullptr;
    h.SaveKeyboardShortcuts = nullptr;
    h.InitMacroPlayer = nullptr;
    h.MacroLastUsed = nullptr;
    h.InstallCommands = nullptr;
    documents::PluginHooks().GetTemplateSnippets = nullptr;
    documents::PluginHooks().ExpandSnippetPrompts = nullptr;
    ResetMacroCommands();
    ClearKBShortcuts();
}

} // namespace extensibility

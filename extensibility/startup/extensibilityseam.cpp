/*
 * Connects the plug-in system to the shell and the document code by filling their shared hook
 * tables with forwarding functions. A call then runs from the shell, editor input or completion
 * through a hook into the matching signal, with arguments dropped or reordered where the two sides
 * differ. InstallReuse adds a further set of hooks at the end, and RemoveExtensibility empties
 * both sets. A hook added to the install function needs its counterpart in the removal.
 */
#include "extensibility/startup/extensibilityseam.h"

#include "extensibility/plugins/pluginsignals.h"
#include "extensibility/plugins/pluginstore.h"
#include "extensibility/startup/reuseseam.h"

#include "documents/completion/completion.h"
#include "documents/hooks/dochooks.h"
#include "documents/input/editorinput.h"
#include "shell/services.h"

namespace extensibility {

void InstallExtensibility()
{
    shell::TExtensibilityHooks &h = shell::Hooks().Extensibility;
    h.LoadPlugins = [] { LoadPlugins(); };
    h.InstallPendingPlugins = [] { return InstallPendingPlugins(); };
    h.FireReadySignal = [] { FireReadySignal(); };
    h.FireExitSignal = [] { FireExitSignal(); };
    h.FreeAllPlugins = [] { FreeAllPlugins(); };
    // Only "update_code_type" uses the argument, as a number; text that is not a number becomes 0.
    // Other names are passed on as project signals without it.
    h.FireSignal = [](const QString &Name, const QString &Argument) {
        if (Name == QLatin1String("update_code_type"))
            FireUpdateCodeTypeSignal(Argument.toInt());
        else
            FireProjectSignal(Name);
    };

    documents::PluginHooks().FireDocumentSignal = [](const QString &Name,
                                                     documents::TChildForm *Form) {
        extensibility::FireDocumentSignal(Name, Form);
    };
    documents::PluginHooks().FileLoadProgress = [](documents::TChildForm *, int Pos, int Size) {
        FireFileLoadEvent(Pos, Size);
    };
    // The two sides order these numbers differently: the hook gives Char before Line and ends with
    // Height, Width, Top. All are int, so a swapped pair would still compile.
    documents::PluginHooks().FireGutterImageSignal = [](documents::TChildForm *, int Char, int Line,
                                                        int Left, QPainter &Canvas, int Height,
                                                        int Width, int Top) {
        FireGutterImageSignal(Line, Char, Left, Top, Width, Height, &Canvas);
    };

    // Key and Shift are references and go on without a local copy, so whatever the signal writes
    // to them lands in the caller's variables.
    documents::InputHooks().FireKeyDown = [](documents::TChildForm *, std::uint16_t &Key,
                                             std::uint16_t &Shift) {
        FireKeyDownSignal(Key, Shift);
    };
    documents::InputHooks().FireKeyPress = [](documents::TChildForm *, QChar &Key) {
        FireKeyPressSignal(Key);
    };

    // The completion hooks also hand their reference parameters straight through, among them the
    // item list, the text to insert and the flags.
    documents::TCompletionPluginHooks &c = documents::CompletionPluginHooks();
    c.FireAutoComplete = [](documents::TChildForm *, int LanguageCode, int ACType,
                            documents::TCompletionItems &Items, QChar Key, bool &AllowPopup,
                            bool &Images) {
        FireAutoCompleteSignal(LanguageCode, ACType, Items, Key, AllowPopup, Images);
    };
    c.FireAutoCompleteInsert = [](documents::TChildForm *, int ACType,
                                  const QString &ListItemAtCursor, QString &S, int &WordStart,
                                  int &WordLength, int &LineOffset, bool &Handled) {
        FireAutoCompleteInsertSignal(ACType, ListItemAtCursor, S, WordStart, WordLength, LineOffset,
                                     Handled);
    };
    c.FireShowHint = [](documents::TChildForm *, int LanguageCode, QString &Hint, QChar Key,
                        bool &AllowPopup) {
        FireShowHintSignal(LanguageCode, Hint, Key, AllowPopup);
    };
    InstallReuse();
}

// Only unhooks; it does not unload plug-ins. The shell must have called FreeAllPlugins before
// this, since that hook is emptied too.
void RemoveExtensibility()
{
    shell::TExtensibilityHooks &h = shell::Hooks().Extensibility;
    h.LoadPlugins = nullptr;
    h.InstallPendingPlugins = nullptr;
    h.FireReadySignal = nullptr;
    h.FireExitSignal = nullptr;
    h.FreeAllPlugins = nullptr;
    h.FireSignal = nullptr;
    documents::PluginHooks().FireDocumentSignal = nullptr;
    documents::PluginHooks().FileLoadProgress = nullptr;
    documents::PluginHooks().FireGutterImageSignal = nullptr;
    documents::InputHooks().FireKeyDown = nullptr;
    documents::InputHooks().FireKeyPress = nullptr;
    documents::TCompletionPluginHooks &c = documents::CompletionPluginHooks();
    c.FireAutoComplete = nullptr;
    c.FireAutoCompleteInsert = nullptr;
    c.FireShowHint = nullptr;
    RemoveReuse();
}

} // namespace extensibility

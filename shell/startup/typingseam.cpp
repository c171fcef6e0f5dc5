#include "shell/startup/typingseam.h"

#include "documents/hooks/dochooks.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/spelling/spelling.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_lists.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/spelling/frmSpelling.h"

#include "editor/EasyEditor.h"

#include <QAction>
#include <QMenu>

namespace shell {

namespace {

// The caret-context features a mouse release runs.
constexpr unsigned kPopupCaretFeatures = 239;

// The caret where the popup was asked for: the spelling items are about the
// word there, even after the check selected it (which moves the caret).
QPoint popupWordPoint;

bool checkWordAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return false;
    editor::TCustomEasyEdit &e = *form->Editor;
    const QPoint caret = e.CurrentPosition();
    QString word;
    int start = 0, end = 0;
    if (!documents::MisspeltWordAt(e, caret, word, start, end))
        return false;
    popupWordPoint = caret;
    const int line = caret.y();
    const QPoint from(e.GetRelativeChar(line, start), line), to(e.GetRelativeChar(line, end), line);
    e.SetSelection(editor::TRect{from.x(), line, to.x(), line}, editor::TEasySelType::slStream);
    e.SetSelPoints(from, to);
    return true;
}

} // namespace

void InstallTypingSeam()
{
    documents::TInputHooks &h = documents::InputHooks();
    h.AutoReplaceRules = [] {
        documents::TAutoReplaceRules rules;
        for (const QString &line : Environment().AutoReplaceList) {
            QString name, value;
            SplitNameValue(line, name, value, true);
            rules.append({name, value});
        }
        return rules;
    };
    h.TakeKeyUpLock = [] {
        TMirovel *window = Mirovel();
        if (!window || !window->FlagLockEditorKeyUp)
            return false;
        window->FlagLockEditorKeyUp = false;
        return true;
    };
    // Right click and the menu key show the main window's editor popup, the
    // one the user can customise, with its spelling items.
    h.ShowEditorPopup = [](documents::TChildForm *Form, QPoint ScreenPos) {
        TMirovel *window = Mirovel();
        if (!window || !window->PopupMenu)
            return;
        // The minimap has a menu of its own.
        if (Form && Form->Editor && window->MinimapPopup &&
            Form->Editor->PointOnMinimap(Form->Editor->viewport()->mapFromGlobal(ScreenPos))) {
            window->MinimapPopup->popup(ScreenPos);
            return;
        }
        // The click may have moved the caret: the tag commands the popup
        // shows follow where it is now, not where the last burst left it.
        if (const auto &features = documents::ShellHooks().InvokeCodeFeatures)
            features(kPopupCaretFeatures);
        window->PopupMenu->popup(ScreenPos);
    };
    SpellingWordCheckSlot() = checkWordAtCaret;
    SpellingSuggestionsSlot() = [](QMenu *Parent) {
        documents::TChildForm *form = documents::GetActiveChild();
        return form ? documents::SpellingSuggestionActions(*form, popupWordPoint, Parent)
                    : QList<QAction *>();
    };
}

void RemoveTypingSeam()
{
    documents::InputHooks() = {};
    SpellingWordCheckSlot() = nullptr;
    SpellingSuggestionsSlot() = nullptr;
}

void InstallSpellingCommands(TDataActions &Actions)
{
    Actions.SetHandler(QStringLiteral("ActAutoSpellCheck"), [](QAction *Sender) {
        foundation::Options.Tools.SpellAutoCheck = Sender->isChecked();
        documents::RefreshAllEditors();
        // Said once, where the user looks after switching it on: without a
        // dictionary nothing will ever be marked.
        if (Sender->isChecked() && !documents::SpellChecker().Loaded())
            SetStatusMessage(documents::SpellChecker().StatusText(), true);
    });
    Actions.SetHandler(QStringLiteral("ActSpellCheck"),
                       [](QAction *) { SpellCheckActiveDocument(Mirovel()); });
    Actions.SetHandler(QStringLiteral("ActSpellAddWord"), [](QAction *) {
        if (documents::TChildForm *form = documents::GetActiveChild())
            documents::AddWordToDictionary(*form);
    });
    if (QAction *toggle = Actions.Action(QStringLiteral("ActAutoSpellCheck")))
        toggle->setStatusTip(QStringLiteral("Marks misspelt words in text and comments as you "
                                            "type (hunspell dictionaries)"));
}

} // namespace shell

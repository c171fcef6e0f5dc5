#include "shell/startup/typingseam.h"

#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/spelling/spelling.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_lists.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/spelling/frmSpelling.h"

#include <QAction>

namespace shell {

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

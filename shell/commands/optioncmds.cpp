#include "shell/commands/optioncmds.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"

#include <functional>

namespace shell {

namespace {

using documents::TChildForm;

void forEachDocument(const std::function<void(TChildForm &)> &Work)
{
    TChildFormManager &m = ChildFormManager();
    for (int i = 0; i < m.FormCount(); ++i)
        if (auto *form = dynamic_cast<TChildForm *>(m.Forms(i)); form && form->Editor)
            Work(*form);
}

// A toggle that writes its option and re-applies the editor settings of
// every document.
TDataActions::THandler optionToggle(bool &Option)
{
    return [&Option](QAction *Sender) {
        Option = Sender->isChecked();
        documents::RefreshAllEditors();
    };
}

} // namespace

void ApplyWordWrapToAllDocuments()
{
    const bool on = foundation::Options.Settings.WordWrap;
    forEachDocument([on](TChildForm &F) {
        F.Editor->SetWordWrap(on);
        if (!on)
            return;
        F.HugeDisableWordWrap = false;
        F.Editor->SetCurrentPosition(QPoint(0, F.Editor->CurrentPosition().y()));
        F.Editor->viewport()->update();
    });
}

void InstallOptionCommands(TDataActions &A)
{
    foundation::TSettingsOptions &s = foundation::Options.Settings;
    A.SetHandler(QStringLiteral("ActWordWrap"), [](QAction *Sender) {
        foundation::Options.Settings.WordWrap = Sender->isChecked();
        ApplyWordWrapToAllDocuments();
    });
    A.SetHandler(QStringLiteral("ActURL"), optionToggle(s.ClickableURL));
    A.SetHandler(QStringLiteral("ActHiddenCharacters"), optionToggle(s.HiddenCharacters));
    // Auto Spell Check belongs with the other spelling commands, which also say
    // when no dictionary is installed.
    // Column selection is a switch of this run only: it is never stored.
    A.SetHandler(QStringLiteral("ActBlockSelect"),
                 optionToggle(documents::ShellHooks().BlockSelectMode));
    A.SetHandler(QStringLiteral("ActMinimap"), [](QAction *Sender) {
        foundation::Options.Settings.MiniMap = Sender->isChecked();
        forEachDocument([](TChildForm &F) {
            F.RefreshEditor(false);
            F.Editor->viewport()->update();
        });
    });
}

} // namespace shell

// Every seam a lower library opens for a higher one (the Set... hooks,
// handlers, readers and runners, and the shell's table of hooks) holds
// something once the program stands, unless it is listed here with the reason
// it may stay empty.

#include "WholeProgram.h"

#include "platform/Seams.h"

#include <QMap>

namespace {

// Seams the running program leaves empty on purpose: an empty one does the
// real thing, and tests put their stand-ins there.
const QMap<QString, const char *> &optionalSeams()
{
    static const QMap<QString, const char *> seams = {
        {"Hooks.AI.FreeChatPanel",
         "the chat panel is a tool panel: the shell frees it with its dock"},
        {"SetAccountRequestEndedHandler",
         "the account requests refresh an open Preferences dialog themselves; the handler is "
         "an extra listener for tests"},
        {"SetChangedOnDiskAgeReader", "empty reads the file's own time stamp; tests set a clock"},
        {"SetFtpBrowseRunner", "empty runs the FTP window modally; tests drive it"},
        {"SetHistoryDamageReporter", "empty warns the user; tests collect the reports"},
        {"SetHtmlFileChooser", "empty shows the file dialogs; tests answer them"},
        {"SetKeyScanHook",
         "empty follows the keyboard layout in use (xkbcommon); tests put a layout of their "
         "own there"},
        {"SetProgramStarter", "empty starts the program detached; tests catch the start"},
        {"SetSaveConfirmHandler", "empty shows the save question; tests answer it"},
        {"SetSettingsWriteErrorHook",
         "empty tells the user once that settings could not be written; the environment save "
         "sets it only while it runs"},
        {"SetTagDialogRunner", "empty runs the tag dialogs modally; tests script them"},
        {"SetToolPermissionsReader",
         "the permissions are the options the AI settings dialog writes; tests set their own"},
        {"SetUnhandledErrorReporter", "empty shows the failure in a message box; tests collect it"},
        {"SetViewportRunner", "empty runs the viewport dialog modally; tests script it"},
    };
    return seams;
}

} // namespace

TEST_F(WholeProgram, EverySeamTheProgramNeedsIsInstalledAtStartUp)
{
    const QList<platform::SeamState> seams = platform::Seams();
    // The table is filled as the units start: an empty one means the
    // declarations never ran, not that all is well.
    ASSERT_GE(seams.size(), 100);
    QStringList empty, known;
    for (const platform::SeamState &s : seams) {
        known << s.Name;
        if (!s.Installed && !optionalSeams().contains(s.Name))
            empty << s.Name;
    }
    EXPECT_TRUE(empty.isEmpty()) << "left empty: " << empty.join(", ").toStdString();
    // A seam listed as optional that no longer exists is a stale reason.
    for (auto it = optionalSeams().cbegin(); it != optionalSeams().cend(); ++it)
        EXPECT_TRUE(known.contains(it.key())) << it.key().toStdString() << " is not declared";
}

// The HTML Tidy task dialogs: the task editor's grid built from the shipped
// option catalogue, its round trip through tidy.dat (and that a saved task
// is one Debian's tidy accepts), copies and duplicate names, and the task
// list's buttons.

#include "webtools/tidy/frmTidy.h"
#include "webtools/tidy/tidyruns.h"

#include "webtools/codetools/externalexec.h"

#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "search/output/pnOutput.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;

namespace {

// Each test runs against a temporary settings folder holding a tidy.dat with two tasks, so the
// dialogs read and write real files without touching the user's. Prompts go to the handlers below
// and never wait for a click. Tests drive a dialog through its public members and then check the
// file through section() or the task functions.
class TidyDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The folder is a process-wide global, so the old value has to be kept before it is
        // overwritten.
        saved = foundation::AppFolders.SettingsFolder;
        foundation::AppFolders.SettingsFolder = settings.path();
        // Clean has the odd cases: an upper-case "Y" for a check box and an empty wrap. Report has
        // exactly two lines, which the round trip test counts later.
        testing_support::writeFile(file(), "[Clean]\r\ndefault=1\r\nwrite-back=yes\r\n"
                                           "indent=auto\r\nwrap=\r\nclean=Y\r\n"
                                           "[Report]\r\ndefault=0\r\nwrite-back=no\r\n");
    }
    void TearDown() override
    {
        // Both settings are globals that outlive the test; left changed, they would leak into
        // whichever test runs next.
        foundation::AppFolders.SettingsFolder = saved;
        foundation::Options.Settings.TidyErrorsOnly = false;
    }
    QString file() const { return settings.filePath(QStringLiteral("tidy.dat")); }
    // Opens the file anew on each call, so it sees what a dialog has just written. The lines come
    // back as "key=value" in file order.
    QStringList section(const QString &Name) const
    {
        foundation::TMemDataFile data(file());
        data.SetCaseSensitiveSections(true);
        QStringList lines;
        data.ReadSectionValues(Name, lines);
        return lines;
    }

    QTemporaryDir settings;
    QString saved;
    QStringList messages;
    // Read when a prompt opens, not when the handler is made, so a test can change it between two
    // clicks.
    foundation::PromptAnswer answer = foundation::PromptAnswer::Yes;
    // Declared after messages and answer, which the handlers use: members are destroyed in reverse
    // order, so the handlers go first.
    foundation::ScopedPromptHandlers prompts{
        [this](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; },
        [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
               foundation::PromptAnswer, const QString &) {
            messages << Text;
            return answer;
        }};
};

// Gives each row as "name|default column", so "Report|" is a task without the default mark.
QStringList taskRows(const QTreeWidget &List)
{
    QStringList out;
    for (int i = 0; i < List.topLevelItemCount(); ++i)
        out << List.topLevelItem(i)->text(0) + QLatin1Char('|') + List.topLevelItem(i)->text(1);
    return out;
}

} // namespace

TEST_F(TidyDialogs, TheGridFollowsTheCatalogue)
{
    // No name is set before Prepare, which makes this a new task filled from the catalogue.
    TfmTidyConfig dialog(nullptr);
    dialog.Prepare();
    const QStringList options = dialog.OptionNames();
    // Fatal, because an unread catalogue would make every check below fail for the same reason;
    // the message shows the path that was tried.
    ASSERT_GT(options.size(), 50) << "the catalogue " << TidyCatalogueFile().toStdString();
    // One row kind per catalogue type; a type the catalogue does not list
    // (alt-text's "string") is a text row.
    const struct {
        const char *Option;
        const char *WidgetClass;
    } kinds[] = {{"clean", "QCheckBox"},
                 {"wrap", "QSpinBox"},
                 {"indent", "QComboBox"},
                 {"alt-text", "QLineEdit"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.Option);
        ASSERT_TRUE(options.contains(QLatin1String(k.Option)));
        // Each value widget carries its option's name as its object name, which is how findChild
        // gets at it.
        auto *w = dialog.Grid->findChild<QWidget *>(QLatin1String(k.Option));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), k.WidgetClass);
    }
    // Rows sit in collapsed categories, the first category focused.
    ASSERT_GT(dialog.Grid->topLevelItemCount(), 0);
    for (int i = 0; i < dialog.Grid->topLevelItemCount(); ++i)
        EXPECT_FALSE(dialog.Grid->topLevelItem(i)->isExpanded());
    EXPECT_EQ(dialog.Grid->currentItem(), dialog.Grid->topLevelItem(0));
    // Defaults from the catalogue; a new task is not the default one.
    EXPECT_EQ(dialog.Value(QStringLiteral("wrap")), QStringLiteral("68"));
    // An unticked check box reads as "no", not as an empty string.
    EXPECT_EQ(dialog.Value(QStringLiteral("clean")), QStringLiteral("no"));
    EXPECT_FALSE(dialog.FlagDefault);
    EXPECT_TRUE(dialog.edTaskName->isEnabled());
}

TEST_F(TidyDialogs, AnEditedTaskRoundTripsThroughTidyDat)
{
    TfmTidyConfig dialog(nullptr);
    // The name has to be there before Prepare, which loads the task of that name and then locks
    // the field.
    dialog.edTaskName->setText(QStringLiteral("Clean"));
    dialog.Prepare();
    EXPECT_FALSE(dialog.edTaskName->isEnabled());
    EXPECT_TRUE(dialog.FlagDefault);
    EXPECT_EQ(dialog.Value(QStringLiteral("clean")), QStringLiteral("yes")) << "\"Y\" is checked";
    EXPECT_EQ(dialog.Value(QStringLiteral("indent")), QStringLiteral("auto"));
    EXPECT_EQ(dialog.Value(QStringLiteral("wrap")), QString()) << "an empty value stays unset";
    // The value holds an equals sign itself, so reading it back must split the line at the first
    // one only.
    ASSERT_TRUE(dialog.SetValue(QStringLiteral("alt-text"), QStringLiteral("a = b")));
    ASSERT_TRUE(dialog.Save());

    // Every catalogue option, check boxes as yes or no, unset ones empty,
    // and the default mark last.
    const QStringList lines = section(QStringLiteral("Clean"));
    // The extra line is the default mark, which is not a catalogue option.
    EXPECT_EQ(lines.size(), dialog.OptionNames().size() + 1);
    // "clean" was "Y" and is now written as "yes"; "bare" was not in the file and comes out as
    // "no", being a check box, while "input-encoding" comes out empty.
    for (const char *line : {"clean=yes", "bare=no", "wrap=", "indent=auto", "write-back=yes",
                             "alt-text=a = b", "input-encoding="})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
    EXPECT_EQ(lines.last(), QStringLiteral("default=1"));
    EXPECT_EQ(section(QStringLiteral("Report")).size(), 2) << "other tasks stay as they were";

    // Loaded again, the editor shows what it saved.
    TfmTidyConfig again(nullptr);
    again.edTaskName->setText(QStringLiteral("Clean"));
    again.Prepare();
    for (const QString &option : again.OptionNames())
        EXPECT_EQ(again.Value(option), dialog.Value(option)) << option.toStdString();

    // A saved task is one Debian's tidy takes without complaint about its options.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        << "HTML Tidy is missing: run tools/setup.sh";
    // RunTidyTaskOn is not handed a panel, so one must exist before the run for its rows to land
    // in.
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    editor::TEasyEdit ed;
    ed.SetText(QStringLiteral("<html><head><title>t</title></head><body><p>x</body></html>"));
    QString error;
    ASSERT_TRUE(RunTidyTaskOn(QStringLiteral("Clean"), ed, QStringLiteral("page.html"),
                              foundation::TEncoding::UTF8(), error))
        << error.toStdString();
    for (int i = 0; i < panel->lvOutput->topLevelItemCount(); ++i)
        EXPECT_FALSE(panel->lvOutput->topLevelItem(i)->text(0).contains(QLatin1String("option")))
            << panel->lvOutput->topLevelItem(i)->text(0).toStdString();
    // The page had no doctype, so finding one shows that Tidy ran with the saved configuration and
    // its text was written back.
    EXPECT_TRUE(EditorText(ed).contains(QStringLiteral("<!DOCTYPE html>")));
}

TEST_F(TidyDialogs, ACopyTakesTheValuesAndANewNameOnly)
{
    TfmTidyConfig copy(nullptr);
    copy.edTaskName->setText(QStringLiteral("Clean"));
    // Must be set before Prepare, which then loads Clean's values but offers a free name in an
    // enabled field.
    copy.JustCopy = true;
    copy.Prepare();
    EXPECT_EQ(copy.edTaskName->text(), QStringLiteral("Clean Copy"));
    EXPECT_TRUE(copy.edTaskName->isEnabled());
    EXPECT_EQ(copy.Value(QStringLiteral("indent")), QStringLiteral("auto"));
    EXPECT_TRUE(copy.FlagDefault) << "the copy's default mark comes from the loaded task";
    ASSERT_TRUE(copy.Save());
    QStringList names;
    ReadTidyTaskNames(names);
    // The new section goes to the end of the file, and the task it was copied from keeps its
    // place.
    EXPECT_EQ(names, (QStringList{"Clean", "Report", "Clean Copy"}));
    EXPECT_EQ(GetDefaultTidyTask(), QStringLiteral("Clean Copy"));

    // A name that is taken, or that cannot be a section name, is refused
    // and changes nothing.
    const QByteArray before = testing_support::readFile(file());
    // "Report" is taken, the empty name names nothing, and the bracket in "a]b" would end the
    // section header early.
    for (const char *name : {"Report", "", "a]b"}) {
        SCOPED_TRACE(name);
        // Cleared in each round so that the count below covers one refusal. After the loop only
        // the message for "a]b" is left, and that is the one the last check reads.
        messages.clear();
        TfmTidyConfig fresh(nullptr);
        fresh.Prepare();
        // Set after Prepare: set before it, "Report" would be loaded for editing instead of being
        // refused as a duplicate.
        fresh.edTaskName->setText(QLatin1String(name));
        EXPECT_FALSE(fresh.Save());
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(testing_support::readFile(file()), before);
    }
    EXPECT_TRUE(messages.join(QString()).contains(QStringLiteral("Please specify")));
}

TEST_F(TidyDialogs, TheTaskListEditsDeletesMarksAndRuns)
{
    // Set before Prepare, which copies the setting into the check box.
    foundation::Options.Settings.TidyErrorsOnly = true;
    TfmTidy list(nullptr);
    QStringList ran;
    // Takes the place of a real run, so the test needs no Tidy and only records which task was
    // asked for.
    list.RunTask = [&](const QString &Task) { ran << Task; };
    list.Prepare();
    EXPECT_EQ(taskRows(*list.lvTaskName), (QStringList{"Clean|Yes", "Report|"}));
    EXPECT_EQ(list.SelectedTask(), QStringLiteral("Clean"));
    EXPECT_TRUE(list.cbErrorsOnly->isChecked());

    // New: the editor saves and the list shows the task, selected.
    list.RunEditor = [](TfmTidyConfig &D) {
        // Plays the user in place of a modal dialog. The result is Accepted only if Save
        // succeeded, as the list has to tell a saved task from a cancelled one.
        D.Prepare();
        D.edTaskName->setText(QStringLiteral("Alpha"));
        return D.Save() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    list.NewTask();
    // Alpha stands first although new sections go to the end of the file, so row numbers here do
    // not follow the file's order.
    EXPECT_EQ(taskRows(*list.lvTaskName), (QStringList{"Alpha|", "Clean|Yes", "Report|"}));
    EXPECT_EQ(list.SelectedTask(), QStringLiteral("Alpha"));

    list.SetDefault();
    // Clean loses its mark as Alpha gains it; one task at most shows "Yes".
    EXPECT_EQ(taskRows(*list.lvTaskName), (QStringList{"Alpha|Yes", "Clean|", "Report|"}));
    EXPECT_EQ(GetDefaultTidyTask(), QStringLiteral("Alpha"));

    // Deleting asks first; No keeps the task.
    answer = foundation::PromptAnswer::No;
    list.DeleteTask();
    EXPECT_TRUE(TidyTaskExists(QStringLiteral("Alpha")));
    answer = foundation::PromptAnswer::Yes;
    list.DeleteTask();
    EXPECT_FALSE(TidyTaskExists(QStringLiteral("Alpha")));
    // Deleting leaves no row selected, so the buttons that act on a task have to be off.
    EXPECT_EQ(list.SelectedTask(), QString());
    for (QPushButton *b : {list.btnDefault, list.btnDelete, list.btnEdit, list.btnExecute})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Execute runs the selected task, not the default one, and closes.
    list.lvTaskName->setCurrentItem(list.lvTaskName->topLevelItem(1));
    // With Alpha gone, row 1 is Report, and selecting it turns the buttons on again.
    EXPECT_TRUE(list.btnExecute->isEnabled());
    // Changes the box only; the global setting is still true until Execute closes the list.
    list.cbErrorsOnly->setChecked(false);
    list.Execute();
    EXPECT_EQ(ran, QStringList{QStringLiteral("Report")});
    EXPECT_EQ(list.result(), int(QDialog::Accepted));
    EXPECT_FALSE(foundation::Options.Settings.TidyErrorsOnly) << "stored when the list closes";
}

// The interface language in the whole program: after a switch, the messages
// the subsystems build in code come from the chosen language.

#include "WholeProgram.h"

#include "ai/tools/aitoolround.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/wizards/frmWelcome.h"
#include "testing/TestFolders.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

class InterfaceLanguage : public WholeProgram {
protected:
    void SetUp() override
    {
        WholeProgram::SetUp();
        store().Load(testing_support::testDir() + QStringLiteral("/fixtures/lang/Languages.sib"));
    }
    void TearDown() override
    {
        store().SetLanguage(QStringLiteral("English"));
        shell::ResetMessages();
        WholeProgram::TearDown();
    }
    static shell::TLanguageStore &store() { return shell::TDataMain::Instance()->Language(); }
};

TEST_F(InterfaceLanguage, MessagesOfEverySubsystemFollowASwitchMadeWhileTheProgramRuns)
{
    const QString missing = dir.filePath(QStringLiteral("missing.css"));
    // A document whose text is changed, for the status bar's modified pane.
    const QString page = writeFile(QStringLiteral("page.css"), "a { color: red }\n");
    const struct {
        const char *What;
        std::function<QString()> Shown;
        QString English, German;
    } cases[] = {
        {"a message box through the prompt interface",
         [&] {
             messages.clear();
             documents::OpenFile(missing, false);
             return messages.value(0).section(QStringLiteral("\n\n"), 0, 0);
         },
         QStringLiteral("File missing.css could not be opened."),
         QStringLiteral("Datei missing.css konnte nicht geöffnet werden.")},
        {"the status bar's modified pane",
         [&] {
             documents::FindDocumentByFileName(page)->Editor->SetSelText(QStringLiteral("/* */"));
             QApplication::processEvents();
             return shell::StatusPanes().Modified->text();
         },
         QStringLiteral("Modified"), QStringLiteral("Geändert")},
        {"the caption of a new untitled document",
         [] {
             documents::NewDocument(QStringLiteral("*.css"), QString(), false);
             return documents::GetActiveChild()->FCaption.remove(
                 QRegularExpression(QStringLiteral("\\d")));
         },
         QStringLiteral("Untitled.css"), QStringLiteral("Unbenannt.css")},
        {"wizard buttons made when the wizard opens",
         [] {
             shell::TfmWelcome wizard;
             return wizard.btnBack->text() + u'|' + wizard.btnNext->text();
         },
         QStringLiteral("< &Back|&Next >"), QStringLiteral("< &Zurück|&Weiter >")},
        {"a preferences page name",
         [] {
             shell::TfmPreferences dialog;
             const QTreeWidgetItem *editorGroup = dialog.Navigator->topLevelItem(1);
             return editorGroup->child(3)->text(0) + u'|' + editorGroup->text(0);
         },
         QStringLiteral("Colors|Text Editor"), QStringLiteral("Farben|Texteditor")},
        {"an AI tool round's row title and consent question",
         [] {
             ai::TToolRoundSlot slot;
             ai::ClassifyToolCall(nlohmann::ordered_json::parse(R"({"type": "function",
                 "function": {"name": "read_file", "arguments": "{\"filename\": \"a.css\"}"}})"),
                                  slot);
             return slot.Title + u'|' + slot.Message;
         },
         QStringLiteral("Read file <file_link>a.css</file_link>|AI wants to read entire file "
                        "<file_link>a.css</file_link>"),
         QStringLiteral("Datei <file_link>a.css</file_link> lesen|Die KI möchte die ganze Datei "
                        "<file_link>a.css</file_link> lesen")},
    };
    ASSERT_TRUE(documents::OpenFile(page, false));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.English.toStdString()) << c.What;
    store().SetLanguage(QStringLiteral("Deutsch"));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.German.toStdString()) << c.What << " in German";
    store().SetLanguage(QStringLiteral("English"));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.English.toStdString()) << c.What << " back in English";
}

} // namespace

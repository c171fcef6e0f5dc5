// The interface language in the whole program: after a switch, the messages
// the subsystems build in code come from the chosen language.

#include "WholeProgram.h"

#include "ai/preview/frmAIPreview.h"
#include "ai/tools/aitoolround.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/preferences/satellites.h"
#include "shell/wizards/frmWelcome.h"
#include "testing/TestFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

// Runs each test in the wired program with the language file of the test fixtures loaded. The
// language store belongs to the data module and is asked for at each use.
class InterfaceLanguage : public WholeProgram {
protected:
    void SetUp() override
    {
        WholeProgram::SetUp();
        // Comes after the base SetUp, so the main window is already open in its own texts when the
        // languages are loaded.
        store().Load(testing_support::testDir() + QStringLiteral("/fixtures/lang/Languages.sib"));
    }
    void TearDown() override
    {
        // The language goes back while the program still stands, before the base TearDown ends it.
        // TearDown also runs after a failed ASSERT, so a test that broke off in German is covered.
        store().SetLanguage(QStringLiteral("English"));
        shell::ResetMessages();
        WholeProgram::TearDown();
    }
    static shell::TLanguageStore &store() { return shell::TDataMain::Instance()->Language(); }
};

// Each case holds a function and not a text, because the same table is run three times, in
// English, in German and in English again, and each run has to make the text anew.
TEST_F(InterfaceLanguage, MessagesOfEverySubsystemFollowASwitchMadeWhileTheProgramRuns)
{
    // This file is never written, so opening it fails and gives the message the first case reads.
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
             // Cleared first, so that value(0) is the message of this run and not of the one
             // before. With no message it gives an empty string, which fails the comparison
             // instead of reading past the end.
             messages.clear();
             documents::OpenFile(missing, false);
             // Keeps what stands before the first blank line, which is the sentence the case
             // compares.
             return messages.value(0).section(QStringLiteral("\n\n"), 0, 0);
         },
         QStringLiteral("File missing.css could not be opened."),
         QStringLiteral("Datei missing.css konnte nicht geöffnet werden.")},
        {"the status bar's modified pane",
         [&] {
             documents::FindDocumentByFileName(page)->Editor->SetSelText(QStringLiteral("/* */"));
             // Lets what the change has queued reach the status bar before the pane is read.
             QApplication::processEvents();
             return shell::StatusPanes().Modified->text();
         },
         QStringLiteral("Modified"), QStringLiteral("Geändert")},
        {"the caption of a new untitled document",
         [] {
             // Each run opens one more untitled document, so the digits are taken out and the
             // expected caption holds none.
             documents::NewDocument(QStringLiteral("*.css"), QString(), false);
             return documents::GetActiveChild()->FCaption.remove(
                 QRegularExpression(QStringLiteral("\\d")));
         },
         QStringLiteral("Untitled.css"), QStringLiteral("Unbenannt.css")},
        {"wizard buttons made when the wizard opens",
         [] {
             // A new wizard for each run, since the case is about the texts it gets as it is made.
             // The two captions are joined with "|" to be compared in one go.
             shell::TfmWelcome wizard;
             return wizard.btnBack->text() + u'|' + wizard.btnNext->text();
         },
         QStringLiteral("< &Back|&Next >"), QStringLiteral("< &Zurück|&Weiter >")},
        {"a preferences page name",
         [] {
             shell::TfmPreferences dialog;
             // The pages are found by position: the second group and the fourth page in it. A page
             // or group put in before them moves these numbers.
             const QTreeWidgetItem *editorGroup = dialog.Navigator->topLevelItem(1);
             return editorGroup->child(3)->text(0) + u'|' + editorGroup->text(0);
         },
         QStringLiteral("Colors|Text Editor"), QStringLiteral("Farben|Texteditor")},
        {"an AI tool round's row title and consent question",
         [] {
             ai::TToolRoundSlot slot;
             // The arguments are JSON text inside a JSON string, hence the escaped quotes. The
             // call fills slot, from which the title and the question are read.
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
    // Has to come before the first run: the status bar case looks this document up by its name and
    // uses it at once.
    ASSERT_TRUE(documents::OpenFile(page, false));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.English.toStdString()) << c.What;
    // The switch comes with the window and the documents open; nothing is started again.
    store().SetLanguage(QStringLiteral("Deutsch"));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.German.toStdString()) << c.What << " in German";
    // The way back shows up a text that was kept from the German run instead of being made again.
    store().SetLanguage(QStringLiteral("English"));
    for (const auto &c : cases)
        EXPECT_EQ(c.Shown().toStdString(), c.English.toStdString()) << c.What << " back in English";
}

} // namespace

namespace {

// A language file written for the test: form captions, labels by name and by
// text, a check box, menu titles, a submenu, a dock, a tab page and a button.
const char kFormsLanguage[] = "[Deutsch]\n"
                              "Mirovel.MenuFile.Caption=&Datei\n"
                              "Mirovel.MenuReopen.Caption=&Zuletzt geöffnet\n"
                              "Mirovel.dockPanelInspector.Caption=Prüfer\n"
                              "fmPreferences.Caption=Einstellungen\n"
                              "fmPreferences.cbNoDebugger.Caption=Skriptfehler &nicht melden\n"
                              "fmPreferences.cbNoDebugger.Hint=Keine Meldung bei Skriptfehlern\n"
                              "fmPreferences.&Error line color:=&Fehlerzeilenfarbe:\n"
                              "fmAddMapping.&Local or FTP Path:=&Lokaler oder FTP-Pfad:\n"
                              "fmAIPreview.tsNormal.Caption=Vollständig\n"
                              "fmAIPreview.btnDenyFile.Caption=Ablehnen\n";

// Finds the menu by its object name. A missing one gives "(none)", so the comparison fails with a
// readable text and no null pointer is used.
QString menuTitle(shell::TMirovel &Window, const char *Name)
{
    const QMenu *menu = Window.findChild<QMenu *>(QLatin1String(Name));
    return menu ? menu->title() : QStringLiteral("(none)");
}

// The start is compared with the raw text, so the "&" of an accelerator belongs to it. The first
// match wins; null means no such label, which the test also uses to show that an English text is
// gone.
QLabel *labelOf(QWidget &Form, const QString &Start)
{
    for (QLabel *l : Form.findChildren<QLabel *>())
        if (l->text().startsWith(Start))
            return l;
    return nullptr;
}

} // namespace

TEST_F(InterfaceLanguage, EveryFormsCaptionsLabelsAndMenusComeFromTheLanguage)
{
    const QString file = dir.filePath(QStringLiteral("lang/Languages.sib"));
    QDir().mkpath(dir.filePath(QStringLiteral("lang")));
    {
        // The inner block closes the file before Load reads it; until then the bytes may still lie
        // in the buffer.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFormsLanguage);
    }
    ASSERT_TRUE(store().Load(file));

    // Forms shown while a language is chosen, and the main window, which is
    // already open, when it is chosen.
    store().SetLanguage(QStringLiteral("Deutsch"));
    // The key names the form, the object and the property: "Mirovel.MenuFile.Caption" sets the
    // title of MenuFile in the window that was open before the switch.
    EXPECT_EQ(menuTitle(*window, "MenuFile").toStdString(), "&Datei");
    EXPECT_EQ(menuTitle(*window, "MenuReopen").toStdString(), "&Zuletzt geöffnet");
    EXPECT_EQ(menuTitle(*window, "MenuEdit").toStdString(), "&Edit") << "no key, English";
    EXPECT_EQ(window->findChild<QDockWidget *>("dockPanelInspector")->windowTitle().toStdString(),
              "Prüfer");
    {
        shell::TfmPreferences dialog;
        // The dialog is made after the switch and shown before its texts are read, unlike the main
        // window above.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Einstellungen");
        auto *debugger = dialog.findChild<QCheckBox *>(QStringLiteral("cbNoDebugger"));
        ASSERT_TRUE(debugger);
        EXPECT_EQ(debugger->text().toStdString(), "Skriptfehler &nicht melden");
        // The ".Hint" key ends up as the tool tip.
        EXPECT_EQ(debugger->toolTip().toStdString(), "Keine Meldung bei Skriptfehlern");
        // This label's key is its English text, not an object name. The pair of checks shows that
        // the German text is there and that no label kept the English one.
        EXPECT_TRUE(labelOf(dialog, QStringLiteral("&Fehlerzeilenfarbe:")));
        EXPECT_FALSE(labelOf(dialog, QStringLiteral("&Error line color:")));
    }
    {
        shell::TfmAddMapping mapping(window.get());
        mapping.show();
        EXPECT_TRUE(labelOf(mapping, QStringLiteral("&Lokaler oder FTP-Pfad:")));
        // A label the code fills in after it was shown keeps the code's text.
        QLabel *path = labelOf(mapping, QStringLiteral("&Lokaler"));
        path->setText(QStringLiteral("Set by the program"));
        // Hiding and showing again gives the translation a second chance at the label, whose text
        // is now neither the English key nor its German value.
        mapping.hide();
        mapping.show();
        EXPECT_EQ(path->text().toStdString(), "Set by the program");
    }
    {
        ai::TfmAIPreview preview(window.get());
        preview.SetPreviewForFile(QString(), QStringLiteral("a {}"), QStringLiteral("css"), true);
        preview.show();
        // A tab's text belongs to the tab widget and not to the page, so the page tsNormal is
        // turned into its index first.
        EXPECT_EQ(preview.PageControl->tabText(preview.PageControl->indexOf(preview.tsNormal))
                      .toStdString(),
                  "Vollständig");
        EXPECT_EQ(preview.btnDenyFile->text().toStdString(), "Ablehnen");

        // Back to English: every open form shows its own texts again.
        store().SetLanguage(QStringLiteral("English"));
        // The loaded file has only a German section, so "Deny" and "Complete" must come from the
        // form's own texts, put back while it is still open.
        EXPECT_EQ(preview.btnDenyFile->text().toStdString(), "Deny");
        EXPECT_EQ(preview.PageControl->tabText(preview.PageControl->indexOf(preview.tsNormal))
                      .toStdString(),
                  "Complete");
    }
    // The main window was switched along with the preview, though the preview is the form in
    // front.
    EXPECT_EQ(menuTitle(*window, "MenuFile").toStdString(), "&File");
    EXPECT_EQ(window->findChild<QDockWidget *>("dockPanelInspector")->windowTitle().toStdString(),
              "Inspector");

    // The translator sees every window shown, the browser's own too: a page
    // with the keyboard focus shows and takes keys as ever.
    store().SetLanguage(QStringLiteral("Deutsch"));
    documents::TPageHost page;
    page.setHtml(QStringLiteral("<input id=i autofocus>"));
    page.show();
    page.setFocus();
    // Where the page hands its focus to an inner widget, the keys have to go to that one; without
    // a proxy they go to the page itself.
    QTest::keyClicks(page.focusProxy() ? page.focusProxy() : &page, QStringLiteral("ab"));
    // Delivers the events still waiting from the showing, the focus and the keys, so that they
    // have passed before the last check.
    QApplication::processEvents();
    EXPECT_TRUE(page.isVisible());
}

#pragma once

// The main data module: the syntax highlighters every editor shares, one
// per language, each loaded when a document of its language first needs it;
// the interface language's texts; the list of recently closed documents.

#include "editor/EasyParserStyles.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/mainwindow/mz_themes.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace editor {
class TCustomEasyEdit;
class TEasyParserStylesAccess;
} // namespace editor

namespace shell {

// One default token style: description, font style bits (foundation's
// kFont...), and the text colours of the dark and the light scheme as
// #RRGGBB. Backgrounds are #202020 (dark) and #FFFFFF (light) unless given.
struct TStyleDefault {
    const char *Token;
    const char *Description;
    int FontStyle;
    unsigned DarkText;
    unsigned LightText;
    unsigned DarkBack = 0x202020;
    unsigned LightBack = 0xFFFFFF;
};

// What the highlighter of one language gets: its defaults in order, and the
// rule scripts' own token names that take the look of a default's token.
struct TLanguageStyles {
    QList<TStyleDefault> Defaults;
    QList<QPair<QString, QString>> Aliases; // script token -> default's token
};
// By the highlighter's component name ("CSSParser", ...).
const TLanguageStyles &LanguageStyles(const QString &ParserName);
// The language a highlighter serves as the user knows it ("HTML",
// "JavaScript" ...); it also names the highlighter's custom rule script.
QString ParserLanguageName(const QString &ComponentName);

class TDataMain : public QObject {
    Q_OBJECT
public:
    TDataMain();
    ~TDataMain() override;

    static TDataMain *Create();
    static void Free();
    static TDataMain *Instance();

    editor::TEasyEditorParser *HTMLParser;
    editor::TEasyEditorParser *SVGParser;
    editor::TEasyEditorParser *PHPParser;
    editor::TEasyEditorParser *CSSParser;
    editor::TEasyEditorParser *LessParser;
    editor::TEasyEditorParser *SassParser;
    editor::TEasyEditorParser *JSParser;
    editor::TEasyEditorParser *XMLParser;
    editor::TEasyEditorParser *TxtParser;
    editor::TEasyEditorParser *MarkdownParser;
    // HTML, CSS, LESS, SASS, JS, XML, PHP, Text, Markdown, SVG.
    QList<editor::TEasyEditorParser *> Parsers() const;
    editor::TEasyEditorParser *ParserByName(const QString &ComponentName) const;
    // The shared highlighter of a document type (Text for any other type).
    editor::TEasyEditorParser *ParserForDocType(int DocType) const;

    // ---- Highlighter loading ----
    // Loads the highlighter's rule script unless it holds more than one rule
    // line. A missing or broken script leaves it on plain text and tells the
    // user once; the answer is false then.
    bool InitParserScript(editor::TEasyEditorParser &TheParser);
    // Puts the CSS profile's property names between the markers
    // "//@@@CSS" and "//CSS@@@" of a rule script.
    void InitParserCustomReswords(QStringList &TheRules);
    // Default styles of the language in the active scheme, the user's custom
    // rule script and the user's colours.
    void InitParserStyles(editor::TEasyEditorParser &TheParser);
    // Puts the current CSS profile's words into a loaded highlighter's rules
    // again (after the preferences changed); a user's own script takes none.
    void RefreshCustomReswords(editor::TEasyEditorParser &TheParser);
    // Clears every loaded highlighter and loads it again (after a change of
    // scheme, custom script or colours).
    void ReloadLoadedParsers();
    // Loads every highlighter (the settings import run, a settings export).
    void LoadAllParsers();
    // The settings key of a highlighter's colours in the active scheme.
    QString ParserColorsKey(const editor::TEasyEditorParser &TheParser) const;
    // Ties the program's parser list (file types) to these highlighters.
    void LinkParserData();

    // The painter's callback: colour values shown on their own colour.
    void CustomStyle(QObject *Sender, int StyleIndex, const QString &LineStr, int PosInLine,
                     editor::TEasyColor &AColor, editor::TEasyColor &AFontColor);

    // ---- Recently closed documents ----
    void AddToClosedTabsList(const QString &FileName);
    void RemoveFromClosedTabsList(const QString &FileName);
    QString GetLastClosedTab() const;

    // ---- Settings archive ----
    // The archive to write or unpack at the end of the run.
    QString SettingsExportFile;
    // Pack the settings folder into SettingsExportFile (then settings.dat
    // goes), or unpack the archive into it. A failure is shown; false then.
    bool SettingsExport();
    bool SettingsImport();

    // ---- Dialogs ----
    // Asks for a new file name in AFolder, starting with AValue, until the
    // answer is a valid file name; an existing file must be confirmed.
    // Empty when the user cancelled or declined to replace.
    static QString SaveFileFromIQ(const QString &ACaption, const QString &APrompt,
                                  const QString &AValue, const QString &AFolder);

    // The preferences' print options (line numbers, wrapping, highlighting,
    // black and white) and the editor's font into the print settings every
    // print and print preview uses.
    static void SaveGeneralPrintSettings(bool ForceColorless,
                                         const editor::TCustomEasyEdit *Editor);

    // Leaves the per-file state file with its last Keep sections (file order)
    // at shutdown, so it does not grow without end.
    static void PruneMemoryFile(const QString &FileName, int Keep = 99);

    // ---- AI account ----
    // Opens the AI-credits purchase page of the account service in the
    // browser; the user signs in there. Without a usable service address
    // the user is told why instead.
    static void OpenBuyAICreditsLink();

    // ---- Interface language ----
    TLanguageStore &Language() { return FLanguage; }
    // Copies the texts of the current language into the message variables.
    void UpdateStrings();

private:
    std::vector<std::unique_ptr<editor::TEasyParserStylesAccess>> FAccess;
    QStringList FClosedTabs;
    QStringList FReported; // highlighters whose failure was reported this run
    TLanguageStore FLanguage;
};

// Gives the main window's shutdown the module's steps.
void InstallDataModuleSteps();

} // namespace shell

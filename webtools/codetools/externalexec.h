#pragma once

// Runs the code tools of the hidden tool page on a document: chooses the tool
// script and its configuration, sends the whole text or each <style> block of
// a page, and puts the result back into the document as one undo step. A run
// is bound to the editor and the text it was started on: a reply that comes
// back after the document changed, or after it was closed, is not applied.

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/toolmessages.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace editor {
class TCustomEasyEdit;
}

namespace webtools {

// The folder of the tool scripts (handler.js, prettier/ ...); empty: the
// program's data/scripts. Tests point it at fixtures.
QString &ToolScriptsFolder();
// The tool's configuration file Name in its folder Tool ("prettier"): the
// user's copy in the settings folder when there is one, else the program's.
QString ToolConfigFile(const QString &Tool, const QString &Name);

// A tool's error as the user reads it.
QString ToolErrorText(const QString &Error);

// The document a run works on and the text it saw when it started.
class TToolRunTarget : public TJsExtraObject {
public:
    QPointer<editor::TCustomEasyEdit> Editor;
    QString Text; // lines joined by LF
};

// One <style> block of a page sent on its own.
struct TTextBlock {
    QString Padding;        // blanks up to the opening tag's column
    int Start = 0;          // 0-based offset in the run's text after the opening tag
    int Length = 0;         // length of the text between the tags
    bool Processed = false; // its reply came
    QString ReplacementText;
    QString Error;
};

// A block run: the blocks of one page, finished when every block replied.
class TTextBlocks : public TToolRunTarget {
public:
    std::vector<TTextBlock> FItems;
};

// The part of a block run one reply channel stands for.
class TTextBlockProcessInfo : public TJsExtraObject {
public:
    std::shared_ptr<TTextBlocks> TextBlocks;
    int BlockIndex = 0;
};

// The editor's lines joined by LF: the document's text as a save writes it
// (a file that ends with a line break holds an empty last line).
QString EditorText(const editor::TCustomEasyEdit &Editor);
// Replaces the whole text by Text, exactly (a final line break included),
// as one undo step: bookmarks go, the caret goes to the start (CaretHome) or
// stays after the new text.
void ReplaceDocumentText(editor::TCustomEasyEdit &Editor, const QString &Text,
                         bool CaretHome = true);

// The <style> blocks of Text (lines joined by LF), in text order.
std::vector<TTextBlock> FindStyleBlocks(const QString &Text);
// Text with each block's replacement put in place, last block first.
QString ApplyBlocks(const QString &Text, const std::vector<TTextBlock> &Blocks);

// The settings dialog an interactive run shows first, for the tool's folder
// name ("prettier", "csscomb", "beautifyhtml") and the style sheet language:
// false when the user cancelled. Unset: the runs use the configuration as it
// stands.
using TToolSettingsDialog = std::function<bool(const QString &Tool, const QString &Language)>;
TToolSettingsDialog &ToolSettingsDialog();

// Prettier for style sheets on Editor's text. Kind 1 is the settings preview
// (".preview.prettierrc.json"), 2 the command (".prettierrc.json"). With
// AsBlocks the text is a page and only its <style> blocks are formatted.
// False when Handler is empty or Kind is not 1 or 2; true does not promise a
// reply (no tool script, a page without blocks).
bool RunPrettierCSSTool(int Kind, TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor,
                        const QString &Language, bool AsBlocks);
// Applies a Prettier reply to the run's document, or reports its error with a
// jump to the line it names.
void ProcessPrettierResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);

// CSScomb: Kind 0 minifies (".min.csscomb.json"), 1 is the settings preview,
// 2 the command. AsBlocks as for Prettier.
bool RunCSSCombTool(int Kind, TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor,
                    bool AsBlocks);
void ProcessCSSCombResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);
// CSSO minifies style sheets (no configuration); its errors name line and
// column in the text but do not move the caret.
bool RunCSSOTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks);
void ProcessCSSOResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);
// The HTML beautifier on the whole page: Kind 0 is the settings preview, 1
// the command.
bool RunHTMLBeautifyTool(int Kind, TJSExecuterResponseEvent Handler,
                         editor::TCustomEasyEdit &Editor);
void ProcessHTMLBeautifyResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);
// Terser on a script, or with AsBlocks on the one <script> element of a page
// around the end of the selection (else the first one after its start).
// With AsBlocks, Found is false when there was none or the tool is not
// installed; a whole script always counts as found (a missing tool then
// does nothing, silently, as every code tool does).
bool RunTerserTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks,
                   bool &Found);
void ProcessTerserResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);
// JSHint on a script, or with AsBlocks on the <script> element of a page
// chosen as for Terser, with the options of "jshint/.jshintrc". Found is
// false when there was no such element, or the tool is not installed. The
// findings go to the Output panel.
// No command runs JSHint: the program has no lint command, and nothing
// listens on the JSHint reply channel. The run and its reading stay for a
// lint command to choose its channel and result format.
bool RunJsHintTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks,
                   bool &Found);
// The findings of a reply as messages on document lines; an error of the tool
// itself is one error message.
QList<TToolMessage> JsHintMessages(const TJsReply &Msg, int BaseLine);
void ProcessJsHintResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject);

// The <script> element enclosing SelEnd, else the first one starting at or
// after SelStart (LF offsets of Text).
std::optional<TTextBlock> FindScriptBlock(const QString &Text, int SelStart, int SelEnd);

// Reports a tool error in a message box, and with InPanel also as a row of
// the Output panel to go back to. With Jump a leading "[n]" names the line
// (1-based, counted from BaseLine) the caret goes to, and is left out of the
// message; without Jump the text is shown as the tool wrote it.
void ShowToolError(const QString &Error, int BaseLine, bool Jump, editor::TCustomEasyEdit *Editor,
                   bool InPanel = true);

} // namespace webtools

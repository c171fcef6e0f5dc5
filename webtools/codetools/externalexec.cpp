/*
 * Sends an editor's text, or parts of a page, to JavaScript tools through the shared executor and
 * handles what comes back. A Run function checks its arguments, asks for settings where that
 * applies, picks script and configuration, and registers the handler together with a run object
 * that remembers the editor and the text sent. The Process functions get that object back with the
 * reply and either write the result or report the error. Blocks of one page share a single run,
 * which is written only after the last of them has replied. JSHint uses the same start but ends in
 * a list of messages and leaves the document alone.
 */
#include "webtools/codetools/externalexec.h"

#include "webtools/codetools/toolmessages.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/langutil.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace webtools {

namespace {

const QString kExecPrettierChannel = QStringLiteral("MZ_EXEC_CSSPRETTIER");

QString scriptsFolder()
{
    // The result ends with a slash in either case, so callers append "prettier/scriptcss.js"
    // directly. The program's folder is joined without a separator and has to bring its own.
    QString f = ToolScriptsFolder();
    if (f.isEmpty())
        f = foundation::GetExeDir() + QStringLiteral("data/scripts");
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// 0-based line of a 0-based offset.
int lineOf(const QString &Text, int Offset)
{
    return int(QStringView(Text).left(Offset).count(QLatin1Char('\n')));
}

// The run a reply belongs to still stands for what the editor shows.
bool stillCurrent(const TToolRunTarget &Run)
{
    // The QPointer turns null when the editor is destroyed, so a reply for a closed document ends
    // here without a message.
    if (!Run.Editor)
        return false;
    // The texts themselves are compared, not a modified flag, so an edit that was undone in the
    // meantime still lets the result in.
    if (EditorText(*Run.Editor) == Run.Text)
        return true;
    foundation::ShowMessage(
        QStringLiteral("The document changed while the tool was running, so its result was not "
                       "applied. Run the command again."),
        foundation::MessageKind::Information);
    return false;
}

void finishBlocks(TTextBlocks &Run, bool Jump)
{
    // Called after each block's reply, this returns until no block is left open. The page is
    // written in one go or not at all: a single failed block keeps the good replacements out too.
    for (const TTextBlock &b : Run.FItems)
        if (!b.Processed)
            return;
    // The block offsets and the line numbers below count in Run.Text, so they mean nothing in an
    // editor that shows another text. This check has to come before both uses.
    if (!stillCurrent(Run))
        return;
    for (const TTextBlock &b : Run.FItems)
        if (!b.Error.isEmpty()) {
            ShowToolError(b.Error, lineOf(Run.Text, b.Start), Jump, Run.Editor);
            return;
        }
    const QString text = ApplyBlocks(Run.Text, Run.FItems);
    // An unchanged text is not written back, which spares the user an empty undo step, lost
    // bookmarks and a moved caret.
    if (text != Run.Text)
        ReplaceDocumentText(*Run.Editor, text);
}

// A block from a found element: its inner text, and the blanks that bring a
// line to the opening tag's column.
TTextBlock blockOf(const QString &Text, const language::TMarkupBlock &Found)
{
    TTextBlock b;
    // The finder's positions are 1-based, the offsets of a TTextBlock 0-based.
    b.Start = Found.Position - 1;
    b.Length = int(Found.Contents.size());
    const int tag = Found.TagStart - 1;
    int lineStart = tag;
    // Walks back from the tag to the start of its line. Each character in between counts as one
    // blank, be it a tab or other markup: a tag with two characters before it gets a Padding of
    // two blanks.
    while (lineStart > 0 && Text[lineStart - 1] != QLatin1Char('\n') &&
           Text[lineStart - 1] != QLatin1Char('\r'))
        --lineStart;
    b.Padding = QString(tag - lineStart, QLatin1Char(' '));
    return b;
}

} // namespace

QString &ToolScriptsFolder()
{
    // Handed out by reference, so assigning to the result changes the folder for later calls;
    // scriptsFolder() reads it anew each time.
    static QString folder;
    return folder;
}

QString ToolConfigFile(const QString &Tool, const QString &Name)
{
    const QString user = foundation::AppFolders.SettingsFolder;
    if (!user.isEmpty()) {
        const QString copy =
            user + (user.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + Name;
        // The user's copy lies directly in the settings folder, the program's in the tool's own
        // subfolder. The latter path is returned without a check that the file exists.
        if (QFileInfo(copy).isFile())
            return copy;
    }
    return scriptsFolder() + Tool + QLatin1Char('/') + Name;
}

QString ToolErrorText(const QString &Error)
{
    return foundation::FormatText(foundation::strFormatError, {Error});
}

QString EditorText(const editor::TCustomEasyEdit &Editor)
{
    const editor::TEasyStrings *s = Editor.Lines();
    QString out;
    for (int i = 0; i < s->Count(); ++i) {
        // The break goes between lines and not after the last: the lines "a", "b" and an empty one
        // give "a\nb\n". One LF per break is what lineOf and offsetOf count on.
        if (i)
            out += QLatin1Char('\n');
        out += (*s)[i];
    }
    return out;
}

void ReplaceDocumentText(editor::TCustomEasyEdit &Editor, const QString &Text, bool CaretHome)
{
    // Kept so that it can be restored at the end; the replacement itself runs in bsBoth.
    const editor::TEasyBlockSelMode mode = Editor.BlockSelMode();
    Editor.SetBlockSelMode(editor::TEasyBlockSelMode::bsBoth);
    // The lines are the text cut at its breaks and a save joins them again,
    // so the tool's final line break stays in the text: dropping it would
    // save the file without one.
    editor::TCustomEasyEditSource *src = Editor.EditSource();
    // One group: the replacement and the caret going home undo together.
    if (src)
        src->LockUndo();
    // LockUndo above needs its UnlockUndo below, so no return may be added between them. Without
    // an edit source the text is still replaced, just without the grouping.
    Editor.SelectAll();
    {
        // The tool's text goes in as it is: blanks at the ends of its lines
        // too, which typing would trim.
        const editor::TEasySourceOptions options = src ? src->Options() : 0;
        if (src)
            src->SetOptions(options | editor::srLeaveTrailSpaces);
        Editor.SetSelText(Text);
        // Put back right after the insertion, or later typing in this editor would keep trailing
        // blanks as well.
        if (src)
            src->SetOptions(options);
    }
    if (CaretHome)
        Editor.SetSelStart(0);
    if (src) {
        src->UnlockUndo();
        src->ClearAllBookmarks();
    }
    Editor.SetBlockSelMode(mode);
}

std::vector<TTextBlock> FindStyleBlocks(const QString &Text)
{
    std::vector<TTextBlock> blocks;
    language::TMarkupBlock found;
    // Search positions are 1-based, so 1 is the start of the text.
    int pos = 1;
    while (language::FindTagBlock(Text, pos, QStringLiteral("style"), found)) {
        blocks.push_back(blockOf(Text, found));
        // Ends the search when an element does not take it forward; searching again from the same
        // position would find the same element forever.
        if (found.TagEnd <= pos)
            break;
        pos = found.TagEnd;
    }
    return blocks;
}

QString ApplyBlocks(const QString &Text, const std::vector<TTextBlock> &Blocks)
{
    QString out = Text;
    // Going backwards keeps the remaining offsets valid: with blocks at 10 and 50, replacing the
    // one at 10 first by a text 5 longer would move the other to 55. Blocks must therefore be in
    // text order and must not overlap.
    for (auto it = Blocks.rbegin(); it != Blocks.rend(); ++it) {
        // The added break puts the text on its own line below the opening tag. Padding then
        // follows every break, the last one included: with two blanks, "a{}\n" becomes "\n  a{}\n
        // ", which leaves the closing tag at the opening tag's column.
        QString repl = QLatin1Char('\n') + it->ReplacementText;
        repl.replace(QLatin1Char('\n'), QLatin1Char('\n') + it->Padding);
        out.replace(it->Start, it->Length, repl);
    }
    return out;
}

void ShowToolError(const QString &Error, int BaseLine, bool Jump, editor::TCustomEasyEdit *Editor,
                   bool InPanel)
{
    // Parsed from the untouched Error, since the bracketed number that gives the line is removed
    // from the displayed text further down.
    const TToolMessage m = ToolErrorMessage(Error, BaseLine);
    // Without Jump the row still names the place (a double-click goes there)
    // but the caret stays where the user left it.
    if (Jump && m.Line > 0 && Editor && Editor->EditSource())
        Editor->EditSource()->JumpTo(0, m.Line - 1);
    // The row stays in the panel to go back to once the message is read.
    if (InPanel)
        ShowToolMessages(QStringLiteral("Code Tools"), {m}, Editor);
    // A tool that names its line loses only the bracketed line numbers; the
    // others are shown word for word.
    QString text = Error;
    // MultilineOption makes "^" match after each line break, so an error of several lines loses
    // the number at the start of each.
    if (Jump) {
        static const QRegularExpression prefix(QStringLiteral("^\\[[0-9]+\\]"),
                                               QRegularExpression::MultilineOption);
        text.remove(prefix);
    }
    foundation::ShowMessage(ToolErrorText(text), foundation::MessageKind::Warning);
    // Comes after the message box so that typing can go on in the document. Editor may be null, as
    // it is when the document was closed before the error arrived.
    if (Editor)
        Editor->setFocus(Qt::OtherFocusReason);
}

namespace {

// Where a runner's text goes: the executor's request for one tool.
using TSend = std::function<QString(TChromiumJsExecuter &Exec, const QStringList &Lines,
                                    const QString &Channel)>;

// Sends Text whole, or each <style> block of it on "Channel:index", after
// registering Handler for the replies. Errors reading the tool's files are
// shown at once.
void runStyleTool(const QString &Channel, const TSend &Send,
                  const TJSExecuterResponseEvent &Handler, editor::TCustomEasyEdit &Editor,
                  bool AsBlocks)
{
    // Without an executor nothing is sent or shown, and the calling Run function still returns
    // true.
    TChromiumJsExecuter *exec = GetJsExecuter();
    if (!exec)
        return;
    const QString text = EditorText(Editor);
    QString error;
    if (!AsBlocks) {
        // The class of the object registered here decides how processReply treats the answer: a
        // TToolRunTarget means the whole document, a TTextBlockProcessInfo one block of a run.
        auto run = std::make_shared<TToolRunTarget>();
        run->Editor = &Editor;
        run->Text = text;
        exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(Channel), Handler, run);
        error = Send(*exec, text.split(QLatin1Char('\n')), Channel);
    } else {
        auto run = std::make_shared<TTextBlocks>();
        run->Editor = &Editor;
        run->Text = text;
        run->FItems = FindStyleBlocks(text);
        // Stops at the first request that fails. Blocks after it are never sent and stay
        // unprocessed, so finishBlocks does not apply the replies of the earlier ones and the page
        // remains as it was. A page without blocks sends nothing.
        for (int i = 0; i < int(run->FItems.size()) && error.isEmpty(); ++i) {
            auto info = std::make_shared<TTextBlockProcessInfo>();
            // The infos all point to one run, so replies arriving on "MZ_EXEC_CSSPRETTIER:0" and
            // "MZ_EXEC_CSSPRETTIER:1" fill the same block list, in whichever order they come.
            info->TextBlocks = run;
            info->BlockIndex = i;
            const QString channel = Channel + QLatin1Char(':') + QString::number(i);
            exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(channel), Handler, info);
            const TTextBlock &b = run->FItems[size_t(i)];
            error = Send(*exec, text.mid(b.Start, b.Length).split(QLatin1Char('\n')), channel);
        }
    }
    if (!error.isEmpty())
        ShowToolError(error, 0, false, &Editor);
}

// The LF offset in Text of a point (column, line) of the editor.
int offsetOf(const QString &Text, QPoint P)
{
    int pos = 0;
    for (int line = 0; line < P.y() && pos >= 0; ++line) {
        pos = int(Text.indexOf(QLatin1Char('\n'), pos));
        if (pos >= 0)
            ++pos;
    }
    if (pos < 0)
        return int(Text.size());
    return int(qMin<qsizetype>(pos + P.x(), Text.size()));
}

// Applies one reply: a block's part of a block run, or the whole document.
// Jump: a leading "[n]" of an error names the line to go to. A whole-document
// reply that is empty for a text that was not is a failed run.
void processReply(const TJsReply &Msg, const TJsExtraPtr &ExtraObject, bool Jump, bool Terser)
{
    // Blocks have to be told apart first, by their index into the shared run. The index is checked
    // before use, and an object of neither class is ignored further down.
    if (auto info = std::dynamic_pointer_cast<TTextBlockProcessInfo>(ExtraObject)) {
        TTextBlocks &run = *info->TextBlocks;
        if (info->BlockIndex < 0 || info->BlockIndex >= int(run.FItems.size()))
            return;
        TTextBlock &b = run.FItems[size_t(info->BlockIndex)];
        // A second reply for the same block is dropped, so a finished run cannot be applied twice.
        if (b.Processed)
            return;
        b.Processed = true;
        b.Error = Msg.Error;
        b.ReplacementText = Msg.Value;
        // The closing tag goes back to its own line at the opening tag's column.
        if (Terser && !b.ReplacementText.isEmpty() &&
            !b.ReplacementText.endsWith(QLatin1Char('\n')))
            b.ReplacementText += QLatin1Char('\n');
        // Turning an empty answer into an error makes finishBlocks leave the page alone. A block
        // that held nothing but blanks may come back empty.
        if (b.Error.isEmpty() && b.ReplacementText.trimmed().isEmpty() &&
            !run.Text.mid(b.Start, b.Length).trimmed().isEmpty())
            b.Error = QStringLiteral("The tool returned no text.");
        finishBlocks(run, Jump);
        return;
    }
    auto run = std::dynamic_pointer_cast<TToolRunTarget>(ExtraObject);
    if (!run)
        return;
    // Errors are reported before the check for a changed document, so a failed whole-document run
    // tells the user about it even then. Block runs check first and show their error only for an
    // unchanged text.
    if (!Msg.Error.isEmpty()) {
        ShowToolError(Msg.Error, 0, Jump, run->Editor);
        return;
    }
    if (!stillCurrent(*run))
        return;
    // Never a reason to empty the document.
    if (Msg.Value.trimmed().isEmpty() && !run->Text.trimmed().isEmpty()) {
        ShowToolError(QStringLiteral("The tool returned no text."), 0, false, run->Editor);
        return;
    }
    ReplaceDocumentText(*run->Editor, Msg.Value);
}

const QString kCSSCombChannel = QStringLiteral("MZ_EXEC_CSSCOMB");
const QString kCSSOChannel = QStringLiteral("MZ_EXEC_CSSO");
const QString kTerserChannel = QStringLiteral("MZ_EXEC_TERSER");

} // namespace

TToolSettingsDialog &ToolSettingsDialog()
{
    static TToolSettingsDialog dialog;
    return dialog;
}

bool RunPrettierCSSTool(int Kind, TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor,
                        const QString &Language, bool AsBlocks)
{
    // False stands for an unusable call and, just below, for a cancelled dialog; a caller cannot
    // tell the two apart.
    if (!Handler || (Kind != 1 && Kind != 2))
        return false;
    // Asked before ToolConfigFile runs, so a user copy that appears in the settings folder while
    // the dialog is open is already the one chosen.
    if (Kind == 2 && ToolSettingsDialog() &&
        !ToolSettingsDialog()(QStringLiteral("prettier"), Language))
        return false;
    const QString script = scriptsFolder() + QStringLiteral("prettier/scriptcss.js");
    if (!QFileInfo(script).isFile())
        return true;
    const QString config = ToolConfigFile(QStringLiteral("prettier"),
                                          Kind == 1 ? QStringLiteral(".preview.prettierrc.json")
                                                    : QStringLiteral(".prettierrc.json"));
    // Capturing by reference is fine because runStyleTool calls the function before it returns and
    // does not keep it. The handler, in contrast, runs later and is registered with the executor.
    runStyleTool(
        kExecPrettierChannel,
        [&](TChromiumJsExecuter &Exec, const QStringList &Lines, const QString &Channel) {
            return Exec.ExecPrettier(script, config, &Lines, Channel);
        },
        Handler, Editor, AsBlocks);
    return true;
}

void ProcessPrettierResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    processReply(Msg, ExtraObject, true, false);
}

bool RunCSSCombTool(int Kind, TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor,
                    bool AsBlocks)
{
    // The range check also guards the index into names below; a further Kind needs an entry there.
    if (!Handler || Kind < 0 || Kind > 2)
        return false;
    if (Kind == 2 && ToolSettingsDialog() &&
        !ToolSettingsDialog()(QStringLiteral("csscomb"), QString()))
        return false;
    const QString script = scriptsFolder() + QStringLiteral("csscomb/script.js");
    if (!QFileInfo(script).isFile())
        return true;
    static const char *const names[] = {".min.csscomb.json", ".preview.csscomb.json",
                                        ".csscomb.json"};
    const QString config = ToolConfigFile(QStringLiteral("csscomb"), QLatin1String(names[Kind]));
    runStyleTool(
        kCSSCombChannel,
        [&](TChromiumJsExecuter &Exec, const QStringList &Lines, const QString &Channel) {
            return Exec.ExecCSSComb(script, config, &Lines, Channel);
        },
        Handler, Editor, AsBlocks);
    return true;
}

void ProcessCSSCombResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    processReply(Msg, ExtraObject, true, false);
}

bool RunCSSOTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks)
{
    if (!Handler)
        return false;
    const QString script = scriptsFolder() + QStringLiteral("csso/script.js");
    if (!QFileInfo(script).isFile())
        return true;
    runStyleTool(
        kCSSOChannel,
        [&](TChromiumJsExecuter &Exec, const QStringList &Lines, const QString &Channel) {
            return Exec.ExecCSSO(script, &Lines, Channel);
        },
        Handler, Editor, AsBlocks);
    return true;
}

void ProcessCSSOResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    // Without Jump the caret stays put and the error keeps any bracketed line numbers.
    processReply(Msg, ExtraObject, false, false);
}

bool RunHTMLBeautifyTool(int Kind, TJSExecuterResponseEvent Handler,
                         editor::TCustomEasyEdit &Editor)
{
    // The kinds start at 0 here: 1 is the run that shows the settings dialog, where Prettier and
    // CSScomb use 2.
    if (!Handler || (Kind != 0 && Kind != 1))
        return false;
    if (Kind == 1 && ToolSettingsDialog() &&
        !ToolSettingsDialog()(QStringLiteral("beautifyhtml"), QString()))
        return false;
    const QString script = scriptsFolder() + QStringLiteral("beautifyhtml/script.js");
    if (!QFileInfo(script).isFile())
        return true;
    const QString config = ToolConfigFile(QStringLiteral("beautifyhtml"),
                                          Kind == 0 ? QStringLiteral(".preview.jsbeautifyrc")
                                                    : QStringLiteral(".jsbeautifyrc"));
    // The request takes no channel, so the name registered here must be the one ExecHTMLBeautify's
    // reply arrives on. It also rules out block runs, whose replies need a channel per index.
    runStyleTool(
        QStringLiteral("MZ_EXEC_HTMLBEAUTIFY"),
        [&](TChromiumJsExecuter &Exec, const QStringList &Lines, const QString &) {
            return Exec.ExecHTMLBeautify(script, config, &Lines);
        },
        Handler, Editor, false);
    return true;
}

void ProcessHTMLBeautifyResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    processReply(Msg, ExtraObject, false, false);
}

bool RunTerserTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks,
                   bool &Found)
{
    // A whole JavaScript file always counts as found, also without the
    // tool's script: only in a page does the caller explain where to put
    // the caret.
    Found = !AsBlocks;
    if (!Handler)
        return false;
    const QString script = scriptsFolder() + QStringLiteral("terser/script.js");
    if (!QFileInfo(script).isFile())
        return true;
    if (!AsBlocks) {
        runStyleTool(
            kTerserChannel,
            [&](TChromiumJsExecuter &Exec, const QStringList &Lines, const QString &) {
                return Exec.ExecTerser(script, &Lines);
            },
            Handler, Editor, false);
        return true;
    }
    // From here on, true with Found still false means that nothing was started.
    TChromiumJsExecuter *exec = GetJsExecuter();
    if (!exec)
        return true;
    const QString text = EditorText(Editor);
    const int selStart = Editor.GetSelStart();
    // The selection is converted to offsets in the LF text, the same text the block search and the
    // later replacement count in. With no selection both ends are the caret.
    const int selFrom = offsetOf(text, Editor.PosToTextPoint(selStart));
    const int selTo = offsetOf(text, Editor.PosToTextPoint(selStart + Editor.GetSelLength()));
    const std::optional<TTextBlock> block = FindScriptBlock(text, selFrom, selTo);
    if (!block)
        return true;
    Found = true;
    auto run = std::make_shared<TTextBlocks>();
    run->Editor = &Editor;
    run->Text = text;
    // A block run with a single item: BlockIndex keeps its default 0, and the first reply
    // completes the run. That way the script gets the same padding and staleness check as style
    // blocks.
    run->FItems.push_back(*block);
    auto info = std::make_shared<TTextBlockProcessInfo>();
    info->TextBlocks = run;
    // One script block goes on the plain channel.
    exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(kTerserChannel), Handler, info);
    const QStringList lines = text.mid(block->Start, block->Length).split(QLatin1Char('\n'));
    const QString error = exec->ExecTerser(script, &lines);
    if (!error.isEmpty())
        ShowToolError(error, 0, false, &Editor);
    return true;
}

void ProcessTerserResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    // The last argument adds a final break to a block's result: "x()" becomes "x()\n", and the
    // padding after that break places the closing tag.
    processReply(Msg, ExtraObject, true, true);
}

namespace {

// A lint run: the line of the document its text starts on.
class TLintRunTarget : public TToolRunTarget {
public:
    // 0-based; stays 0 when a whole script is checked.
    int BaseLine = 0;
};

} // namespace

bool RunJsHintTool(TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor, bool AsBlocks,
                   bool &Found)
{
    Found = false;
    if (!Handler)
        return false;
    TChromiumJsExecuter *exec = GetJsExecuter();
    const QString script = scriptsFolder() + QStringLiteral("jshint/script.js");
    // Found stays false here for a whole script too, unlike in RunTerserTool.
    if (!exec || !QFileInfo(script).isFile())
        return true;
    auto run = std::make_shared<TLintRunTarget>();
    run->Editor = &Editor;
    run->Text = EditorText(Editor);
    QString code = run->Text;
    if (AsBlocks) {
        const int selStart = Editor.GetSelStart();
        const int selFrom = offsetOf(run->Text, Editor.PosToTextPoint(selStart));
        const int selTo =
            offsetOf(run->Text, Editor.PosToTextPoint(selStart + Editor.GetSelLength()));
        const std::optional<TTextBlock> block = FindScriptBlock(run->Text, selFrom, selTo);
        if (!block)
            return true;
        code = run->Text.mid(block->Start, block->Length);
        run->BaseLine = lineOf(run->Text, block->Start);
    }
    Found = true;
    exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(QStringLiteral("MZ_EXEC_JSHINT")),
                        Handler, run);
    const QString error = exec->ExecJsLint(
        script, ToolConfigFile(QStringLiteral("jshint"), QStringLiteral(".jshintrc")),
        code.split(QLatin1Char('\n')), 0);
    if (!error.isEmpty())
        ShowToolError(error, 0, false, &Editor);
    return true;
}

QList<TToolMessage> JsHintMessages(const TJsReply &Msg, int BaseLine)
{
    QList<TToolMessage> out;
    if (!Msg.Error.isEmpty()) {
        out << ToolErrorMessage(Msg.Error, BaseLine);
        return out;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(Msg.Value.toUtf8(), &parse);
    // A failed parse leaves a null document, which is no array either, so this one test covers
    // broken JSON as well as JSON of another shape.
    if (!doc.isArray()) {
        TToolMessage m;
        m.Text = QStringLiteral("JSHint gave an answer that could not be read.");
        out << m;
        return out;
    }
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        TToolMessage m;
        // A finding without a positive line keeps 0, meaning no place; adding BaseLine to it would
        // point at an unrelated line.
        m.Line = o.value(QStringLiteral("line")).toInt() > 0
                     ? BaseLine + o.value(QStringLiteral("line")).toInt()
                     : 0;
        m.Column = o.value(QStringLiteral("column")).toInt();
        const QString code = o.value(QStringLiteral("code")).toString();
        // The first letter of the code sets the severity, and anything but E or I, an empty code
        // included, counts as a warning: "W033" gives Kind 1 and " (W033)" after the text.
        m.Kind = code.startsWith(u'E') ? 2 : code.startsWith(u'I') ? 0 : 1;
        m.Text = o.value(QStringLiteral("message")).toString();
        if (!code.isEmpty())
            m.Text += QStringLiteral(" (") + code + QLatin1Char(')');
        out << m;
    }
    return out;
}

void ProcessJsHintResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    auto run = std::dynamic_pointer_cast<TLintRunTarget>(ExtraObject);
    QList<TToolMessage> messages = JsHintMessages(Msg, run ? run->BaseLine : 0);
    // An empty list would look like a run that never answered, so a clean result gets a row of its
    // own.
    if (messages.isEmpty()) {
        TToolMessage none;
        none.Kind = 0;
        none.Text = QStringLiteral("JSHint found no problems.");
        messages << none;
    }
    // Without an Output panel the same captions go into one message box, a line each.
    if (!ShowToolMessages(QStringLiteral("JSHint"), messages)) {
        QStringList lines;
        for (const TToolMessage &m : messages)
            lines << ToolMessageCaption(m);
        foundation::ShowMessage(lines.join(QLatin1Char('\n')), foundation::MessageKind::Warning);
    }
}

std::optional<TTextBlock> FindScriptBlock(const QString &Text, int SelStart, int SelEnd)
{
    std::optional<TTextBlock> after;
    language::TMarkupBlock found;
    int pos = 1;
    while (language::FindTagBlock(Text, pos, QStringLiteral("script"), found)) {
        const int tag = found.TagStart - 1;
        // Only the end of the selection counts here, from the opening tag to the end of the
        // element. With elements at 10 to 40 and 60 to 90, a selection from 5 to 70 picks the
        // second, although the first was already noted as a fallback; a caret at 50 also gets the
        // second, as the next one after it.
        const bool encloses = tag <= SelEnd && SelEnd <= found.TagEnd - 1;
        if (encloses || (!after && tag >= SelStart)) {
            TTextBlock b = blockOf(Text, found);
            if (encloses)
                return b;
            after = b;
        }
        // The same guard against an endless search as in FindStyleBlocks.
        if (found.TagEnd <= pos)
            break;
        pos = found.TagEnd;
    }
    return after;
}

} // namespace webtools

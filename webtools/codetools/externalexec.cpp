#include "webtools/codetools/externalexec.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "language/langutil.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace webtools {

namespace {

const QString kPrettierChannel = QStringLiteral("MZ_EXEC_CSSPRETTIER");

QString scriptsFolder()
{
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
    if (!Run.Editor)
        return false;
    if (EditorText(*Run.Editor) == Run.Text)
        return true;
    foundation::ShowMessage(
        QStringLiteral("The document changed while the tool was running, so its result was not "
                       "applied. Run the command again."),
        foundation::MessageKind::Information);
    return false;
}

void finishBlocks(TTextBlocks &Run)
{
    for (const TTextBlock &b : Run.FItems)
        if (!b.Processed)
            return;
    if (!stillCurrent(Run))
        return;
    for (const TTextBlock &b : Run.FItems)
        if (!b.Error.isEmpty()) {
            ShowToolError(b.Error, lineOf(Run.Text, b.Start), true, Run.Editor);
            return;
        }
    const QString text = ApplyBlocks(Run.Text, Run.FItems);
    if (text != Run.Text)
        ReplaceDocumentText(*Run.Editor, text);
}

} // namespace

QString &ToolScriptsFolder()
{
    static QString folder;
    return folder;
}

QString ToolConfigFile(const QString &Tool, const QString &Name)
{
    const QString user = foundation::AppFolders.SettingsFolder;
    if (!user.isEmpty()) {
        const QString copy =
            user + (user.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + Name;
        if (QFileInfo(copy).isFile())
            return copy;
    }
    return scriptsFolder() + Tool + QLatin1Char('/') + Name;
}

QString ToolErrorText(const QString &Error)
{
    return QStringLiteral("The operation could not be performed due to following error:\r\n\r\n") +
           Error;
}

QString EditorText(const editor::TCustomEasyEdit &Editor)
{
    const editor::TEasyStrings *s = Editor.Lines();
    QString out;
    for (int i = 0; i < s->Count(); ++i) {
        if (i)
            out += QLatin1Char('\n');
        out += (*s)[i];
    }
    return out;
}

void ReplaceDocumentText(editor::TCustomEasyEdit &Editor, QString Text)
{
    const editor::TEasyBlockSelMode mode = Editor.BlockSelMode();
    Editor.SetBlockSelMode(editor::TEasyBlockSelMode::bsBoth);
    if (Text.endsWith(QLatin1String("\r\n")))
        Text.chop(2);
    else if (Text.endsWith(QLatin1Char('\n')))
        Text.chop(1);
    editor::TCustomEasyEditSource *src = Editor.EditSource();
    // One group: the replacement and the caret going home undo together.
    if (src)
        src->LockUndo();
    Editor.SelectAll();
    Editor.SetSelText(Text);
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
    int pos = 1;
    while (language::FindTagBlock(Text, pos, QStringLiteral("style"), found)) {
        TTextBlock b;
        b.Start = found.Position - 1;
        b.Length = int(found.Contents.size());
        const int tag = found.TagStart - 1;
        int lineStart = tag;
        while (lineStart > 0 && Text[lineStart - 1] != QLatin1Char('\n') &&
               Text[lineStart - 1] != QLatin1Char('\r'))
            --lineStart;
        b.Padding = QString(tag - lineStart, QLatin1Char(' '));
        blocks.push_back(std::move(b));
        if (found.TagEnd <= pos)
            break;
        pos = found.TagEnd;
    }
    return blocks;
}

QString ApplyBlocks(const QString &Text, const std::vector<TTextBlock> &Blocks)
{
    QString out = Text;
    for (auto it = Blocks.rbegin(); it != Blocks.rend(); ++it) {
        QString repl = QLatin1Char('\n') + it->ReplacementText;
        repl.replace(QLatin1Char('\n'), QLatin1Char('\n') + it->Padding);
        out.replace(it->Start, it->Length, repl);
    }
    return out;
}

void ShowToolError(const QString &Error, int BaseLine, bool Jump, editor::TCustomEasyEdit *Editor)
{
    QString text = Error;
    if (Jump) {
        static const QRegularExpression prefix(QStringLiteral("^\\[[0-9]+\\]"),
                                               QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = prefix.match(text);
        if (m.hasMatch()) {
            text.remove(prefix);
            bool ok = false;
            int n = m.captured().mid(1, m.capturedLength() - 2).toInt(&ok);
            if (!ok)
                n = 1;
            if (Editor && Editor->EditSource())
                Editor->EditSource()->JumpTo(0, qMax(0, BaseLine + n - 1));
        }
    }
    foundation::ShowMessage(ToolErrorText(text), foundation::MessageKind::Warning);
    if (Editor)
        Editor->setFocus(Qt::OtherFocusReason);
}

bool RunPrettierCSSTool(int Kind, TJSExecuterResponseEvent Handler, editor::TCustomEasyEdit &Editor,
                        const QString &Language, bool AsBlocks)
{
    if (!Handler || (Kind != 1 && Kind != 2))
        return false;
    // The settings dialog before an interactive run is not built yet: the
    // run uses the configuration as it stands.
    Q_UNUSED(Language);
    TChromiumJsExecuter *exec = GetJsExecuter();
    const QString script = scriptsFolder() + QStringLiteral("prettier/scriptcss.js");
    if (!exec || !QFileInfo(script).isFile())
        return true;
    const QString config = ToolConfigFile(QStringLiteral("prettier"),
                                          Kind == 1 ? QStringLiteral(".preview.prettierrc.json")
                                                    : QStringLiteral(".prettierrc.json"));
    const QString text = EditorText(Editor);
    QString error;
    if (!AsBlocks) {
        auto run = std::make_shared<TToolRunTarget>();
        run->Editor = &Editor;
        run->Text = text;
        exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(kPrettierChannel), Handler, run);
        const QStringList lines = text.split(QLatin1Char('\n'));
        error = exec->ExecPrettier(script, config, &lines, kPrettierChannel);
    } else {
        auto run = std::make_shared<TTextBlocks>();
        run->Editor = &Editor;
        run->Text = text;
        run->FItems = FindStyleBlocks(text);
        for (int i = 0; i < int(run->FItems.size()) && error.isEmpty(); ++i) {
            auto info = std::make_shared<TTextBlockProcessInfo>();
            info->TextBlocks = run;
            info->BlockIndex = i;
            const QString channel = kPrettierChannel + QLatin1Char(':') + QString::number(i);
            exec->RegisterEvent(TChromiumJsExecuter::ReplyChannel(channel), Handler, info);
            const TTextBlock &b = run->FItems[size_t(i)];
            const QStringList lines = text.mid(b.Start, b.Length).split(QLatin1Char('\n'));
            error = exec->ExecPrettier(script, config, &lines, channel);
        }
    }
    if (!error.isEmpty())
        ShowToolError(error, 0, false, &Editor);
    return true;
}

void ProcessPrettierResults(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)
{
    if (auto info = std::dynamic_pointer_cast<TTextBlockProcessInfo>(ExtraObject)) {
        TTextBlocks &run = *info->TextBlocks;
        if (info->BlockIndex < 0 || info->BlockIndex >= int(run.FItems.size()))
            return;
        TTextBlock &b = run.FItems[size_t(info->BlockIndex)];
        if (b.Processed)
            return;
        b.Processed = true;
        b.Error = Msg.Error;
        b.ReplacementText = Msg.Value;
        finishBlocks(run);
        return;
    }
    auto run = std::dynamic_pointer_cast<TToolRunTarget>(ExtraObject);
    if (!run)
        return;
    if (!Msg.Error.isEmpty()) {
        ShowToolError(Msg.Error, 0, true, run->Editor);
        return;
    }
    if (!stillCurrent(*run))
        return;
    // An empty answer for text that had something in it is a failed run,
    // never a reason to empty the document.
    if (Msg.Value.trimmed().isEmpty() && !run->Text.trimmed().isEmpty()) {
        ShowToolError(QStringLiteral("The tool returned no text."), 0, false, run->Editor);
        return;
    }
    ReplaceDocumentText(*run->Editor, Msg.Value);
}

} // namespace webtools

#include "documents/preview/scripterror.h"

#include "documents/editing/editprocs.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagescheme.h"
#include "documents/preview/previewengine.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QFileInfo>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

namespace documents {

bool IsScriptErrorMessage(int Level, const QString &Message)
{
    return Level == 2 && Message.startsWith(QLatin1String("Uncaught"));
}

QString ScriptErrorMessage(const QString &Message)
{
    QString text = Message;
    if (text.startsWith(QLatin1String("Uncaught ")))
        text.remove(0, 9);
    return text;
}

QString ScriptErrorText(const QString &Line, const QString &Char, const QString &Message,
                        const QString &Code)
{
    return foundation::FormatText(
        QStringLiteral("An error has occurred in the script on this page.\r\n\r\nLine:\t%s\r\n"
                       "Char:\t%s\r\nError:\t%s\r\nCode:\t%s\r\n\r\nWould you like to continue "
                       "running scripts on this page?"),
        {Line, Char, Message, Code});
}

namespace {

// The local file a script address of the page stands for; empty for any other.
QString scriptFileOf(const QString &Source)
{
    const QUrl file = FileUrlOf(QUrl(Source));
    return file.isLocalFile() ? QFileInfo(file.toLocalFile()).absoluteFilePath() : QString();
}

bool sameFile(const QString &A, const QString &B)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
    const QFileInfo a(A), b(B);
    return a.absoluteFilePath() == b.absoluteFilePath() ||
           (!a.canonicalFilePath().isEmpty() && a.canonicalFilePath() == b.canonicalFilePath());
}

} // namespace

void TChildForm::WebBrowserScriptError(const QString &Message, int Line, const QString &Source)
{
    // One box at a time: a page that keeps failing would stack them.
    if (foundation::Options.Tools.NoDebugger || FScriptErrorShown || FlagClosed)
        return;
    FScriptErrorShown = true;
    const foundation::PromptAnswer answer = foundation::AskQuestion(
        ScriptErrorText(QString::number(Line), QString(), ScriptErrorMessage(Message), QString()),
        foundation::PromptButtons::YesNoCancel, foundation::MessageKind::Warning,
        foundation::PromptAnswer::Yes);
    FScriptErrorShown = false;
    if (answer == foundation::PromptAnswer::Yes || FlagClosed)
        return;
    if (FEngine)
        FEngine->StopScripts();
    if (answer != foundation::PromptAnswer::Cancel)
        return;
    // The browser names the line, not the character: the jump goes to the
    // line's start.
    TempJumpY = std::max(0, Line - 1);
    TempJumpX = 0;
    const QString file = scriptFileOf(Source);
    // The page itself: its preview copy has the document's lines (a page made
    // from a style sheet or Markdown text has lines of its own).
    const bool page = (sameFile(file, PName) || sameFile(file, FName)) && DocType != dtCSS &&
                      DocType != dtMarkdown;
    if (page) {
        if (!TempTimer) {
            TempTimer = new QTimer(this);
            TempTimer->setSingleShot(true);
            TempTimer->setInterval(100);
            connect(TempTimer, &QTimer::timeout, this, [this] { OnTempTimer(); });
        }
        TempTimer->start();
        return;
    }
    // A script file of its own: it opens at that line.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        OpenFileAtLine(file, Line, 0);
}

void TChildForm::OnTempTimer()
{
    if (TabSet && TabSet->currentIndex() != kTabCode)
        TabSet->setCurrentIndex(kTabCode);
    JumpToNamedPoint(*Editor, QPoint(TempJumpX, TempJumpY), true);
    if (TempTimer) {
        TempTimer->deleteLater();
        TempTimer = nullptr;
    }
}

} // namespace documents

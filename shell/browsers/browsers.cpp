/*
 * Turns a browser command into a program with arguments, starts it detached, and previews the
 * active document that way. ExecFilePreview settles which file to show, then passes its name to
 * the launcher, to StartBrowser or to OpenWithDefaultBrowser. StartBrowser builds its list with
 * BrowserArguments, which splits the command before it fills in the field codes, so a target with
 * blanks stays inside one argument. An empty list is how the two parsing functions report a
 * command they cannot use. StartProgram takes its starter from one shared slot, which
 * SetProgramStarter replaces.
 */
#include "shell/browsers/browsers.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace shell {

namespace {

// The slot is built on first use, so it can be asked at any point of static initialization. An
// empty function in it means that QProcess does the starting.
TProgramStarter &starter()
{
    static TProgramStarter s;
    return s;
}

// A field code that stands for the targets, and which ones.
enum class TTargetCode { None, One, All };

TTargetCode targetCode(QChar Code)
{
    switch (Code.unicode()) {
    case u'u':
    case u'f':
        return TTargetCode::One;
    case u'U':
    case u'F':
        return TTargetCode::All;
    default:
        return TTargetCode::None;
    }
}

} // namespace

QStringList SplitCommandLine(const QString &Command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    // A null character means "outside quotes"; otherwise it holds the quote that must close the
    // group.
    QChar quote;
    for (qsizetype i = 0; i < Command.size(); ++i) {
        const QChar c = Command[i];
        if (!quote.isNull()) {
            if (c == quote) {
                // Closing a quote does not end the word: a"b c"d gives the single word ab cd.
                quote = QChar();
            } else if (quote == u'"' && c == u'\\' && i + 1 < Command.size() &&
                       QStringView(u"\"`$\\").contains(Command[i + 1])) {
                // The backslash is dropped and the next character taken at once, so an escaped
                // quote cannot close the group. Before other characters the backslash stays.
                word += Command[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // Set by an opening quote too, so "" yields an empty word instead of vanishing.
        inWord = true;
        if (c == u'"' || c == u'\'')
            quote = c;
        else
            word += c;
    }
    if (!quote.isNull())
        return {};
    if (inWord)
        words << word;
    return words;
}

QStringList BrowserArguments(const QString &Command, const QStringList &Targets)
{
    const QStringList words = SplitCommandLine(Command);
    // The program itself is never a field code's value.
    if (words.isEmpty() || words.first().contains(u'%'))
        return {};
    QStringList args;
    bool placed = false;
    for (const QString &w : words) {
        // A word that is one code for every target becomes one argument each.
        if (w.size() == 2 && w[0] == u'%' && targetCode(w[1]) != TTargetCode::None) {
            // Once a code has taken a target nothing is appended at the end: "%u" with targets a
            // and b passes a alone.
            placed = true;
            if (targetCode(w[1]) == TTargetCode::All)
                args << Targets;
            else if (!Targets.isEmpty())
                args << Targets.first();
            continue;
        }
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < w.size(); ++i) {
            // A percent sign that ends the word has no code after it and is kept as it is.
            if (w[i] != u'%' || i + 1 >= w.size()) {
                out += w[i];
                continue;
            }
            const QChar code = w[++i];
            if (code == u'%') {
                out += u'%';
            } else if (targetCode(code) != TTargetCode::None) {
                // Inside a word only one target fits.
                placed = true;
                out += Targets.value(0);
            } else {
                dropped = true;
            }
        }
        // A word made only of dropped codes, such as "%i", disappears, while a quoted empty word
        // stays as an empty argument. "--x=%i" becomes "--x=".
        if (!out.isEmpty() || !dropped)
            args << out;
    }
    if (!placed)
        args << Targets;
    // The first word passed the percent check above, so it is still the program here; a quoted
    // empty one is refused.
    if (args.isEmpty() || args.first().isEmpty())
        return {};
    return args;
}

bool StartProgram(const QString &Program, const QStringList &Arguments)
{
    if (const TProgramStarter &s = starter())
        return s(Program, Arguments);
    return QProcess::startDetached(Program, Arguments);
}

TProgramStarter SetProgramStarter(TProgramStarter Starter)
{
    // A moved-from function has an unspecified value, so the slot must be assigned again before
    // anyone reads it.
    TProgramStarter old = std::move(starter());
    starter() = std::move(Starter);
    return old;
}
CORVANE_SEAM(SetProgramStarter, [] { return bool(starter()); });

bool StartBrowser(const QString &Command, const QString &Target)
{
    // No target must give an empty list: a list holding one empty string would reach the browser
    // as an empty argument.
    const QStringList args =
        BrowserArguments(Command, Target.isEmpty() ? QStringList() : QStringList{Target});
    if (!args.isEmpty() && StartProgram(args.first(), args.mid(1)))
        return true;
    foundation::ShowMessage(QStringLiteral("Cannot start the browser \"%1\".").arg(Command),
                            foundation::MessageKind::Error);
    return false;
}

bool OpenWithDefaultBrowser(const QString &Target)
{
    if (Target.isEmpty())
        return false;
    // The program's shell-open routine, where installed, says in words why
    // the page could not be opened.
    if (const auto &shellOpen = foundation::ShellServices().ShellOpenFile)
        return shellOpen(Target, QString());
    const QUrl url =
        Target.contains(QLatin1String("://")) ? QUrl(Target) : QUrl::fromLocalFile(Target);
    const auto &open = foundation::ShellServices().OpenUrl;
    // A missing service and a refused address both fall through to the message.
    if (open && open(url.toString()))
        return true;
    foundation::ShowMessage(QStringLiteral("Cannot open \"%1\".").arg(Target),
                            foundation::MessageKind::Error);
    return false;
}

QStringList SystemBrowsers()
{
    QStringList list;
    foundation::GetOtherInstalledBrowsers(list);
    return list;
}

bool ExecFilePreview(const QString &BrowserCommand,
                     const std::function<void(const QString &FileName)> &Launcher)
{
    documents::TChildForm *form = documents::GetActiveChild();
    // With no document open the browser is started without a page; a failure here returns false
    // without a message.
    if (!form) {
        if (!BrowserCommand.isEmpty()) {
            const QStringList args = BrowserArguments(BrowserCommand, {});
            return !args.isEmpty() && StartProgram(args.first(), args.mid(1));
        }
        return false;
    }
    QString name;
    if (foundation::Options.Settings.NoSavePrev || form->DocType == documents::dtCSS) {
        // The text as it stands, through the document's own preview file.
        form->UpdatePreviewFile(false, QString());
        name = form->PName;
    } else {
        if (form->IsUntitled()) {
            if (foundation::AskQuestion(
                    foundation::strNeedSavePrev, foundation::PromptButtons::OkCancel,
                    foundation::MessageKind::Question,
                    foundation::PromptAnswer::Ok) != foundation::PromptAnswer::Ok)
                return false;
            documents::SaveActiveDocument();
            // The document is still untitled if the save gave it no name, and then there is no
            // file to show.
            if (form->IsUntitled())
                return false;
        } else if (form->IsModified() &&
                   foundation::AskQuestion(foundation::strSaveAndPrev,
                                           foundation::PromptButtons::YesNo) ==
                       foundation::PromptAnswer::Yes) {
            documents::SaveActiveDocument();
        }
        // Read after the save, which may have just given the document its name. If the user
        // declined to save changes, the file is previewed as last stored.
        name = form->FName;
    }
    if (name.isEmpty())
        return false;
    if (const auto &prepare = documents::ShellHooks().PrepareWebserverIfNeeded)
        prepare(name, form->DocType);
    // A launcher takes precedence over BrowserCommand, and since it reports nothing back, the
    // preview counts as done.
    if (Launcher) {
        Launcher(name);
        return true;
    }
    if (!BrowserCommand.isEmpty())
        return StartBrowser(BrowserCommand, name);
    return OpenWithDefaultBrowser(name);
}

} // namespace shell

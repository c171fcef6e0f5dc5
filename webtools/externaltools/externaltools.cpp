/*
 * Starts external programs, opens files and addresses through the desktop, and puts failures into
 * words the user can read. A tool run first settles the document and its save questions in
 * RunExternalTool; StartExternalTool then resolves and checks the program and starts a QProcess
 * whose output flows line by line through listLine into the Output panel. ShellOpenFile takes a
 * shorter path and keeps no process object, because what it starts is detached. The shared state
 * is the list in running(): an entry is added before the start and removed by whichever handler
 * sees the process end. InstallExternalTools connects both paths to the shell.
 */
#include "webtools/externaltools/externaltools.h"

#include "webtools/codetools/toolmessages.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/ProcessStart.h"
#include "search/output/pnOutput.h"
#include "shell/actions/dmActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

#include <cerrno>

namespace webtools {

namespace {

// The entries are guarded pointers that turn null when a process is destroyed elsewhere, so
// readers must test each one.
QList<QPointer<QProcess>> &running()
{
    static QList<QPointer<QProcess>> list;
    return list;
}

// The program a name stands for: a path as given, a bare name from PATH.
QString resolveProgram(const QString &Program)
{
    // A slash anywhere makes it a path, so "bin/tool" is taken as it stands while "tool" is
    // searched for.
    if (Program.contains(QLatin1Char('/')))
        return Program;
    const QString found = QStandardPaths::findExecutable(Program);
    // A name that was not found is handed back unchanged, so that missingReason can still name it
    // in its message.
    return found.isEmpty() ? Program : found;
}

// Why a program or file cannot be opened, in the words the user reads; empty
// when it can be tried.
QString missingReason(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (info.exists())
        return QString();
    // The folder is tested to tell two cases apart: for "/opt/x/tool" the message names "/opt/x/"
    // when that folder is missing, and the file itself when only the file is.
    const QString folder = info.absolutePath() + QLatin1Char('/');
    if (!QFileInfo(folder).isDir())
        return foundation::FormatText(foundation::PathNotFound, {folder});
    return foundation::FormatText(foundation::FileNotFound, {FileName});
}

// An executable file the system cannot start because it is neither a program
// nor a script ("#!"): a damaged or half-copied file. Empty when it may run.
QString badFormatReason(const QString &Program)
{
    const QFileInfo info(Program);
    // Folders and files without the executable bit give no reason here; this check judges only
    // files the system would try to run.
    if (!info.isFile() || !info.isExecutable())
        return QString();
    QFile f(Program);
    if (!f.open(QIODevice::ReadOnly))
        return QString(); // the start itself will say why
    // Four bytes cover both marks. An empty file matches neither and is therefore reported as
    // corrupted.
    const QByteArray head = f.read(4);
    if (head.startsWith("\x7f"
                        "ELF") ||
        head.startsWith("#!"))
        return QString();
    return QCoreApplication::translate("webtools", "The file %1 is invalid or corrupted.")
        .arg(QDir::toNativeSeparators(Program));
}

// The reason a program cannot be started, shown to the user; empty when it can be tried.
QString unstartableReason(const QString &Program)
{
    if (QString why = missingReason(Program); !why.isEmpty())
        return why;
    return badFormatReason(Program);
}

// Kind goes to the panel unchanged: this file passes -1 for a tool's own output, 0 for a normal
// end and 1 for a crash or a nonzero exit code.
void listLine(const QString &Title, const QString &Line, int Kind)
{
    search::TpnOutput *panel = search::pnOutput();
    // A tool's rows go on under its own heading; another list starts afresh.
    if (!panel || panel->lvOutput->headerItem()->text(0) != Title || panel->lvOutput->isHidden())
        panel = PrepareMessageList(Title);
    // Without a panel the line is dropped and the tool runs on.
    if (!panel)
        return;
    panel->lvOutput->scrollToItem(panel->AddMessage(Line, Kind));
}

} // namespace

bool ShellOpenFile(const QString &FileName, const QString &Parameters)
{
    const QUrl url(FileName);
    // A one-letter scheme is taken for a drive letter, so "C:/a.txt" is not an address, and
    // neither is anything that starts with "/". Parameters play no part for addresses.
    const bool address = url.isValid() && url.scheme().size() > 1 && !FileName.startsWith(u'/');
    if (address) {
        if (QDesktopServices::openUrl(url))
            return true;
        foundation::ShowMessage(foundation::RunError, foundation::MessageKind::Error);
        return false;
    }
    const QString program = resolveProgram(FileName);
    if (const QString why = missingReason(program); !why.isEmpty()) {
        foundation::ShowMessage(why, foundation::MessageKind::Error);
        return false;
    }
    const QFileInfo info(program);
    // A document with the executable bit (common on shared drives) is opened
    // as a document, not started.
    if (info.isFile() && info.isExecutable() && badFormatReason(program).isEmpty()) {
        // No file is passed, so %file and %dir in Parameters become empty text here.
        const int error =
            platform::StartDetachedProcess(program, ToolArguments(Parameters, QString()));
        if (error == 0)
            return true;
        foundation::ShowMessage(StartFailureMessage(error, program),
                                foundation::MessageKind::Error);
        return false;
    }
    // The path is made absolute because a URL built from a relative one would stay relative.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return true;
    foundation::ShowMessage(foundation::NoAppAsoc, foundation::MessageKind::Information);
    return false;
}

// Error is an errno value. ENOEXEC gives the same sentence as badFormatReason, so a damaged
// program reads the same whether it is noticed before or during the start.
QString StartFailureMessage(int Error, const QString &Program)
{
    switch (Error) {
    case 0:
        return QString();
    case ENOMEM:
        return foundation::strStartOutOfMemory;
    case ENOENT:
        return foundation::FormatText(foundation::FileNotFound, {Program});
    case ENOEXEC:
        return QCoreApplication::translate("webtools", "The file %1 is invalid or corrupted.")
            .arg(QDir::toNativeSeparators(Program));
    default:
        // Other errors, such as a refused permission, show the general text, a blank line, then
        // the program and the system's own wording.
        return foundation::RunError + QStringLiteral("\r\n\r\n") + Program + QStringLiteral(": ") +
               qt_error_string(Error);
    }
}

// Splitting comes before replacing, so blanks in File cannot create new arguments. With File "/a
// b/x.css", the line "-d %dir %FILE" gives three arguments: "-d", "/a b/" and "/a b/x.css".
QStringList ToolArguments(const QString &Parameters, const QString &File)
{
    const QString dir =
        File.isEmpty() ? QString() : QFileInfo(File).absolutePath() + QLatin1Char('/');
    static const QRegularExpression fileMacro(QStringLiteral("%file"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dirMacro(QStringLiteral("%dir"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList args = QProcess::splitCommand(Parameters);
    for (QString &a : args) {
        // One pass per macro over the argument as typed, so a file name that
        // itself holds "%dir" stays as it is.
        QString out;
        // The end of the last macro copied. For "--in=%file.bak" the match starts at 5, so "--in="
        // is copied, File is added, pos becomes 10 and the tail ".bak" follows after the loop.
        qsizetype pos = 0;
        static const QRegularExpression either(QStringLiteral("%file|%dir"),
                                               QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatchIterator it = either.globalMatch(a);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += a.mid(pos, m.capturedStart() - pos);
            out += fileMacro.match(m.captured()).hasMatch() ? File : dir;
            pos = m.capturedEnd();
        }
        out += a.mid(pos);
        a = out;
    }
    return args;
}

// The save questions come up only when the parameters use a macro and a document is active.
// Otherwise file stays empty, and the tool starts without a document or a working folder of its
// own.
QProcess *RunExternalTool(const QString &Program, const QString &Parameters,
                          const QString &FileName)
{
    QString file;
    const QString lower = Parameters.toLower();
    if ((lower.contains(QLatin1String("%file")) || lower.contains(QLatin1String("%dir"))) &&
        documents::GetActiveChild()) {
        QString name = FileName;
        // An untitled document has no path to put into a macro, so it must be saved first or the
        // tool does not start.
        if (name.startsWith(u'*')) {
            if (foundation::AskQuestion(
                    foundation::strNeedSave, foundation::PromptButtons::OkCancel,
                    foundation::MessageKind::Information,
                    foundation::PromptAnswer::Ok) != foundation::PromptAnswer::Ok)
                return nullptr;
            documents::SaveActiveDocument();
            // The name is read again because saving gives the document one. If it still starts
            // with "*", it was not saved and the run is given up.
            name = documents::GetActiveFileName();
            if (name.startsWith(u'*'))
                return nullptr;
        } else if (documents::TChildForm *child = documents::GetActiveChild();
                   child && child->IsModified()) {
            // Answering No still starts the tool, which then sees the text as last saved on disk.
            if (foundation::AskQuestion(foundation::strSaveAndEd, foundation::PromptButtons::YesNo,
                                        foundation::MessageKind::Information,
                                        foundation::PromptAnswer::Yes) ==
                foundation::PromptAnswer::Yes)
                documents::SaveActiveDocument();
        }
        file = name;
    }
    return StartExternalTool(Program, Parameters, file);
}

QProcess *StartExternalTool(const QString &Program, const QString &Parameters, QString File)
{
    // Remote documents and names not on disk give empty macros.
    if (!File.isEmpty() && !QFileInfo(File).isFile())
        File.clear();
    const QString &file = File;

    const QString program = resolveProgram(Program);
    if (const QString why = unstartableReason(program); !why.isEmpty()) {
        foundation::ShowMessage(why, foundation::MessageKind::Error);
        return nullptr;
    }
    const QString title = QFileInfo(program).fileName();
    // The application is the parent, so the process does not depend on a window staying open; the
    // handlers below delete it once it ends.
    auto *process = new QProcess(QCoreApplication::instance());
    // Error output joins normal output, so one readyRead handler lists both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!file.isEmpty())
        process->setWorkingDirectory(QFileInfo(file).absolutePath());
    // Only whole lines are taken; a partial line stays buffered until its end arrives or the
    // process finishes.
    QObject::connect(process, &QProcess::readyRead, process, [process, title] {
        while (process->canReadLine())
            listLine(title, QString::fromLocal8Bit(process->readLine()).trimmed(), -1);
    });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, title](int Code, QProcess::ExitStatus Status) {
            // Picks up a last line without a line break, which canReadLine never reported.
            const QString rest = QString::fromLocal8Bit(process->readAll()).trimmed();
            if (!rest.isEmpty())
                listLine(title, rest, -1);
            listLine(title,
                     Status == QProcess::CrashExit
                         ? QStringLiteral("%1 was stopped.").arg(title)
                         : QStringLiteral("%1 ended with exit code %2.").arg(title).arg(Code),
                     Status == QProcess::CrashExit || Code != 0 ? 1 : 0);
            // Taken off the list before the deferred deletion, so RunningExternalTools does not
            // return a process that has ended.
            running().removeAll(process);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, title, program](QProcess::ProcessError Error) {
                         // QProcess does not emit finished after a failed start, so the cleanup
                         // has to happen here. After a crash finished does follow, and its handler
                         // does the cleanup.
                         if (Error != QProcess::FailedToStart)
                             return;
                         foundation::ShowMessage(
                             platform::StartFailedForLackOfMemory(*process)
                                 ? foundation::strStartOutOfMemory
                                 : foundation::RunError + QStringLiteral("\r\n\r\n") + program +
                                       QStringLiteral(": ") + process->errorString(),
                             foundation::MessageKind::Error);
                         running().removeAll(process);
                         process->deleteLater();
                     });
    // Listed before the start, because a failure can be signalled while start is still running and
    // its handler must find the entry to remove.
    running().append(process);
    process->start(program, ToolArguments(Parameters, file));
    // The process deletes itself after it ends, so a caller that keeps the pointer should hold it
    // in a QPointer.
    return process;
}

QList<QProcess *> RunningExternalTools()
{
    QList<QProcess *> out;
    for (const QPointer<QProcess> &p : std::as_const(running()))
        if (p)
            out << p.data();
    return out;
}

bool IsPhpUnavailable()
{
    return true;
}

void InstallExternalTools()
{
    foundation::ShellServices().ShellOpenFile = [](const QString &FileName,
                                                   const QString &Parameters) {
        return ShellOpenFile(FileName, Parameters);
    };
    // The tool runner is connected only if the shell's actions already exist, so they must be
    // created before this call. The file opener is set either way.
    if (shell::TDataActions *actions = shell::TDataActions::Instance())
        actions->RunExternalTool = [](const QString &Program, const QString &Parameters,
                                      const QString &FileName) {
            RunExternalTool(Program, Parameters, FileName);
        };
}

} // namespace webtools

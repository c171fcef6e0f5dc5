/*
 * Runs the tidy program on a temporary copy of a document and lists what it reports. RunTidyTask
 * hands the active document to RunTidyTaskOn, which writes the copy and a configuration made by
 * TidyConfigText, starts the process, keeps the interface alive while waiting, puts the result
 * back into the editor when the task allows it and passes the output to ParseTidyOutput. The task
 * functions share no loaded data: they open tidy.dat anew at each call, so a change counts for the
 * next call once it is written to the file.
 */
#include "webtools/tidy/tidyruns.h"

#include "webtools/codetools/externalexec.h"
#include "webtools/codetools/toolmessages.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "platform/CheckedFile.h"
#include "search/output/pnOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace webtools {

namespace {

// Endings that close Tidy's list of messages. They are compared with the tail of a line, so a
// count may stand in front: "3 errors were found!" matches by " errors were found!". When no line
// ends in one of these, TidyOutputMessages treats the closing text as single messages instead of
// joining it into paragraphs.
const char *const kSummaries[] = {
    " errors were found!", " error were found!", " Not all warnings/errors were shown.",
    "No warnings or errors were found.", "This document has errors that must be fixed before",
    // Tidy 5 closes its messages with "Tidy found 2 warnings and 1 error!".
    " errors!", " error!"};

bool isSummary(const QString &Line)
{
    const QString l = Line.trimmed();
    for (const char *s : kSummaries)
        if (l.endsWith(QLatin1String(s)))
            return true;
    return false;
}

// Case and outer blanks do not matter, so " Yes " and "TRUE" both count. Any other text, the empty
// one included, means no.
bool isYes(const QString &Value)
{
    const QString v = Value.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("y") || v == QLatin1String("true") ||
           v == QLatin1String("1");
}

} // namespace

// Makes the path and, as a side effect, creates the file on first use. The sample is copied just
// when the file does not exist, so a user who deletes tasks does not get them back while the file
// remains.
QString TidyDataFile()
{
    QString f = foundation::AppFolders.SettingsFolder;
    // An empty settings folder stays empty, which gives a relative "tidy.dat" and skips the sample
    // copy below.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    const QString user = f + QStringLiteral("tidy.dat");
    // A first run starts from the program's sample tasks, so the command has
    // a default task to run before the user made any.
    if (!f.isEmpty() && !QFile::exists(user)) {
        // A missing sample or a failed write is not reported; the path is returned all the same.
        QFile sample(foundation::GetExeDir() + QStringLiteral("data/tidy/tidy.dat"));
        if (sample.open(QIODevice::ReadOnly))
            platform::writeFileChecked(user, sample.readAll(), nullptr);
    }
    return user;
}

// Returns a reference to the one shared string, so an assignment through it changes the program
// for later runs.
QString &TidyProgram()
{
    static QString program = QStringLiteral("tidy");
    return program;
}

// Walks all sections without stopping, so if several carry a default above 0 the last one in the
// file wins; with none the result is empty.
QString GetDefaultTidyTask()
{
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    QString found;
    for (int i = 0; i < data.SectionCount(); ++i)
        if (data.ReadInteger(data.SectionName(i), QStringLiteral("default"), 0) > 0)
            found = data.SectionName(i);
    return found;
}

// Rewrites the mark in each section, which keeps at most one default however the file looked
// before. A name that matches no section therefore clears the default altogether.
void SetDefaultTidyTask(const QString &Name)
{
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    for (int i = 0; i < data.SectionCount(); ++i)
        data.WriteInteger(data.SectionName(i), QStringLiteral("default"),
                          data.SectionName(i) == Name ? 1 : 0);
    data.UpdateFile();
}

// The comparison is exact: "Clean" and "clean" are two different tasks.
bool TidyTaskExists(const QString &Name)
{
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    for (int i = 0; i < data.SectionCount(); ++i)
        if (data.SectionName(i) == Name)
            return true;
    return false;
}

void ReadTidyTaskNames(QStringList &Strings)
{
    Strings.clear();
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    for (int i = 0; i < data.SectionCount(); ++i)
        Strings << data.SectionName(i);
}

void FillTidyTaskList(QTreeWidget *ListView)
{
    ListView->clear();
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    for (int i = 0; i < data.SectionCount(); ++i) {
        const QString name = data.SectionName(i);
        const bool isDefault = data.ReadInteger(name, QStringLiteral("default"), 0) > 0;
        // The tree given as parent takes ownership of the row, and its clear() deletes it.
        new QTreeWidgetItem(ListView, {name, isDefault ? QStringLiteral("Yes") : QString()});
    }
}

// The test for utf8 must stay the same as the one in RunTidyTaskOn, which encodes the copy. If
// they differ, Tidy is told one encoding and given bytes in another.
QString TidyEncodingName(const foundation::TEncoding *Encoding)
{
    if (!Encoding || !Encoding->IsSingleByte())
        return QStringLiteral("utf8");
    switch (Encoding->CodePage()) {
    case 1252:
        return QStringLiteral("win1252");
    case 28591:
        return QStringLiteral("latin1");
    default:
        return QStringLiteral("raw");
    }
}

// Turns the stored name=value lines into configuration lines and picks out the two answers the
// caller needs. An unknown task yields no lines of its own, so the text then holds just the
// write-back and encoding defaults, with both answers false.
QString TidyConfigText(const QString &Task, bool &WriteBack, bool &ForceOutput,
                       const QString &Encoding)
{
    QStringList lines;
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    for (int i = 0; i < data.SectionCount(); ++i)
        if (data.SectionName(i) == Task) {
            lines = data.SectionLines(i);
            break;
        }
    WriteBack = false;
    ForceOutput = false;
    bool hasInput = false, hasOutput = false, hasWriteBack = false;
    QStringList out;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines that start with it, as neither names an option. Only
        // the first "=" splits, so "a=b=c" gives the value "b=c".
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        const QString key = name.toLower();
        if (key == QLatin1String("write-back")) {
            // The task's wish is noted before the value is overwritten: a stored "write-back=no"
            // sets WriteBack to false, yet Tidy still gets "write-back: yes" and changes the copy
            // alone.
            WriteBack = value == QLatin1String("yes");
            value = QStringLiteral("yes");
            hasWriteBack = true;
        }
        if (key == QLatin1String("force-output"))
            ForceOutput = isYes(value);
        // Comes after the write-back step, so an empty write-back has already become "yes" and is
        // kept. The default mark belongs to the task list and is no Tidy option.
        if (value.isEmpty() || key == QLatin1String("default"))
            continue;
        // A line break in a value would start an option of its own.
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Set after the check for empty values, so a task with a blank "input-encoding=" still
        // receives the document's encoding below.
        hasInput |= key == QLatin1String("input-encoding");
        hasOutput |= key == QLatin1String("output-encoding");
        out << name + QStringLiteral(": ") + value;
    }
    if (!hasWriteBack)
        out << QStringLiteral("write-back: yes");
    // Tidy reads UTF-8 unless told otherwise: a copy in a code page would
    // lose every character outside ASCII.
    if (!Encoding.isEmpty() && !hasInput)
        out << QStringLiteral("input-encoding: ") + Encoding;
    if (!Encoding.isEmpty() && !hasOutput)
        out << QStringLiteral("output-encoding: ") + Encoding;
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The tests run in rising order and a later match replaces an earlier one, so a line that fits
// several gets the highest image.
int TidyMessageImage(const QString &Line)
{
    int image = -1;
    if (Line.contains(QLatin1String(" - Warning: ")))
        image = 1;
    if (Line.contains(QLatin1String(" - Error: ")))
        image = 2;
    if (Line.contains(QLatin1String("This document has errors that must be fixed")))
        image = 3;
    return image;
}

// Works in two passes over one list of lines: up to and including the summary line each line is a
// message, and the rest is joined into paragraphs. Without a summary the first pass uses up all
// lines and the second finds nothing.
QStringList TidyOutputMessages(const QString &Output, const QString &CopyPath,
                               const QString &Caption)
{
    QString text = Output;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    QStringList messages;
    qsizetype walked = 0;
    while (walked < lines.size()) {
        QString line = lines[walked++];
        // The replacement comes before the blank and summary tests, so they see the line as the
        // user will. An empty path is skipped because there is nothing to look for.
        if (!CopyPath.isEmpty())
            line.replace(CopyPath, Caption);
        if (!line.trimmed().isEmpty())
            messages << line;
        if (isSummary(line))
            break;
    }
    // The closing text: each paragraph (lines up to a blank one) becomes one
    // message. Tidy 5 breaks its paragraphs inside sentences, so a paragraph
    // is only whole when its lines are joined; listed line by line, the
    // remark after "About HTML Tidy:" would show in pieces.
    QStringList paragraph;
    const auto flush = [&] {
        if (!paragraph.isEmpty())
            messages << paragraph.join(QLatin1Char(' '));
        paragraph.clear();
    };
    for (qsizetype i = walked; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            flush();
        else
            paragraph << line;
    }
    // The last paragraph need not be followed by a blank line, so it is flushed here.
    flush();
    return messages;
}

// Output with nothing to show counts as success and leaves the panel alone; false means just that
// the panel was not available.
bool ParseTidyOutput(const QString &Output, const QString &CopyPath, const QString &Caption,
                     editor::TCustomEasyEdit *Editor)
{
    if (Output.trimmed().isEmpty())
        return true;
    const QStringList messages = TidyOutputMessages(Output, CopyPath, Caption);
    if (messages.isEmpty())
        return true;
    // Decides whether to list at all, not which lines to list. One warning is enough to show the
    // full set of messages, informational ones included.
    if (foundation::Options.Settings.TidyErrorsOnly) {
        bool any = false;
        for (const QString &m : messages)
            any |= m.contains(QLatin1String(" - Warning: ")) ||
                   m.contains(QLatin1String(" - Error: "));
        if (!any)
            return true;
    }
    search::TpnOutput *panel = PrepareMessageList(foundation::Caption_Tidy, Editor);
    if (!panel)
        return false;
    panel->ValidationSource = 0;
    for (const QString &m : messages) {
        // Closing paragraphs arrive joined into one message, so a match on their opening words
        // drops the whole paragraph.
        const QString line = m.trimmed();
        if (line.isEmpty() || line.contains(QLatin1String("About HTML Tidy:")) ||
            line.contains(QLatin1String("Do you speak a language other than English,")))
            continue;
        panel->AddMessage(line, TidyMessageImage(line));
    }
    return true;
}

// The steps depend on their order: encode and write both files, run Tidy to its end, then read the
// copy back while the temporary folder still exists. Each early return with false comes before the
// editor is touched.
bool RunTidyTaskOn(const QString &Task, editor::TCustomEasyEdit &Editor, const QString &Caption,
                   const foundation::TEncoding *Encoding, QString &Error)
{
    const bool utf8 = !Encoding || !Encoding->IsSingleByte();
    const auto toBytes = [&](const QString &Text) {
        return utf8 ? Text.toUtf8() : Encoding->GetBytes(Text);
    };
    const auto fromBytes = [&](const QByteArray &Bytes) {
        if (!utf8)
            return Encoding->GetString(Bytes);
        QString s = QString::fromUtf8(Bytes);
        // A byte order mark in the result would otherwise enter the document as a character and
        // make the text differ from the original.
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    };

    // Held by pointer so that creation can sit inside the try block while the folder lives until
    // the function returns. Its destructor then removes the copy and the configuration.
    std::unique_ptr<QTemporaryDir> dir;
    try {
        dir = std::make_unique<QTemporaryDir>(foundation::GetTempDir() +
                                              QStringLiteral("tidy-XXXXXX"));
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }
    if (!dir->isValid()) {
        Error = QStringLiteral("No temporary folder for HTML Tidy: %1").arg(dir->errorString());
        return false;
    }
    const QString copy = dir->filePath(QStringLiteral("tidy.htm.tmp"));
    const QString config = dir->filePath(QStringLiteral("tidy.cfg.tmp"));
    // The document as a save writes it: Tidy sees the file the user has.
    const QString before = EditorText(Editor);
    bool writeBack = false, force = false;
    const QString configText = TidyConfigText(Task, writeBack, force, TidyEncodingName(Encoding));
    if (!platform::writeFileChecked(copy, toBytes(before), &Error) ||
        !platform::writeFileChecked(config, foundation::TEncoding::Default()->GetBytes(configText),
                                    &Error))
        return false;

    QProcess tidy;
    // Puts standard output and standard error in one stream, so a single readAll below gets Tidy's
    // messages from both.
    tidy.setProcessChannelMode(QProcess::MergedChannels);
    tidy.start(TidyProgram(), {QStringLiteral("-config"), config, copy});
    if (!tidy.waitForStarted(30000)) {
        Error = QStringLiteral("HTML Tidy (%1) could not be started: %2")
                    .arg(TidyProgram(), tidy.errorString());
        return false;
    }
    // The interface stays live while Tidy works; a Tidy that takes long can
    // be stopped from the progress window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    bool stopped = false;
    // waitForFinished answers false once the process has ended, and the
    // events run below may well be the ones that see it end: ask the state.
    while (tidy.state() != QProcess::NotRunning && !tidy.waitForFinished(50)) {
        // The window appears only for runs longer than a second, so short ones do not flash it.
        // Its range of 0 to 0 shows a busy indicator, as the length of the run is unknown.
        if (!progress && clock.elapsed() > 1000) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("HTML Tidy is running..."),
                                                         foundation::strStop, 0, 0,
                                                         QApplication::activeWindow());
            progress->setWindowModality(Qt::WindowModal);
            progress->show();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (progress && progress->wasCanceled()) {
            // The wait lets the killed process end before its object and the folder are destroyed.
            tidy.kill();
            tidy.waitForFinished(5000);
            stopped = true;
            break;
        }
    }
    // Stands before the checks that can return, since each override cursor needs its matching
    // restore.
    QApplication::restoreOverrideCursor();
    if (stopped) {
        Error = QStringLiteral("HTML Tidy was stopped; the document is unchanged.");
        return false;
    }
    const QString output = QString::fromLocal8Bit(tidy.readAll());
    if (tidy.exitStatus() != QProcess::NormalExit) {
        Error = QStringLiteral("HTML Tidy ended abnormally; the document is unchanged.");
        return false;
    }

    // Exit code 2: Tidy found errors and left its result unwritten, unless
    // the task forced it out.
    const bool errors = tidy.exitCode() >= 2;
    // Exit code 1 with write-back replaces the document; exit code 2 does so only with
    // force-output as well. Without write-back the run just lists messages.
    if (writeBack && (!errors || force) && Editor.Lines()) {
        QFile f(copy);
        if (f.open(QIODevice::ReadOnly)) {
            const QString after = fromBytes(f.readAll());
            // Blank output never wipes the document, and an unchanged result causes no
            // replacement.
            if (!after.trimmed().isEmpty() && after != before)
                ReplaceDocumentText(Editor, after, false);
        }
    }
    // The messages are listed whether or not the text was replaced, and a panel that is not
    // available does not make the run fail.
    ParseTidyOutput(output, copy, Caption, &Editor);
    return true;
}

void RunTidyTask(const QString &Task)
{
    documents::TChildForm *child = documents::GetActiveChild();
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!child || !ed)
        return;
    QString error;
    // As the process runner reports a program that cannot start.
    if (!RunTidyTaskOn(Task, *ed, child->FCaption, child->TextEncoding, error))
        foundation::ShowMessage(error, foundation::MessageKind::Error, QStringLiteral("Error"));
}

} // namespace webtools

/*
 * Joins Qt to the writer in crashstack: log messages and caught exceptions go in as plain bytes,
 * and finished report files come back out as readable text. A caught exception is first described,
 * then shown to the filters, and reaches a file when none of them marks it handled. The report
 * folder is held twice, here for listing reports and in crashstack for writing them, so it has to
 * be changed through setCrashReportFolder. At the next start the waiting files are found by their
 * prefix, read with their function names demangled, and renamed once offered.
 */
#include "platform/CrashReporter.h"

#include "platform/AppPaths.h"
#include "platform/CrashStack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

namespace {

QString gFolderPath;
QtMessageHandler gPreviousMessageHandler = nullptr;
bool gMessageHandlerInstalled = false;

// The lock covers both the list and nextId. Ids count up from 1, so the id of a removed filter is
// not handed out again.
struct Filters {
    std::mutex lock;
    std::vector<std::pair<int, CrashReportFilter>> list;
    int nextId = 1;
};

Filters &filters()
{
    // Made on first use, so a static object in another source file can add a filter before main()
    // starts.
    static Filters f;
    return f;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "";
}

// Every message goes on to where it went before; the reporter keeps a copy of the
// last ones for the next report.
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Gives for example "14:03:07.250 warning default: text". The time is local, whereas a
    // report's own header is in UTC.
    const QByteArray line =
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
        levelName(type) + ' ' + (context.category ? context.category : "default") + ": " +
        message.toUtf8();
    // Kept before it is passed on, so the line is there even if the previous handler does not
    // return. The copy is cut to 239 bytes.
    crashstack::recordLogLine(line.constData(), std::size_t(line.size()));
    if (gPreviousMessageHandler)
        gPreviousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", line.constData());
}

QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromUtf8(readable ? readable : name);
    // The demangler returns memory from malloc, or null for a name it cannot read; then the raw
    // name was used and freeing null does nothing.
    std::free(readable);
    return out;
}

QString threadDescription()
{
    QThread *thread = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread())
        return QStringLiteral("Thread: main\n");
    return QStringLiteral("Thread: \"%1\"\n").arg(thread->objectName());
}

} // namespace

// ---------------------------------------------------------------------------
// Installing

void installCrashReporter(const QString &folder, const QString &build)
{
    // Folder and build line come before the handlers, so that a signal right after they are
    // installed already finds where to write.
    setCrashReportFolder(folder);
    crashstack::setBuild(build.toUtf8().constData());
    crashstack::installHandlers();
    // Installing keepMessage twice would make it its own previous handler, and the next message
    // would recurse without end.
    if (!gMessageHandlerInstalled) {
        gPreviousMessageHandler = qInstallMessageHandler(keepMessage);
        gMessageHandlerInstalled = true;
    }
}

void uninstallCrashReporter()
{
    crashstack::uninstallHandlers();
    // gPreviousMessageHandler keeps its value, so a message still inside keepMessage on another
    // thread is passed on as before.
    if (gMessageHandlerInstalled) {
        qInstallMessageHandler(gPreviousMessageHandler);
        gMessageHandlerInstalled = false;
    }
}

bool crashReporterInstalled()
{
    return crashstack::handlersInstalled();
}

void setCrashReportFolder(const QString &folder)
{
    gFolderPath = QDir::cleanPath(folder);
    // Made now, while it can be made safely; a handler only makes it when it is gone.
    ensurePrivateFolder(gFolderPath);
    // Has to follow the making of the folder: setFolder at once creates its reserve file in there,
    // and goes without one when that fails.
    crashstack::setFolder(QFile::encodeName(gFolderPath).constData());
}

QString crashReportFolder()
{
    return gFolderPath;
}

// ---------------------------------------------------------------------------
// Exceptions a guard caught

void setCrashStackNote(const QString &Marker, const QString &Line)
{
    // setStackNote copies both texts, so the temporary byte arrays need only last for the call. It
    // keeps at most 63 bytes of the marker and 511 of the line.
    if (Marker.isEmpty())
        crashstack::setStackNote(nullptr, nullptr);
    else
        crashstack::setStackNote(Marker.toUtf8().constData(), Line.toUtf8().constData());
}

int addCrashReportFilter(CrashReportFilter filter)
{
    Filters &f = filters();
    std::lock_guard<std::mutex> guard(f.lock);
    const int id = f.nextId++;
    f.list.emplace_back(id, std::move(filter));
    return id;
}

void removeCrashReportFilter(int id)
{
    Filters &f = filters();
    std::lock_guard<std::mutex> guard(f.lock);
    // An unknown id removes nothing. A recordCaughtException already under way works on its own
    // copy of the list and may still call the filter after this returns.
    std::erase_if(f.list, [id](const auto &entry) { return entry.first == id; });
}

void describeException(std::exception_ptr error, QString &className, QString &message)
{
    className = QStringLiteral("unknown");
    message.clear();
    if (!error)
        return;
    // The type behind an exception_ptr can only be reached by throwing it again. A null pointer
    // must not get here, hence the return above.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        className = demangled(typeid(e).name());
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // For what does not derive from std::exception: "throw 42" gives the class "int" and an
        // empty message. The type can be asked for only while the exception is being handled.
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            className = demangled(type->name());
    }
}

CrashReport recordCaughtException(std::exception_ptr error, const QString &where)
{
    CrashReport report;
    describeException(error, report.ExceptionClass, report.Message);
    report.Where = where;
    std::vector<CrashReportFilter> list;
    {
        // Copied so that the filters run without the lock: one that adds or removes a filter would
        // otherwise deadlock on the mutex.
        Filters &f = filters();
        std::lock_guard<std::mutex> guard(f.lock);
        for (const auto &entry : f.list)
            list.push_back(entry.second);
    }
    // The filters share one report, so a later one sees what an earlier one changed, and a changed
    // class or message also goes into the file. When one handles it, File and FileError both stay
    // empty.
    for (const CrashReportFilter &filter : list) {
        filter(report);
        if (report.Handled)
            return report;
    }
    std::uintptr_t pcs[128];
    // Skipping one frame leaves out captureStack itself, so the stack begins with this function.
    const int count = crashstack::captureStack(pcs, 128, 1);
    QString details = QStringLiteral("Exception: %1").arg(report.ExceptionClass);
    if (!report.Message.isEmpty())
        details += QStringLiteral(": ") + report.Message;
    details += u'\n';
    if (!where.isEmpty())
        details += QStringLiteral("While: %1\n").arg(where);
    details += threadDescription();
    details += QStringLiteral("The stack below is where the exception was caught.\n");
    char path[4096];
    int writeError = 0;
    if (crashstack::writeReport("exception", details.toUtf8().constData(), pcs, count, true, path,
                                sizeof(path), &writeError))
        report.File = QFile::decodeName(path);
    else
        report.FileError = QString::fromLocal8Bit(std::strerror(writeError));
    return report;
}

// ---------------------------------------------------------------------------
// Freezes

QString writeFreezeReport(int seconds)
{
    std::uintptr_t pcs[128];
    // Waits up to 3 seconds for the main thread's answer. A count of 0 still gives a report, with
    // "(no frames)" for its stack and the recent log.
    const int count = crashstack::captureMainThreadStack(pcs, 128, 3000);
    QString details =
        QStringLiteral("The main thread has not answered for %1 seconds.\n").arg(seconds);
    details += count > 0 ? QStringLiteral("Thread: main (its stack when the report was made)\n")
                         : QStringLiteral("Thread: main (it did not give its stack)\n");
    char path[4096];
    if (!crashstack::writeReport("freeze", details.toUtf8().constData(), pcs, count, true, path,
                                 sizeof(path)))
        return QString();
    return QFile::decodeName(path);
}

// ---------------------------------------------------------------------------
// Reports for the next start

QStringList pendingCrashReports()
{
    // An empty path would make QDir list the current directory.
    if (gFolderPath.isEmpty())
        return {};
    // QDir::Time sorts the newest first; Reversed turns that into oldest first.
    const QFileInfoList files =
        QDir(gFolderPath)
            .entryInfoList({QStringLiteral("new-*.txt")}, QDir::Files, QDir::Time | QDir::Reversed);
    QStringList out;
    for (const QFileInfo &f : files)
        out << f.absoluteFilePath();
    return out;
}

QString markCrashReportOffered(const QString &file)
{
    const QFileInfo info(file);
    // A file without the prefix comes back unchanged, so marking a report twice does no harm.
    if (!info.fileName().startsWith(QLatin1String("new-")))
        return file;
    const QString offered = info.absolutePath() + u'/' + info.fileName().mid(4);
    // QFile::rename does not overwrite an existing file. When it fails the report keeps its
    // prefix, and so stays among the pending ones.
    return QFile::rename(file, offered) ? offered : file;
}

QString readCrashReport(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(f.readAll());
    // A dying process writes the names as the linker knows them.
    static const QRegularExpression mangled(QStringLiteral("\\b_Z[A-Za-z0-9_.$]+"));
    // Copies the text between matches and replaces each match: in "#0 _Z3foov + 0x4" the match
    // spans 3 to 10, which gives "#0 ", then "foo()", and the rest is added after the loop. A name
    // that cannot be demangled is put back as it was.
    QString out;
    qsizetype last = 0;
    for (auto it = mangled.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += demangled(m.captured().toLatin1().constData());
        last = m.capturedEnd();
    }
    // With no match last is still 0, and the whole text is copied.
    out += QStringView(text).mid(last);
    return out;
}

} // namespace platform

#include "documents/state/memoryini.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "platform/CheckedFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>

namespace documents {

namespace {

const QString kCursor = QStringLiteral("Cursor");
const QString kTopLine = QStringLiteral("TopLine");
const QString kPreviewFile = QStringLiteral("PreviewFile");
const QString kFoldKeys[5] = {QStringLiteral("IncCollapse"), QStringLiteral("DecCollapse"),
                              QStringLiteral("sVisible"), QStringLiteral("sLineVisible"),
                              QStringLiteral("sExpanded")};

bool needsEscape(QChar c, bool First)
{
    const ushort u = c.unicode();
    return u < 0x20 || u == 0x7F || c == u'%' || c == u'[' || c == u']' || c == u'=' ||
           (First && c == u';');
}

// The copy of memory.ini kept between calls.
struct TStore {
    std::unique_ptr<foundation::TMemDataFile> File;
    QString Path;
    QDateTime Stamp; // of the file as last read or written
    qint64 Size = -1;
    bool Dirty = false;
    bool FlushQueued = false;
    // A write made on a thread of its own (its sync to disk can take milliseconds, and
    // caret moves queue one every few seconds): its error, null when it succeeded.
    std::future<QString> Writing;
};

TStore &store()
{
    static TStore s;
    return s;
}

void recordStamp(TStore &s)
{
    const QFileInfo info(s.Path);
    s.Stamp = info.exists() ? info.lastModified() : QDateTime();
    s.Size = info.exists() ? info.size() : -1;
}

// Sections of files that were deleted from a folder that still exists. A
// missing folder may be a drive that is not mounted now: its files are kept.
bool pruneDeletedFiles(foundation::TMemDataFile &File)
{
    QStringList sections;
    File.ReadSections(sections);
    bool pruned = false;
    for (const QString &section : sections) {
        const QString name = MemorySectionFileName(section);
        if (!QDir::isAbsolutePath(name))
            continue;
        const QFileInfo info(name);
        if (!info.exists() && QFileInfo(info.absolutePath()).isDir()) {
            File.EraseSection(section);
            pruned = true;
        }
    }
    return pruned;
}

// The store, read again when the file on disk is not the one it holds.
foundation::TMemDataFile *openStore()
{
    TStore &s = store();
    const QString path = MemoryIniFile();
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    // A file being written is ours, whatever its stamp says meanwhile.
    const bool changedOutside = s.File && s.Path == path && !s.Dirty && !s.Writing.valid() &&
                                ((info.exists() ? info.lastModified() : QDateTime()) != s.Stamp ||
                                 (info.exists() ? info.size() : -1) != s.Size);
    if (!s.File || s.Path != path || changedOutside) {
        const bool first = !s.File || s.Path != path;
        s.Path = path;
        try {
            s.File = std::make_unique<foundation::TMemDataFile>(path);
        } catch (...) {
            s.File = std::make_unique<foundation::TMemDataFile>(QString());
            s.File->Rename(path, false);
        }
        s.File->SetCaseSensitiveSections(true);
        recordStamp(s);
        s.Dirty = first && pruneDeletedFiles(*s.File);
    }
    return s.File.get();
}

void reportFailure(const QString &Why)
{
    // Kept dirty: the next change tries again. Said once, not at every
    // change of every document.
    const QString text = QStringLiteral("The caret positions, bookmarks and folds of your "
                                        "files could not be saved.");
    foundation::ReportWriteFailure(kFileStateWriter,
                                   Why.isEmpty() ? text : text + QStringLiteral("\n\n") + Why);
}

// Takes in the outcome of the write on its own thread, waiting for it when it runs still.
void finishWrite(TStore &s)
{
    if (!s.Writing.valid())
        return;
    const QString error = s.Writing.get();
    if (error.isNull()) {
        foundation::WriteSucceeded(kFileStateWriter);
    } else {
        s.Dirty = true;
        reportFailure(error);
    }
    recordStamp(s);
}

bool writing(const TStore &s)
{
    return s.Writing.valid() &&
           s.Writing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void flushAside();

void flushAsideLater(int Ms)
{
    store().FlushQueued = true;
    QTimer::singleShot(Ms, [] { flushAside(); });
}

// The flush queued by a change: the text is made here, the file written and synced on a
// thread of its own, its outcome taken in on a later turn of the event loop.
void flushAside()
{
    TStore &s = store();
    s.FlushQueued = false;
    if (writing(s)) {
        flushAsideLater(25);
        return;
    }
    finishWrite(s);
    if (!s.File || !s.Dirty)
        return;
    QByteArray bytes;
    try {
        bytes = s.File->FileBytes();
    } catch (...) {
        reportFailure(QString());
        return;
    }
    s.Dirty = false;
    const QString path = s.Path;
    s.Writing = std::async(std::launch::async, [path, bytes] {
        QString error;
        if (!foundation::ForceFolders(QFileInfo(path).absolutePath()))
            error = QStringLiteral("Cannot create the folder \"%1\".")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        else if (!platform::writeFileChecked(path, bytes, &error) && error.isEmpty())
            error = QStringLiteral("Cannot write \"%1\".").arg(QDir::toNativeSeparators(path));
        return error; // null when written
    });
    // Taken in once written, with any change made meanwhile written after it.
    flushAsideLater(25);
}

void queueFlush()
{
    TStore &s = store();
    if (s.FlushQueued)
        return;
    if (QCoreApplication::instance()) {
        flushAsideLater(0);
    } else {
        s.FlushQueued = true;
        FlushFileStates();
    }
}

QStringList sectionLines(const foundation::TMemDataFile &File, const QString &Section)
{
    QStringList lines;
    File.ReadSectionValues(Section, lines);
    return lines;
}

} // namespace

QString MemorySectionName(const QString &FileName)
{
    QString out;
    out.reserve(FileName.size());
    for (qsizetype i = 0; i < FileName.size(); ++i) {
        const QChar c = FileName.at(i);
        if (needsEscape(c, i == 0))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString MemorySectionFileName(const QString &Section)
{
    QString out;
    out.reserve(Section.size());
    for (qsizetype i = 0; i < Section.size(); ++i) {
        if (Section.at(i) == u'%' && i + 2 < Section.size()) {
            bool ok = false;
            const ushort u = Section.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 2;
                continue;
            }
        }
        out += Section.at(i);
    }
    return out;
}

QString MemoryIniFile()
{
    const QString folder = foundation::AppFolders.SettingsFolder;
    return folder.isEmpty()
               ? QString()
               : foundation::IncludeTrailingSlash(folder) + QStringLiteral("memory.ini");
}

bool ReadFileState(const QString &FileName, TFileState &State)
{
    if (FileName.startsWith(QLatin1Char('*')))
        return false;
    foundation::TMemDataFile *file = openStore();
    const QString section = MemorySectionName(FileName);
    if (!file || !file->SectionExists(section))
        return false;
    State = TFileState{};
    State.HasCursor = file->ValueExists(section, kCursor);
    State.Cursor = file->ReadInteger(section, kCursor, 0);
    State.TopLine = file->ReadInteger(section, kTopLine, 0);
    for (int n = 0; n < 10; ++n)
        State.Bookmarks[n] = file->ReadInteger(section, QStringLiteral("Bookmark%1").arg(n), -1);
    State.HasFolds = file->ValueExists(section, kFoldKeys[0]);
    QString *folds[5] = {&State.Folds.IncCollapse, &State.Folds.DecCollapse, &State.Folds.sVisible,
                         &State.Folds.sLineVisible, &State.Folds.sExpanded};
    for (int k = 0; k < 5; ++k)
        *folds[k] = file->ReadString(section, kFoldKeys[k], QString());
    State.PreviewFile = file->ReadString(section, kPreviewFile, QString());
    return true;
}

void WriteFileState(const QString &FileName, const TFileState &State, bool Immediate)
{
    if (FileName.startsWith(QLatin1Char('*')))
        return;
    foundation::TMemDataFile *file = openStore();
    if (!file)
        return;
    const QString section = MemorySectionName(FileName);
    const QStringList before = sectionLines(*file, section);
    const bool existed = file->SectionExists(section);

    file->EraseSection(section);
    if (State.HasCursor) {
        file->WriteInteger(section, kCursor, State.Cursor);
        file->WriteInteger(section, kTopLine, State.TopLine);
    }
    for (int n = 0; n < 10; ++n)
        if (State.Bookmarks[n] >= 0)
            file->WriteInteger(section, QStringLiteral("Bookmark%1").arg(n), State.Bookmarks[n]);
    if (State.HasFolds) {
        const QString *folds[5] = {&State.Folds.IncCollapse, &State.Folds.DecCollapse,
                                   &State.Folds.sVisible, &State.Folds.sLineVisible,
                                   &State.Folds.sExpanded};
        for (int k = 0; k < 5; ++k)
            file->WriteString(section, kFoldKeys[k], *folds[k]);
    }
    if (!State.PreviewFile.isEmpty()) {
        QString preview = State.PreviewFile;
        preview.replace(QLatin1Char('\r'), QLatin1Char(' '));
        preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
        file->WriteString(section, kPreviewFile, preview);
    }

    TStore &s = store();
    if (sectionLines(*file, section) != before || existed != file->SectionExists(section))
        s.Dirty = true;
    if (!s.Dirty)
        return;
    if (Immediate)
        FlushFileStates();
    else
        queueFlush();
}

void FlushFileStates()
{
    TStore &s = store();
    s.FlushQueued = false;
    finishWrite(s); // a write on its own thread lands first, and is not written over by an older one
    if (!s.File || !s.Dirty)
        return;
    try {
        foundation::ForceFolders(QFileInfo(s.Path).absolutePath());
        s.File->UpdateFile();
        s.Dirty = false;
        foundation::WriteSucceeded(kFileStateWriter);
    } catch (const std::exception &e) {
        reportFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportFailure(QString());
    }
    recordStamp(s);
}

void ResetFileStates()
{
    finishWrite(store());
    store() = TStore{};
}

} // namespace documents

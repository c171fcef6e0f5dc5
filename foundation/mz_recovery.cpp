#include "foundation/mz_recovery.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <future>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace foundation {

// ---------------------------------------------------------------------------
// Hooks of the document windows

bool TabsChanged = false;

namespace {

TChildFormServices makeChildFormDefaults()
{
    TChildFormServices s;
    s.GetFormCount = [] { return 0; };
    s.GetChild = [](int) -> TChildFormAccess * { return nullptr; };
    s.GetEditor = []() -> TActiveEditorAccess * { return nullptr; };
    s.GetInterfaceLanguage = [] { return Options.InterfaceLanguage; };
    return s;
}

TChildFormServices &childForms()
{
    static TChildFormServices s = makeChildFormDefaults();
    return s;
}

// Copies this process wrote, so a copy whose document was saved, closed or
// renamed since is removed at the next step even when its window did not
// report it.
std::set<QString> &writtenCopies()
{
    static std::set<QString> s;
    return s;
}

const QString kTabsFile = QStringLiteral("tabs.dat");
const QString kLayoutFile = QStringLiteral("layout.dat");

// A caption or remote leaf name becomes one plain file name: it must neither
// climb out of its folder nor reach into another.
QString safeLeafName(QString Name)
{
    Name.replace(QLatin1Char('/'), QLatin1Char('_'));
    Name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    Name.replace(QChar(0), QLatin1Char('_'));
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        Name.prepend(QLatin1Char('_'));
    return Name;
}

QString recoveryFolder()
{
    return AppFolders.RecoveryFolder;
}

// The list of open documents among the failing recovery files.
QString tabListKey()
{
    return recoveryFolder() + kTabsFile;
}

QString pathOf(TChildFormAccess &Form)
{
    return GetRecoveryFileName(Form.FileName(), Form.Caption());
}

// Recovery files that could not be written: copies of documents, and the list of open
// documents, without which nothing is offered back. While any keeps failing, the user is
// not told again about the same document; once none is left, a new failure is told again.
std::set<QString> &failingCopies()
{
    static std::set<QString> failing;
    return failing;
}

// The copies (by path) of the documents the last list written names: while a newer list
// cannot be written, those of them whose copy stands are still offered back.
std::set<QString> &listedCopies()
{
    static std::set<QString> listed;
    return listed;
}

// The copies (by path) of the documents the user was told are not protected.
std::set<QString> &toldUnprotected()
{
    static std::set<QString> told;
    return told;
}

// Documents found unprotected since the user was last told, each with what failed: told
// together, in one message, at the end of the step (or of the slices) that found them.
std::vector<std::pair<QString, QString>> &untold()
{
    static std::vector<std::pair<QString, QString>> pending;
    return pending;
}

// Notes that the documents Unprotected (copy path, caption) are not protected against a
// crash, for the user to be told, unless each was told already: whichever recovery file
// failed first, a warning is never used up by another document or by the list.
void tellUnprotected(const std::vector<std::pair<QString, QString>> &Unprotected,
                     const QString &Detail)
{
    bool fresh = false;
    for (const auto &[path, caption] : Unprotected)
        fresh = toldUnprotected().insert(path).second || fresh;
    if (fresh)
        untold().emplace_back(Unprotected.front().first, Detail);
}

void tellNow()
{
    if (untold().empty())
        return;
    QStringList details;
    for (const auto &[path, detail] : untold())
        details << detail;
    untold().clear();
    ShowMessage(QStringLiteral("Copies of your unsaved documents could not be kept for "
                               "crash recovery, so a crash now would lose their changes. "
                               "Save them, or free room on the disk.\n\n%1")
                    .arg(details.join(QStringLiteral("\n"))),
                MessageKind::Warning);
}

void allWritten()
{
    toldUnprotected().clear();
}

// Every copy that cannot be written, whole or a slice at a time, ends here: the user must
// know the changes are not protected, whatever the size of the document.
void copyFailed(const QString &Path, const QString &Caption, const QString &Why)
{
    failingCopies().insert(Path);
    tellUnprotected({{Path, Caption}}, Caption + QStringLiteral(": ") + Why);
}

void noLongerFailing(const QString &Path)
{
    if (failingCopies().erase(Path) && failingCopies().empty())
        allWritten();
}

void copyWritten(const QString &Path)
{
    writtenCopies().insert(Path);
    failingCopies().erase(Path);
    if (failingCopies().empty())
        allWritten();
}

void finishCommit(const QString &Path);
void dropCommits();

void forgetCopy(const QString &Path)
{
    if (Path.isEmpty())
        return;
    finishCommit(Path); // a copy still being made durable must not come back after this
    QFile::remove(Path);
    writtenCopies().erase(Path);
    noLongerFailing(Path);
}

} // namespace

TChildFormServices &ChildFormServices()
{
    return childForms();
}

void ResetChildFormServices()
{
    childForms() = makeChildFormDefaults();
    TabsChanged = false;
    dropCommits();
    writtenCopies().clear();
    failingCopies().clear();
    toldUnprotected().clear();
    untold().clear();
    listedCopies().clear();
}

// ---------------------------------------------------------------------------
// The recovery folder

QString GetRecoveryFileName(const QString &FileName, const QString &Caption)
{
    const QString root = recoveryFolder();
    // Copies of the user's documents go only to folders private to the user:
    // without one there is no copy rather than a copy others could read.
    if (root.isEmpty() || !platform::ensurePrivateFolder(AppFolders.TempFolder) ||
        !platform::ensurePrivateFolder(root))
        return QString();
    const std::optional<QString> mirrored = TryGetMirroredFolder(FileName);
    if (!mirrored)
        return QString();
    QString leaf;
    if (FileName.startsWith(QLatin1Char('*')))
        leaf = QLatin1Char('@') + safeLeafName(Caption);
    else
        leaf = safeLeafName(GetRemoteOrLocalFileName(FileName));
    return root + *mirrored + leaf;
}

void RemoveRecoveryCopy(const QString &FileName, const QString &Caption)
{
    if (!FolderExists(recoveryFolder()))
        return;
    forgetCopy(GetRecoveryFileName(FileName, Caption));
}

void RemoveRecoveryCopy(const TChildFormAccess &Form)
{
    RemoveRecoveryCopy(Form.FileName(), Form.Caption());
}

QString KeptRecoveryFolder()
{
    return AppFolders.Base + QStringLiteral("recovered/");
}

// ---------------------------------------------------------------------------
// The recovery step

namespace {

// The copy of a big document, written a slice at a time: encoding and writing a
// 100 MB text at once holds the window for seconds, and the step runs every few
// seconds while the user types.
struct TSlicedCopy {
    quint64 Version = 0;
    int Line = 0;
    int Char = 0;
    QString Break;
    const TEncoding *Encoding = nullptr;
    std::unique_ptr<platform::CheckedFile> File;
};
// A slice is read, encoded and written whole before the clock is looked at: small enough
// that one slice (lines decoded for the first time among them, on a busy machine) stays
// within a frame, so that a key that comes meanwhile is not kept waiting.
constexpr int kSliceChars = 1 << 16;
constexpr int kSliceBudgetMs = 4;

std::map<QString, TSlicedCopy> &slicedCopies()
{
    static std::map<QString, TSlicedCopy> copies;
    return copies;
}

// The version of the text each complete sliced copy holds: a caret move marks the
// document for the step too, and must not copy the same text again.
std::map<QString, quint64> &copiedVersions()
{
    static std::map<QString, quint64> versions;
    return versions;
}

QString cannotCreateFolder(const QString &Path)
{
    return QStringLiteral("Cannot create the folder \"%1\"").arg(QFileInfo(Path).path());
}

QString breakOf(int TextFormat)
{
    return TextFormat == 1   ? QStringLiteral("\n")
           : TextFormat == 2 ? QStringLiteral("\r")
                             : QStringLiteral("\r\n");
}

// The modified document whose copy goes to Path; null when there is none any more.
TChildFormAccess *documentOfCopy(const QString &Path)
{
    TChildFormServices &forms = ChildFormServices();
    const int count = forms.GetFormCount ? forms.GetFormCount() : 0;
    for (int i = 0; i < count; ++i) {
        TChildFormAccess *form = forms.GetChild ? forms.GetChild(i) : nullptr;
        if (form && form->HasEditSource() && form->Modified() && pathOf(*form) == Path)
            return form;
    }
    return nullptr;
}

// A complete copy made durable and put in place (sync, rename, the folder's sync) on a
// thread of its own: for a big document the sync alone held the window for 15-60 ms, as
// did freeing the replaced copy's cached pages. The bookkeeping stays on the main thread,
// which waits for the commit before anything else touches the same copy.
struct TPendingCommit {
    quint64 Version = 0;
    QString Caption;
    std::unique_ptr<platform::CheckedFile> File;
    std::future<bool> Done;
};

std::map<QString, TPendingCommit> &pendingCommits()
{
    static std::map<QString, TPendingCommit> commits;
    return commits;
}

void copyCommitted(const QString &Path, TPendingCommit &P, bool Ok)
{
    TChildFormAccess *form = documentOfCopy(Path);
    if (!Ok) {
        if (form)
            copyFailed(Path, P.Caption, P.File->errorString());
        return;
    }
    if (!form) {
        // Saved or closed while the copy was put in place: it protects nothing.
        forgetCopy(Path);
        copiedVersions().erase(Path);
        return;
    }
    copyWritten(Path);
    copiedVersions()[Path] = P.Version;
    if (form->TextVersion() == P.Version)
        form->SetRecoveryDirty(false);
}

// Takes in the commit of Path's copy, waiting for it if it runs still.
void finishCommit(const QString &Path)
{
    auto it = pendingCommits().find(Path);
    if (it == pendingCommits().end())
        return;
    TPendingCommit p = std::move(it->second);
    pendingCommits().erase(it);
    copyCommitted(Path, p, p.Done.get());
}

// Takes in the commits that are done (all of them when Wait).
void finishCommits(bool Wait)
{
    std::vector<QString> done;
    for (auto &[path, p] : pendingCommits())
        if (Wait || p.Done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            done.push_back(path);
    for (const QString &path : done)
        finishCommit(path);
}

// Waits for every commit and forgets them (the services are reset).
void dropCommits()
{
    for (auto &[path, p] : pendingCommits())
        p.Done.wait();
    pendingCommits().clear();
}

void writeSlices();

QTimer &sliceTimer()
{
    static QTimer *timer = [] {
        auto *t = new QTimer;
        // Not a zero timer: the event loop then dispatches slice after slice for as long
        // as the copy runs (25-35 ms at a stretch were seen), and a key typed meanwhile
        // waited for them. A millisecond between slices lets the window's events in.
        t->setInterval(1);
        QObject::connect(t, &QTimer::timeout, [] { writeSlices(); });
        return t;
    }();
    return *timer;
}

// When the user last pressed a key, a mouse button or turned the wheel (NoteUserInput).
QElapsedTimer &lastUserInput()
{
    static QElapsedTimer clock;
    return clock;
}

// Writes slices for a few milliseconds. A copy stands once complete; a copy whose text
// changed meanwhile, or whose document was saved or closed, is dropped unfinished (its
// temporary file with it), so that a copy never mixes two versions of the text.
void writeSlices()
{
    if (const QElapsedTimer &input = lastUserInput();
        input.isValid() && input.elapsed() < kRecoveryInputPauseMs) {
        sliceTimer().start(int(kRecoveryInputPauseMs - input.elapsed()));
        return;
    }
    if (sliceTimer().interval() != 1)
        sliceTimer().start(1);
    QElapsedTimer spent;
    spent.start();
    std::map<QString, TSlicedCopy> &copies = slicedCopies();
    for (auto it = copies.begin(); it != copies.end() && spent.elapsed() < kSliceBudgetMs;) {
        TSlicedCopy &c = it->second;
        TChildFormAccess *form = documentOfCopy(it->first);
        bool keep = form && form->TextVersion() == c.Version;
        while (keep && c.Line >= 0 && spent.elapsed() < kSliceBudgetMs) {
            const QByteArray bytes =
                c.Encoding->GetBytes(form->TextSlice(c.Line, c.Char, kSliceChars, c.Break));
            keep = c.File->write(bytes) == bytes.size();
            if (!keep)
                copyFailed(it->first, form->Caption(), c.File->errorString());
        }
        if (keep && c.Line < 0) {
            TPendingCommit p;
            p.Version = c.Version;
            p.Caption = form->Caption();
            p.File = std::move(c.File);
            platform::CheckedFile *file = p.File.get();
            p.Done = std::async(std::launch::async, [file] { return file->commit(); });
            pendingCommits()[it->first] = std::move(p);
            keep = false;
        }
        it = keep ? std::next(it) : copies.erase(it);
    }
    finishCommits(false);
    if (copies.empty() && pendingCommits().empty())
        sliceTimer().stop();
    tellNow();
}

// Begins the copy of Form at Path, unless one of its present text is under way or written.
void beginSlicedCopy(TChildFormAccess &Form, const QString &Path)
{
    finishCommit(Path);
    const auto written = copiedVersions().find(Path);
    if (written != copiedVersions().end() && written->second == Form.TextVersion() &&
        writtenCopies().count(Path) && QFileInfo::exists(Path)) {
        Form.SetRecoveryDirty(false);
        return;
    }
    auto it = slicedCopies().find(Path);
    if (it != slicedCopies().end() && it->second.Version == Form.TextVersion())
        return;
    if (it != slicedCopies().end())
        slicedCopies().erase(it);
    if (Path.isEmpty() || !ForceFolders(QFileInfo(Path).path())) {
        copyFailed(Path, Form.Caption(), cannotCreateFolder(Path));
        return;
    }
    TSlicedCopy c;
    c.Version = Form.TextVersion();
    c.Break = breakOf(Options.Files.TextFormat);
    c.Encoding = GetTextEncoding(Form.TextEncoding());
    if (!c.Encoding)
        c.Encoding = TEncoding::Default();
    c.File = std::make_unique<platform::CheckedFile>(Path);
    const QByteArray preamble = c.Encoding->GetPreamble();
    if (!c.File->open(QIODevice::WriteOnly) || c.File->write(preamble) != preamble.size()) {
        copyFailed(Path, Form.Caption(), c.File->errorString());
        return;
    }
    slicedCopies()[Path] = std::move(c);
    sliceTimer().start();
}

// Writes the list of open documents, without which a restore offers nothing: while it
// fails, no unsaved document is protected, and the user is told so. The list is tried
// again at every step until it is written.
void saveTabList(const std::vector<std::pair<QString, QString>> &Unsaved)
{
    const auto &save = DocumentServices().SaveFileList;
    if (!save) {
        TabsChanged = false;
        return;
    }
    const QString path = GetRecoveryFileName(kTabsFile, QString());
    QString why;
    bool saved = false;
    try {
        saved = !path.isEmpty() && save(path, true, &why);
    } catch (const std::exception &e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    if (saved) {
        TabsChanged = false;
        listedCopies().clear();
        TChildFormServices &forms = ChildFormServices();
        const int count = forms.GetFormCount ? forms.GetFormCount() : 0;
        for (int i = 0; i < count; ++i)
            if (TChildFormAccess *form = forms.GetChild ? forms.GetChild(i) : nullptr)
                listedCopies().insert(pathOf(*form));
        noLongerFailing(tabListKey());
        return;
    }
    if (why.isEmpty())
        why = path.isEmpty() ? cannotCreateFolder(recoveryFolder() + kTabsFile)
                             : QStringLiteral("Cannot write \"%1\"").arg(path);
    failingCopies().insert(tabListKey());
    // Documents the last list written names keep their place in a restore.
    std::vector<std::pair<QString, QString>> unlisted;
    QStringList names;
    for (const auto &[copy, caption] : Unsaved)
        if (!listedCopies().count(copy)) {
            unlisted.emplace_back(copy, caption);
            names << caption;
        }
    if (unlisted.empty())
        return;
    tellUnprotected(unlisted, QStringLiteral("The list of open documents, which a restore "
                                             "reopens: %1\nNot protected: %2")
                                  .arg(why, names.join(QStringLiteral(", "))));
}

} // namespace

void NoteUserInput()
{
    lastUserInput().start();
}

void FinishRecoveryCopies()
{
    finishCommits(true);
    tellNow();
}

void SaveRecoveryState(bool AllAtOnce)
{
    // A step comes seconds after the last: the copies put in place meanwhile are long
    // done, and everything below sees them.
    finishCommits(true);
    if (!Options.Files.CrashRecovery)
        return;
    TChildFormServices &forms = ChildFormServices();
    const int count = forms.GetFormCount ? forms.GetFormCount() : 0;
    std::set<QString> live; // copies that still stand for a modified document
    std::vector<std::pair<QString, QString>> unsaved; // their paths and captions
    for (int i = 0; i < count; ++i) {
        TChildFormAccess *form = forms.GetChild ? forms.GetChild(i) : nullptr;
        if (!form || !form->HasEditSource())
            continue;
        try {
            const bool modified = form->Modified();
            QString path;
            if (modified) {
                path = pathOf(*form);
                live.insert(path);
                unsaved.emplace_back(path, form->Caption());
            }
            if (!form->RecoveryDirty())
                continue;
            if (modified) {
                if (!AllAtOnce && form->TextLength() > kSlicedRecoveryChars) {
                    beginSlicedCopy(*form, path);
                    continue; // the flag is cleared once the copy is complete
                }
                slicedCopies().erase(path);
                copiedVersions().erase(path);
                const QString text =
                    ApplyLineBreakStyle(form->EditorText(), Options.Files.TextFormat);
                QString why;
                if (path.isEmpty() || !ForceFolders(QFileInfo(path).path()))
                    why = cannotCreateFolder(path);
                else if (!SaveTextToFile(text, path, GetTextEncoding(form->TextEncoding()), &why) &&
                         why.isEmpty())
                    why = QStringLiteral("Cannot write \"%1\"").arg(path);
                if (!why.isEmpty()) {
                    copyFailed(path, form->Caption(), why);
                    continue; // flag stays set: tried again at the next step
                }
                copyWritten(path);
            } else {
                // Saved or undone back to the file: the copy would only hold
                // text older than (or equal to) what is on disk.
                forgetCopy(pathOf(*form));
                form->SaveFileState(true);
            }
            form->SetRecoveryDirty(false);
        } catch (...) {
            // This window is tried again at the next step; its copy stays.
            try {
                live.insert(pathOf(*form));
            } catch (...) {
            }
        }
    }

    // Copies of documents closed, saved or renamed since they were written.
    for (auto it = writtenCopies().begin(); it != writtenCopies().end();) {
        if (live.count(*it)) {
            ++it;
            continue;
        }
        QFile::remove(*it);
        copiedVersions().erase(*it);
        it = writtenCopies().erase(it);
    }
    // A failing copy whose document was saved or closed since protects nothing now.
    std::vector<QString> gone;
    for (const QString &path : failingCopies())
        if (!live.count(path) && path != tabListKey())
            gone.push_back(path);
    for (const QString &path : gone)
        noLongerFailing(path);

    if (count > 0) {
        if (TabsChanged)
            saveTabList(unsaved);
        tellNow();
    } else {
        const QString root = recoveryFolder();
        for (const QString &name :
             {kTabsFile, kLayoutFile, QString::fromLatin1(kRecoverySessionFile),
              QString::fromLatin1(kRecoveryPanelsFile)})
            QFile::remove(root + name);
        TabsChanged = false;
        listedCopies().clear();
        untold().clear();
        noLongerFailing(tabListKey()); // nothing left to list
    }
}

// ---------------------------------------------------------------------------
// The restore at start-up

namespace {

// After an accepted restore: copies that no open window stands for belong to
// documents that failed to reopen. They are moved out of the recovery folder
// before it is deleted, and the user is told where they are.
void keepCopiesNotReopened()
{
    const QString root = recoveryFolder();
    std::set<QString> reopened;
    TChildFormServices &forms = ChildFormServices();
    const int count = forms.GetFormCount ? forms.GetFormCount() : 0;
    for (int i = 0; i < count; ++i)
        if (TChildFormAccess *form = forms.GetChild ? forms.GetChild(i) : nullptr)
            reopened.insert(QFileInfo(pathOf(*form)).absoluteFilePath());

    QStringList orphans;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).absoluteFilePath();
        const QString relative = QDir(root).relativeFilePath(file);
        if (relative == kTabsFile || relative == kLayoutFile ||
            relative == QLatin1String(kRecoverySessionFile) ||
            relative == QLatin1String(kRecoveryPanelsFile))
            continue;
        if (!reopened.count(file))
            orphans.append(relative);
    }
    if (orphans.isEmpty())
        return;

    const QString target =
        KeptRecoveryFolder() +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('/');
    QStringList kept;
    for (const QString &relative : orphans) {
        const QString to = target + relative;
        if (!ForceFolders(QFileInfo(to).path()))
            continue;
        QFile::remove(to);
        if (QFile::rename(root + relative, to) || platform::copyFileChecked(root + relative, to))
            kept.append(to);
    }
    if (!kept.isEmpty())
        ShowMessage(QStringLiteral("Some recovered documents could not be reopened. Their "
                                   "recovered text was kept in:\n%1")
                        .arg(QDir::toNativeSeparators(target)),
                    MessageKind::Warning);
}

} // namespace

bool &EndingFromOutside()
{
    static bool ending = false;
    return ending;
}

bool RestoreRecoveryState()
{
    if (!Options.Files.CrashRecovery)
        return false;
    const QString root = recoveryFolder();
    if (root.isEmpty() || !QFileInfo(root + kTabsFile).isFile())
        return false;

    TChildFormServices &forms = ChildFormServices();
    if (forms.HideSplashScreen)
        forms.HideSplashScreen();

    bool restored = false;
    // Without a shell to ask, keeping the user's text is the safer default.
    const PromptAnswer answer = AskQuestion(strLoadRecovery, PromptButtons::YesNo,
                                            MessageKind::Information, PromptAnswer::Yes);
    if (EndingFromOutside())
        return false;
    if (answer == PromptAnswer::Yes) {
        if (DocumentServices().LoadFileList)
            DocumentServices().LoadFileList(root + kTabsFile, true);
        if (forms.LoadRecoveryLayoutDelayed)
            forms.LoadRecoveryLayoutDelayed(root + kLayoutFile);
        if (forms.LoadRecoverySession)
            forms.LoadRecoverySession(root);
        keepCopiesNotReopened();
        restored = true;
    }
    DeleteFolder(root);
    writtenCopies().clear();
    listedCopies().clear();
    return restored;
}

// ---------------------------------------------------------------------------
// Crash reports while the session ends

void ShutdownReportFilter(TCrashReport &Report)
{
    Report.Handled = true;
    Report.CloseApplication =
        Report.ExceptionClass == QLatin1String("EExternalException") &&
        !Report.Message.startsWith(QLatin1String("External exception 80000003"));
}

} // namespace foundation

// The save commands and the changed-on-disk test of mz_documents.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/threadhandoff.h"
#include "platform/ConfinedFile.h"
#include "platform/Seams.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QWaitCondition>

#include <chrono>
#include <mutex>
#include <thread>

namespace documents {

qint64 FileAge(const QString &FileName)
{
    // On behalf of an agent, the age of what its confined open reaches: a
    // folder swapped for a link gives none, as a missing file does, so the
    // save goes on to its own refusal instead of asking about, or reloading,
    // the file behind the link.
    QString rel;
    if (const platform::ConfinedFolder *confined =
            platform::ConfinedScope::folderFor(FileName, rel))
        return confined->modifiedMsecs(rel);
    const QFileInfo info(FileName);
    if (!info.exists())
        return 0;
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

namespace {

constexpr auto kAgeGuard = std::chrono::milliseconds(1000);

struct TAgeGuard {
    std::mutex Lock;
    std::function<qint64(const QString &)> Reader;
    // Files whose time stamp is still being read by an earlier check: asked
    // again, they are not waited for a second time.
    QSet<QString> Pending;
};

// Never destroyed: a read still hanging at exit may finish after the
// program's statics are gone.
TAgeGuard &ageGuard()
{
    static TAgeGuard *g = new TAgeGuard;
    return *g;
}

// Runs Probe on a thread of its own and waits for it at most kAgeGuard:
// Fallback when it takes longer (a network share that stopped answering) or
// when the same probe of this file is still hanging from an earlier call.
template <typename T> T guardedProbe(const QString &Key, std::function<T()> Probe, T Fallback)
{
    TAgeGuard &g = ageGuard();
    {
        std::lock_guard<std::mutex> lock(g.Lock);
        if (g.Pending.contains(Key))
            return Fallback;
        g.Pending.insert(Key);
    }
    // The answer is handed over under Qt's lock rather than through a std::future, whose
    // wait ends inside the C++ library, out of the thread sanitizer's sight: the probe's
    // thread, freeing the answer last, read as racing with the reader of it.
    struct TAnswer {
        QMutex Lock;
        QWaitCondition Ready;
        bool Done = false;
        T Value{};
    };
    auto answer = std::make_shared<TAnswer>();
    std::thread([Probe = std::move(Probe), answer, Key, Fallback] {
        T value = Fallback;
        try {
            value = Probe();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(ageGuard().Lock);
            ageGuard().Pending.remove(Key);
        }
        const QMutexLocker lock(&answer->Lock);
        answer->Value = value;
        answer->Done = true;
        answer->Ready.wakeAll();
    }).detach();
    const QMutexLocker lock(&answer->Lock);
    const auto deadline = std::chrono::steady_clock::now() + kAgeGuard;
    while (!answer->Done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        foundation::WaitUnlocked(answer->Ready, answer->Lock, (unsigned long)left.count());
    }
    return answer->Done ? answer->Value : Fallback;
}

qint64 guardedFileAge(const QString &FileName)
{
    std::function<qint64(const QString &)> reader;
    {
        std::lock_guard<std::mutex> lock(ageGuard().Lock);
        reader = ageGuard().Reader ? ageGuard().Reader : FileAge;
    }
    // The probe's thread looks as the caller's would, under its confinement:
    // beneath the same open folder, not whatever its name leads to by now.
    QString rel;
    std::shared_ptr<const platform::ConfinedFolder> confined;
    if (const platform::ConfinedFolder *folder = platform::ConfinedScope::folderFor(FileName, rel))
        confined = folder->duplicate();
    return guardedProbe<qint64>(
        FileName,
        [reader, FileName, confined] {
            if (!confined)
                return reader(FileName);
            const platform::ConfinedScope scope(*confined);
            return reader(FileName);
        },
        0);
}

} // namespace

void SetChangedOnDiskAgeReader(std::function<qint64(const QString &FileName)> Reader)
{
    std::lock_guard<std::mutex> lock(ageGuard().Lock);
    ageGuard().Reader = std::move(Reader);
}
CORVANE_SEAM(SetChangedOnDiskAgeReader, [] { return bool(ageGuard().Reader); });

bool FileChangedOnDisk(const QString &FileName, qint64 Age, bool Force)
{
    if (FileName.isEmpty() || foundation::IsFtpFileName(FileName) ||
        FileName.startsWith(QLatin1Char('*')) || Age == 0)
        return false;
    const qint64 now = guardedFileAge(FileName);
    return now != 0 && now != Age && (Force || foundation::Options.Files.OnChanged < 2);
}

bool FileGoneFromDisk(const QString &FileName)
{
    if (FileName.isEmpty() || foundation::IsFtpFileName(FileName) ||
        FileName.startsWith(QLatin1Char('*')))
        return false;
    return guardedProbe<bool>(
        QStringLiteral("gone:") + FileName,
        [FileName] { return !QFileInfo::exists(FileName) && !QFileInfo(FileName).isSymLink(); },
        false);
}

void SaveActiveDocument()
{
    TChildForm *form = GetActiveChild();
    if (!form)
        return;
    // The previews read the file once it is on disk, which a big save reaches after it
    // has handed the window back.
    const QPointer<TChildForm> saved(form);
    form->StartSave([saved](bool) {
        if (saved && foundation::Options.Tools.RefreshPreviewOnSave)
            if (const auto &refresh = ShellHooks().RefreshVisiblePreviews)
                refresh(saved->FName);
    });
    if (const auto &note = ShellHooks().NoteMacroSave)
        note(form);
}

bool SaveAllModified()
{
    bool all = true;
    TChildFormList &manager = FormManager();
    for (int i = 0; i < manager.GetFormCount(); ++i) {
        TChildForm *f = manager.GetChild(i);
        if (f && f->IsModified() && !f->SaveFile(f->FName, 0, false))
            all = false;
    }
    return all;
}

} // namespace documents

// The save commands and the changed-on-disk test of mz_documents.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace documents {

qint64 FileAge(const QString &FileName)
{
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

qint64 guardedFileAge(const QString &FileName)
{
    TAgeGuard &g = ageGuard();
    std::function<qint64(const QString &)> reader;
    {
        std::lock_guard<std::mutex> lock(g.Lock);
        if (g.Pending.contains(FileName))
            return 0;
        g.Pending.insert(FileName);
        reader = g.Reader ? g.Reader : FileAge;
    }
    auto result = std::make_shared<std::promise<qint64>>();
    std::future<qint64> age = result->get_future();
    std::thread([reader = std::move(reader), result, FileName] {
        qint64 value = 0;
        try {
            value = reader(FileName);
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(ageGuard().Lock);
            ageGuard().Pending.remove(FileName);
        }
        result->set_value(value);
    }).detach();
    return age.wait_for(kAgeGuard) == std::future_status::ready ? age.get() : 0;
}

} // namespace

void SetChangedOnDiskAgeReader(std::function<qint64(const QString &FileName)> Reader)
{
    std::lock_guard<std::mutex> lock(ageGuard().Lock);
    ageGuard().Reader = std::move(Reader);
}

bool FileChangedOnDisk(const QString &FileName, qint64 Age, bool Force)
{
    if (FileName.isEmpty() || foundation::IsFtpFileName(FileName) ||
        FileName.startsWith(QLatin1Char('*')) || Age == 0)
        return false;
    const qint64 now = guardedFileAge(FileName);
    return now != 0 && now != Age && (Force || foundation::Options.Files.OnChanged < 2);
}

void SaveActiveDocument()
{
    TChildForm *form = GetActiveChild();
    if (!form)
        return;
    form->SaveFile(form->FName, 0, false);
    if (const auto &note = ShellHooks().NoteMacroSave)
        note(form);
    if (foundation::Options.Tools.RefreshPreviewOnSave)
        if (const auto &refresh = ShellHooks().RefreshVisiblePreviews)
            refresh(form->FName);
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

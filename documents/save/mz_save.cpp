// The save commands and the changed-on-disk test of mz_documents.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QDateTime>
#include <QFileInfo>

namespace documents {

qint64 FileAge(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return 0;
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

bool FileChangedOnDisk(const QString &FileName, qint64 Age, bool Force)
{
    if (FileName.isEmpty() || foundation::IsFtpFileName(FileName) ||
        FileName.startsWith(QLatin1Char('*')) || Age == 0)
        return false;
    const qint64 now = FileAge(FileName);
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

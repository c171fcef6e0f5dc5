#include "agents/writes/documentwindows.h"

#include "agents/tools/toolfiles.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QFileInfo>

namespace agents {

namespace {

class TDocumentWindows : public TAgentDocuments {
public:
    bool DocumentText(const QString &FullPath, QString &Text) override
    {
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f)
            return false;
        Text = DocumentFileText(*f);
        return true;
    }

    void ViewLines(const QString &FullPath, int &CaretLine, int &TopLine) override
    {
        CaretLine = TopLine = -1;
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f || !f->Editor)
            return;
        CaretLine = f->Editor->CurrentPosition().y();
        TopLine = f->Editor->EmGetFirstVisibleLine();
    }

    TDocumentWrite Write(const QString &Root, const QString &FullPath, const QString &Text,
                         bool Exists, bool &OpenedNow, QString &Error) override
    {
        OpenedNow = false;
        // The document's own save writes the file (its encoding, its line
        // breaks, the plug-ins' save signals), confined beneath the root.
        const auto save = [&](documents::TChildForm *F, const QString &Name) {
            const TFileAccess r =
                RunConfined(Root, Name, [&] { return F->SaveFile(Name, 0, false); });
            if (r)
                return TDocumentWrite::Updated;
            Error = r.refused() ? r.message
                                : QStringLiteral("the file could not be written; the editor keeps "
                                                 "the new text unsaved");
            return r.refused() ? TDocumentWrite::Refused : TDocumentWrite::SaveFailed;
        };
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f && Exists) {
            // Opened only when it is reached without a link.
            TFileAccess look;
            if (ProjectFileKind(Root, FullPath, &look) != platform::EntryKind::Regular) {
                Error = look.message;
                return look.refused() ? TDocumentWrite::Refused : TDocumentWrite::NotOpened;
            }
            // Its bytes are read beneath the root too: a folder swapped for
            // a link since the look must not bring an outside file in.
            const TFileAccess load =
                RunConfined(Root, FullPath, [&] { return documents::OpenFile(FullPath, false); });
            f = documents::FindDocumentByFileName(FullPath);
            OpenedNow = f != nullptr;
            if (load.refused() && !f) {
                Error = load.message;
                return TDocumentWrite::Refused;
            }
            if (!f)
                return TDocumentWrite::NotOpened;
        }
        if (f) {
            f->Show();
            documents::ReloadDocumentText(f, EditorTextOfFile(Text), true, true, true);
            return save(f, f->FName);
        }
        const TFileAccess folders = MakeProjectFolders(Root, QFileInfo(FullPath).path());
        if (!folders) {
            Error = folders.message;
            return folders.refused() ? TDocumentWrite::Refused : TDocumentWrite::SaveFailed;
        }
        const QString ext = QFileInfo(FullPath).suffix().toLower();
        documents::NewDocument(QStringLiteral("*.") + ext, EditorTextOfFile(Text), true);
        f = documents::GetActiveChild();
        if (!f)
            return TDocumentWrite::CreateFailed;
        OpenedNow = true;
        const TDocumentWrite w = save(f, FullPath);
        if (w == TDocumentWrite::SaveFailed)
            Error = QStringLiteral("the file could not be written; the new document stays open "
                                   "unsaved");
        return w == TDocumentWrite::Updated ? TDocumentWrite::Created : w;
    }

    void PlaceCaret(const QString &FullPath, int CaretLine, int, const TDiffRangeArray &Ranges,
                    bool) override
    {
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f || !f->Editor)
            return;
        int line = CaretLine > 0 ? CaretLine - 1 : -1;
        if (line < 0)
            for (const TDiffRange &r : Ranges)
                if (line < 0 || r.StartLine < line)
                    line = r.StartLine;
        if (line >= 0)
            f->Editor->SetCurrentPosition(QPoint(0, line));
    }
};

} // namespace

QString DocumentFileText(const documents::TChildForm &Form)
{
    return foundation::ApplyLineBreakStyle(Form.TextWithBreaks(),
                                           foundation::Options.Files.TextFormat);
}

QString EditorTextOfFile(const QString &FileText)
{
    QString text = FileText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    return text + QStringLiteral("\r\n");
}

std::shared_ptr<TAgentDocuments> MakeDocumentWindows()
{
    return std::make_shared<TDocumentWindows>();
}

} // namespace agents

#include "agents/writes/documentwindows.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"

#include <QDir>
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

    TDocumentWrite Write(const QString &FullPath, const QString &Text, bool Exists, bool &OpenedNow,
                         QString &Error) override
    {
        OpenedNow = false;
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f && Exists) {
            documents::OpenFile(FullPath, false);
            f = documents::FindDocumentByFileName(FullPath);
            OpenedNow = f != nullptr;
            if (!f)
                return TDocumentWrite::NotOpened;
        }
        if (f) {
            f->Show();
            documents::ReloadDocumentText(f, EditorTextOfFile(Text), true, true, true);
            if (!f->SaveFile(f->FName, 0, false)) {
                Error = QStringLiteral("the file could not be written; the editor keeps the new "
                                       "text unsaved");
                return TDocumentWrite::SaveFailed;
            }
            return TDocumentWrite::Updated;
        }
        const QString ext = QFileInfo(FullPath).suffix().toLower();
        documents::NewDocument(QStringLiteral("*.") + ext, EditorTextOfFile(Text), true);
        f = documents::GetActiveChild();
        if (!f)
            return TDocumentWrite::CreateFailed;
        OpenedNow = true;
        const QString folder = QFileInfo(FullPath).path();
        if (!folder.isEmpty() && !QDir().mkpath(folder)) {
            Error = QStringLiteral("the folder could not be created");
            return TDocumentWrite::SaveFailed;
        }
        if (!f->SaveFile(FullPath, 0, false)) {
            Error = QStringLiteral("the file could not be written; the new document stays open "
                                   "unsaved");
            return TDocumentWrite::SaveFailed;
        }
        return TDocumentWrite::Created;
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
    return foundation::ApplyLineBreakStyle(Form.TextWithBreaks(), 0);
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

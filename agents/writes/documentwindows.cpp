/*
 * Puts an agent's accepted text into the editor's document windows and lets the document save
 * itself. Write looks for an open document, opens the existing file if there is none, or creates a
 * new document, and then sends every case through one save step that runs confined beneath the
 * root. DocumentText and ViewLines report the state of a document before the change, and
 * PlaceCaret sets the view after it. Each call finds its document again by file name, so no form
 * pointer is kept between calls.
 */
#include "agents/writes/documentwindows.h"

#include "agents/tools/toolfiles.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QFileInfo>

#include <algorithm>

namespace agents {

namespace {

class TDocumentWindows : public TAgentDocuments {
public:
    bool DocumentText(const QString &FullPath, QString &Text) override
    {
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        // False means that no window holds the file; WriteEntireFileTool then reads it from disk.
        if (!f)
            return false;
        Text = DocumentFileText(*f);
        return true;
    }

    void ViewLines(const QString &FullPath, int &CaretLine, int &TopLine) override
    {
        // Stays -1 for both when there is no document or no editor; PlaceCaret takes such values
        // as no caret and no scroll position to restore.
        CaretLine = TopLine = -1;
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f || !f->Editor)
            return;
        CaretLine = f->Editor->CurrentPosition().y();
        TopLine = f->Editor->EmGetFirstVisibleLine();
    }

    TDocumentWrite Write(const TAgentPath &Path, const QString &Text, bool Exists,
                         bool &OpenedNow, QString &Error) override
    {
        OpenedNow = false;
        const QString &FullPath = Path.FullPath;
        // The document's own save writes the file (its encoding, its line
        // breaks, the plug-ins' save signals), confined beneath the root. A
        // failure is told back here, never in a message box on the way.
        const auto save = [&](documents::TChildForm *F, const QString &Name) {
            const TFileAccess r = RunConfined(Path, [&] { return F->SaveFile(Name, 0, false); });
            if (r) {
                // As a save by the user: the previews follow when the user
                // asked for that.
                if (foundation::Options.Tools.RefreshPreviewOnSave)
                    if (const auto &refresh = documents::ShellHooks().RefreshVisiblePreviews)
                        refresh(Name);
                return TDocumentWrite::Updated;
            }
            // A refusal passes on its own message, while another failure adds that the new text is
            // still in the editor, unsaved.
            Error = r.refused() ? r.message
                                : QStringLiteral("the file could not be written (%1); the editor "
                                                 "keeps the new text unsaved")
                                      .arg(r.message);
            return r.refused() ? TDocumentWrite::Refused : TDocumentWrite::SaveFailed;
        };
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f && Exists) {
            // Opened only when it is reached without a link.
            TFileAccess look;
            if (AgentFileKind(Path, &look) != platform::EntryKind::Regular) {
                Error = look.message;
                return look.refused() ? TDocumentWrite::Refused : TDocumentWrite::NotOpened;
            }
            // Its bytes are read beneath the root too: a folder swapped for
            // a link since the look must not bring an outside file in.
            const TFileAccess load =
                RunConfined(Path, [&] { return documents::OpenFile(FullPath, false); });
            // The outcome is judged by whether the document is there now, so a load that reports a
            // refusal but leaves a document open still goes on to the save.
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
            // The text has to be in the document before the save, because SaveFile writes what the
            // document holds and is given no text.
            documents::ReloadDocumentText(f, EditorTextOfFile(Text), true, true, true);
            return save(f, f->FName);
        }
        // The folders are made before the document, so a refusal or failure here leaves no unsaved
        // document behind.
        const TFileAccess folders = MakeAgentFolders(Path);
        if (!folders) {
            Error = folders.message;
            return folders.refused() ? TDocumentWrite::Refused : TDocumentWrite::SaveFailed;
        }
        // The last suffix in lower case makes the file pattern of the new document: Main.CPP gives
        // *.cpp, and a.tar.gz gives *.gz.
        const QString ext = QFileInfo(FullPath).suffix().toLower();
        documents::NewDocument(QStringLiteral("*.") + ext, EditorTextOfFile(Text), true);
        f = documents::GetActiveChild();
        if (!f)
            return TDocumentWrite::CreateFailed;
        OpenedNow = true;
        const TDocumentWrite w = save(f, FullPath);
        // Replaces the message of the save step, as here the document itself is new. A refusal
        // keeps its own message.
        if (w == TDocumentWrite::SaveFailed)
            Error = QStringLiteral("the file could not be written; the new document stays open "
                                   "unsaved");
        return w == TDocumentWrite::Updated ? TDocumentWrite::Created : w;
    }

    void PlaceCaret(const QString &FullPath, int CaretLine, int TopLine,
                    const TDiffRangeArray &Ranges, bool OpenedNow) override
    {
        documents::TChildForm *f = documents::FindDocumentByFileName(FullPath);
        if (!f || !f->Editor)
            return;
        editor::TEasyEdit *e = f->Editor;
        // Kept for the end of the method, which compares it with the new position and sets the
        // back marks.
        const QPoint old = e->CurrentPosition();
        const int lastLine = std::max(0, e->LineCount() - 1);
        // A caret on the view's top line reads better with a few lines above it.
        const auto breathe = [e] {
            // Moves the view up by five lines at most: a window line of 12 becomes 7, one of 3
            // becomes 0.
            if (e->CurrentPosition().y() == e->EmGetFirstVisibleLine())
                e->SetWindowLine(std::max(0, e->WindowLine() - 5));
        };
        if (CaretLine > 0) {
            const int line = std::min(CaretLine - 1, lastLine);
            e->SetCurrentPosition(QPoint(0, line));
            if (TopLine < 0) {
                breathe();
            } else {
                e->SetWindowLine(TopLine);
                const int top = e->EmGetFirstVisibleLine();
                if (line < TopLine || line >= top + std::max(1, e->RowsShown())) {
                    e->SetCurrentPosition(QPoint(0, line));
                    breathe();
                }
            }
        }
        if (!Ranges.empty()) {
            const int top = e->EmGetFirstVisibleLine();
            const int bottom = top + std::max(1, e->RowsShown()) - 1;
            bool inView = false;
            int first = Ranges.front().StartLine;
            for (const TDiffRange &r : Ranges) {
                inView = inView || (r.StartLine >= top && r.StartLine <= bottom);
                first = std::min(first, r.StartLine);
            }
            // A document opened just now goes to its first change even if one is in view; one that
            // was open keeps its view when the start of a change shows.
            if (OpenedNow || !inView) {
                first = std::clamp(first, 0, lastLine);
                e->SetCurrentPosition(QPoint(0, first));
                CenterEditorOnLine(*e, first);
            }
        }
        e->SetCurrentPosition(QPoint(0, e->CurrentPosition().y()));
        // Marks both the old and the new place, so that the user can navigate back, and neither
        // when the caret ended where it began.
        if (e->CurrentPosition() != old && e->EditSource()) {
            e->EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
            e->EditSource()->PlaceNavigateBackMark(e->CurrentPosition().y(), 0, old, true);
        }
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
    // All breaks become a single LF first, as expanding straight away would turn CR LF into CR CR
    // LF. A text of a, CR LF, b, CR, c ends as three lines, each followed by CR LF; an empty text
    // becomes one CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    return text + QStringLiteral("\r\n");
}

void CenterEditorOnLine(editor::TCustomEasyEdit &Editor, int Line)
{
    const int rows = Editor.RowsShown();
    if (rows <= 0)
        return;
    Editor.SetWindowLine(std::max(0, Line - rows / 2));
}

std::shared_ptr<TAgentDocuments> MakeDocumentWindows()
{
    return std::make_shared<TDocumentWindows>();
}

} // namespace agents

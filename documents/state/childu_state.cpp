// The document window's per-file state in memory.ini: where the caret and the
// view stood, the bookmarks, the folds and the preview file.

#include "documents/folding/foldstate.h"
#include "documents/state/memoryini.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"

#include <utility>

namespace documents {

void TChildForm::SaveFileState(bool SkipFolding)
{
    if (IsUntitled())
        return;
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    TFileState state;
    if (s.RememberCursorPos) {
        const int pos = Editor->GetSelStart();
        if (pos > 0) {
            state.HasCursor = true;
            state.Cursor = pos;
            state.TopLine = Editor->WindowLine();
        }
    }
    if (s.RememberBookmarks)
        for (int n = 0; n < 10; ++n) {
            QPoint at;
            if (EditSource().FindBookMark(n, at))
                state.Bookmarks[n] = at.y();
        }
    if (!SkipFolding) {
        state.HasFolds = true;
        if (s.CodeCollapse || s.CodeCollapse2)
            state.Folds = SaveFoldState(*Editor);
    }
    if (foundation::Options.Settings.RememberPreviewFile && !FPreviewFile.isEmpty())
        state.PreviewFile = FPreviewFile;
    WriteFileState(FName, state, !SkipFolding);
}

void TChildForm::LoadFileState()
{
    if (IsUntitled())
        return;
    try {
        TFileState state;
        if (!ReadFileState(FName, state))
            return;
        const foundation::TSettingsOptions &s = foundation::Options.Settings;
        // Folds first: the stored first row counts the rows that were shown.
        if ((s.CodeCollapse || s.CodeCollapse2) && !state.Folds.IncCollapse.isEmpty())
            LoadFoldState(*Editor, state.Folds);
        if (s.RememberCursorPos) {
            if (state.Cursor > 0 && state.Cursor < TextLength())
                Editor->SetSelStart(state.Cursor);
            // TopLine is written with Cursor, so a stored 0 is the first row the
            // user saw, not a missing key: placing the caret in a window not yet
            // sized scrolled the view, and the first showing puts it back.
            const bool stored = state.TopLine > 0 || (state.HasCursor && state.TopLine == 0);
            if (stored && state.TopLine < Editor->DisplayRowCount()) {
                Editor->SetWindowLine(state.TopLine);
                RestoredTopLine = state.TopLine;
            }
            // Only the row is stored: the view starts at the first column.
            Editor->SetWindowChar(0);
            const QPoint caret = Editor->CurrentPosition();
            EditSource().PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
        }
        if (s.RememberBookmarks)
            for (int n = 0; n < 10; ++n)
                // A file shortened since drops the marks past its end.
                if (state.Bookmarks[n] >= 0 && state.Bookmarks[n] < EditSource().Strings().Count())
                    EditSource().SetBookMark(n, QPoint(0, state.Bookmarks[n]));
        if (s.RememberPreviewFile && !state.PreviewFile.isEmpty())
            FPreviewFile = state.PreviewFile;
    } catch (...) {
        // What was applied before the failure stays; the rest opens as it is.
    }
}

void TChildForm::ShowRestoredView()
{
    const int top = std::exchange(RestoredTopLine, -1);
    // A view the user had scrolled away from its caret comes back as it was.
    if (top >= 0)
        Editor->SetWindowLine(top);
    else
        Editor->EnsureCaretVisible();
}

} // namespace documents

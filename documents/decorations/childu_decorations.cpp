// The document window's caret cache, its command states and the marks it
// puts on the editor: occurrences of the selected word, and idle counting.

#include "documents/css/mz_cssedit.h"
#include "documents/decorations/decorations.h"
#include "documents/hooks/dochooks.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"

#include <QDateTime>

namespace documents {

namespace {

// The idle timer fires after the mouse rested this long; moves closer together
// than the renewal gap do not restart it.
constexpr int kIdleMs = 700;
constexpr qint64 kIdleRenewalMs = 100;

bool selectionOnOneLine(const editor::TCustomEasyEdit &Editor)
{
    if (Editor.SelType() == editor::TEasySelType::slNone)
        return false;
    const editor::TRect &r = Editor.SelRect();
    return r.Top == r.Bottom && r.Left != r.Right;
}

} // namespace

TLanguageType TChildForm::GetCodeData(QString &Word, bool AdvancedTagStartSearchRequired)
{
    FCodeData->SetDocType(DocType);
    return FCodeData->GetCodeData(Word, AdvancedTagStartSearchRequired);
}

void TChildForm::ResetCodeDataCache()
{
    FCodeData->ResetCodeDataCache();
}

std::vector<TCommandState> TChildForm::CommandStates(bool FullCheck)
{
    TEnablingInput in;
    const editor::TEasyStrings &lines = *Editor->Lines();
    in.HasText = DocumentHasText(lines.Count(), lines.Count() > 0 ? lines.LineLength(0) : 0);
    in.Sel = Editor->SelType() != editor::TEasySelType::slNone &&
             !(Editor->SelRect().Left == Editor->SelRect().Right &&
               Editor->SelRect().Top == Editor->SelRect().Bottom);
    in.CanUndo = Editor->CanUndo();
    in.CanRedo = Editor->CanRedo();
    in.DocType = DocType;
    in.IndentedStyle = StyleDialectOfDocument(DocType, FName) == language::TStyleDialect::Sass;
    if (FullCheck) {
        QString word;
        in.Language = GetCodeData(word, false);
        const QPoint open = Editor->OpenBracket(), close = Editor->CloseBracket();
        in.BracketPairFound = open.x() >= 0 && open.y() >= 0 && close.x() >= 0 && close.y() >= 0;
        in.WordAtCaret = !in.Sel && !EditSource().TextAtCursor().trimmed().isEmpty();
        if (const auto &closed = ShellHooks().HasClosedTabs)
            in.ClosedTabs = closed();
    }
    return documents::CommandStates(in, FullCheck);
}

void TChildForm::DoHighlightSelectedWord(bool &Flag)
{
    const QString selected = selectionOnOneLine(*Editor) ? Editor->GetSelText() : QString();
    Flag = MarkableSelection(selected) && Editor->HighlightFindWords(selected, false);
}

void TChildForm::DoUnHighlightSelectedWords(bool &Flag)
{
    Editor->UnHighlightFindWords();
    Flag = false;
}

void TChildForm::UpdateSelectedWordMarks()
{
    const bool selected = selectionOnOneLine(*Editor);
    // Reading the selected text of a selection over many lines (select all in
    // a big file) on every caret move would cost more than the marks are
    // worth; a word never spans lines.
    const QString text = selected ? Editor->GetSelText() : QString();
    if (FlagSelectionHighlighted && (!selected || text != Editor->HighlightedWord()))
        DoUnHighlightSelectedWords(FlagSelectionHighlighted);
    if (foundation::Options.Settings.HighlightSelectedWord && selected &&
        !FlagSelectionHighlighted)
        DoHighlightSelectedWord(FlagSelectionHighlighted);
}

void TChildForm::StartCountingIdle()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (FIdleTimer) {
        if (now - MouseIdleCounter <= kIdleRenewalMs)
            return;
        FIdleTimer->start(kIdleMs);
    } else {
        FIdleTimer = std::make_unique<QTimer>();
        FIdleTimer->setSingleShot(true);
        QObject::connect(FIdleTimer.get(), &QTimer::timeout, this, [this] { OnIdle(); });
        FIdleTimer->start(kIdleMs);
    }
    MouseIdleCounter = now;
}

void TChildForm::StopCountingIdle()
{
    if (FIdleTimer) {
        FIdleTimer->stop();
        FIdleTimer.release()->deleteLater();
    }
}

void TChildForm::OnIdle()
{
    StopCountingIdle();
}

} // namespace documents

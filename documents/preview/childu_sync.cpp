// The document window keeps caret and preview in step: the element at the
// caret is marked in the page, a Markdown preview follows the caret's block,
// a style sheet's preview jumps to the rule at the caret, and a click in the
// page puts the caret on the element's source.

#include "documents/editing/editprocs.h"
#include "documents/hooks/dochooks.h"
#include "documents/preview/previewarea.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewsync.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"

#include <QAction>
#include <QComboBox>

namespace documents {

namespace {

QString xrayText()
{
    return PreviewScriptText(PreviewDataFile(QStringLiteral("xray.js")));
}

// The document's beginning as the caret sync reads it: lines joined by CR LF, as the
// editor's linear offsets count them.
TTextPrefixReader prefixReader(const editor::TEasyStrings &Lines)
{
    return [&Lines](int MinChars, bool &Whole) {
        int line = 0, ch = 0;
        QString text = ReadTextSlice(Lines, line, ch, MinChars, u"\r\n");
        Whole = line < 0;
        return text;
    };
}

} // namespace

bool TChildForm::IsSyncApplicable() const
{
    return IsSyncApplicableFor(ActSynchronize && ActSynchronize->isChecked(), TabIndex(), DocType);
}

void TChildForm::SetSynchronize(bool On)
{
    ActSynchronize->setChecked(On);
    foundation::Options.Tools.PreviewSynch = On;
    if (const auto &set = ShellHooks().SetCommandChecked)
        set(QStringLiteral("ActPreviewSynch"), On);
    // The page is opened again: with the marking script, or without it.
    if (TabIndex() != kTabCode)
        PreviewReload();
}

void TChildForm::SyncPreviewToCaret()
{
    if (DocType == dtMarkdown) {
        SyncMarkdownPreview(true);
        if (NeedFocusToEditor())
            Editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    SyncWebkitToCaret(false);
}

void TChildForm::SyncWebkitToCaret(bool AfterLoad)
{
    if (!FEngine)
        return;
    QString tag;
    int count = 0;
    if (FArea->CaretSync.Element(EditSource().Strings().ChangeCount(), Editor->GetSelStart(),
                                 prefixReader(EditSource().Strings()), tag, count))
        FEngine->RunScript(XRayElementScript(xrayText(), tag, count));
    else if (AfterLoad)
        FEngine->RunScript(XRayInitScript(xrayText()));
}

void TChildForm::SyncMarkdownPreview(bool Highlight)
{
    if (!FEngine)
        return;
    const int line =
        MarkdownPreviewLine(Editor->CurrentPosition().y(), MarkdownYAMLFrontMatterLines);
    FEngine->RunScript(MarkdownSyncScript(xrayText(), line, Highlight));
}

void TChildForm::ScrollMarkdownPreviewToCursor()
{
    const int tab = TabIndex();
    if (DocType != dtMarkdown || tab < kTabPreview || tab > kTabVSplit || !FEngine)
        return;
    const int line =
        MarkdownPreviewLine(Editor->CurrentPosition().y(), MarkdownYAMLFrontMatterLines);
    FEngine->RunScript(ScrollMarkdownScript(line));
}

int TChildForm::cssRuleAtCaret()
{
    const editor::TEasyStrings &lines = EditSource().Strings();
    return FArea->CaretSync.CssRule(lines.ChangeCount(), Editor->GetSelStart(),
                                    prefixReader(lines));
}

void TChildForm::SyncCssPreviewToRule()
{
    const int tab = TabIndex();
    if (DocType != dtCSS || (tab != kTabHSplit && tab != kTabVSplit) ||
        (cbxFileLocation && cbxFileLocation->currentIndex() > 0) || PName.isEmpty())
        return;
    const int rule = cssRuleAtCaret();
    if (rule < 0)
        return;
    QString address = PName;
    if (foundation::Options.Tools.UseMappings)
        address = foundation::MapPathToURL(address);
    QUrl url = PreviewUrl(address);
    url.setFragment(QString::number(rule));
    FlagReloadWebBrowser = false;
    WebBrowserNavigate(url.toString(), false);
}

void TChildForm::DoCursorSync(int Position)
{
    if (FlagClosed)
        return;
    JumpToOffset(*Editor, Position, true);
    if (const auto &focus = ShellHooks().SetEditorFocus)
        focus();
    else if (Editor->isEnabled())
        Editor->setFocus(Qt::OtherFocusReason);
    Editor->CenterCurrentLine(false);
    // The code beside the page is read from the left: the line shows from its
    // start whenever the caret fits there, however it was scrolled before.
    if (Editor->CurrentPosition().x() < Editor->ColumnsShown() - 1)
        Editor->SetWindowChar(0);
}

void TChildForm::ConsoleSyncMessage(const QString &Text)
{
    const TSyncMessage message = ParseSyncMessage(Text);
    if (message.Kind == TSyncMessage::None || !IsSyncApplicable())
        return;
    if (message.Kind == TSyncMessage::Markdown) {
        if (DocType != dtMarkdown)
            return;
        const int line = MarkdownSourceLine(message.Number, MarkdownYAMLFrontMatterLines);
        if (line >= 0 && line < Editor->LineCount()) {
            // The caret move must not scroll the preview back to the block.
            MarkdownPreviewSyncInProgress = true;
            try {
                JumpToPoint(*Editor, QPoint(0, line), true);
                Editor->CenterCurrentLine(false);
            } catch (...) {
            }
            MarkdownPreviewSyncInProgress = false;
        }
        if (NeedFocusToEditor())
            Editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    int offset = 0;
    if (message.Number > 0 &&
        ElementSourcePosition(TextWithBreaks(), message.Number, message.Tag, offset))
        DoCursorSync(offset);
}

// A caret moved by the keyboard (or any other way than a click) marks its
// element too, once the moves pause: a held arrow key must not parse the
// text for every step.
void TChildForm::CaretMovedForSync()
{
    if (!FEngine)
        return;
    if (DocType == dtCSS) {
        // Moves inside one rule leave the preview where the user scrolled it.
        const int rule = cssRuleAtCaret();
        if (rule == FArea->LastCssRule)
            return;
        FArea->LastCssRule = rule;
        SyncCssPreviewToRule();
        return;
    }
    if (IsSyncApplicable() && (DocType == dtHTML || DocType == dtSVG))
        SyncWebkitToCaret(false);
}

} // namespace documents

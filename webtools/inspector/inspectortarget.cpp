/*
 * Reads ranges of a document by linear offset, finds a remembered rule or tag again, and writes
 * edits over it. In ApplyTargetEdit, targetEditor checks the window, LocateTarget gives the
 * present offset, ApplyTextEdit changes the document, and the target's own fields are then renewed
 * for the next edit. An edit's offsets count from the start of Target.Text, so it has to be worked
 * out from that very text.
 */
#include "webtools/inspector/inspectortarget.h"

#include "documents/editing/edittext.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/services.h"

#include <algorithm>
#include <vector>

namespace webtools {

namespace {

// Gives null unless the window is alive and its source is still the one the target was read from.
editor::TCustomEasyEdit *targetEditor(const TInspectorTarget &Target)
{
    if (!Target.IsValid() || Target.Source.expired())
        return nullptr;
    documents::TChildForm *form = Target.Form;
    if (!form->Editor || form->SharedSource() != Target.Source.lock())
        return nullptr;
    return form->Editor;
}

} // namespace

QString ReadTextRange(const editor::TEasyStrings &Lines, qint64 From, qint64 To)
{
    QString out;
    if (To <= From || From < 0)
        return out;
    // The reservation is capped at 2^24 characters, so a To far beyond the document's end does not
    // ask for that much memory.
    out.reserve(int(std::min<qint64>(To - From, 1 << 24)));
    qint64 pos = 0; // of the current line's first character
    const int count = Lines.Count();
    for (int y = 0; y < count && pos < To; ++y) {
        const int len = Lines.LineLength(y);
        const qint64 lineEnd = pos + len; // the break follows
        // The two characters of the break count as part of the line. With "ab" at 0 and From 3,
        // lineEnd is 2 and 4 > 3, so the line is visited and only its LF is added.
        if (lineEnd + 2 > From) {
            const qint64 a = std::max(From, pos);
            const qint64 b = std::min(To, lineEnd);
            if (b > a)
                out += Lines.LineView(y).mid(a - pos, b - a);
            // The break, or the part of it inside the range.
            if (y + 1 < count)
                for (qint64 k = std::max(From, lineEnd); k < std::min(To, lineEnd + 2); ++k)
                    out += k == lineEnd ? QChar(u'\r') : QChar(u'\n');
        }
        pos = lineEnd + 2;
    }
    return out;
}

bool LocateTarget(const TInspectorTarget &Target, qint64 Caret, qint64 &Start)
{
    editor::TCustomEasyEdit *e = targetEditor(Target);
    if (!e || Target.Text.isEmpty())
        return false;
    const editor::TEasyStrings &lines = *e->Lines();
    const qint64 length = Target.Text.size();
    const bool unchanged = Target.Form->EditCount == Target.EditCount;
    // Equal text alone is not enough: after an edit elsewhere, an identical rule may have moved to
    // the old offset.
    if (ReadTextRange(lines, Target.Start, Target.Start + length) == Target.Text && unchanged) {
        Start = Target.Start;
        return true;
    }
    // The document changed: the rule is looked for by its own text around its
    // old place, and never patched at an offset that may now mean another.
    const qint64 from = std::max<qint64>(0, Target.Start - kRelocateWindow);
    const QString window = ReadTextRange(lines, from, Target.Start + length + kRelocateWindow);
    std::vector<qint64> found;
    for (qsizetype at = window.indexOf(Target.Text); at >= 0;
         at = window.indexOf(Target.Text, at + 1))
        found.push_back(from + at);
    if (found.empty())
        return false;
    if (found.size() == 1) {
        Start = found.front();
        return true;
    }
    // Identical rules: the one holding the caret, else the nearest.
    for (qint64 at : found)
        if (Caret > at && Caret < at + length) {
            Start = at;
            return true;
        }
    // Of two matches equally far away the earlier one is taken, since min_element keeps the first.
    Start = *std::min_element(found.begin(), found.end(), [&](qint64 a, qint64 b) {
        return std::llabs(a - Target.Start) < std::llabs(b - Target.Start);
    });
    return true;
}

TRuleLayout CurrentRuleLayout()
{
    TRuleLayout layout;
    layout.RuleFormat = std::clamp(foundation::Options.CSS.RuleFormat, 0, 2);
    if (const auto &unit = foundation::ShellServices().GetIndentText) {
        layout.IndentUnit = unit();
    } else {
        const int width = std::max(1, foundation::Options.Settings.BlockIndent);
        layout.IndentUnit =
            foundation::Options.Settings.TabsToSpaces ? QString(width, u' ') : QStringLiteral("\t");
    }
    return layout;
}

void ApplyTextEdit(editor::TCustomEasyEdit &Editor, qint64 At, const TTextEdit &Edit)
{
    const int at = int(At + Edit.Offset);
    {
        documents::edit::TEditGroup group(Editor);
        Editor.SetSelStart(at);
        Editor.SetSelLength(Edit.Length);
        if (Edit.Length > 0 && Edit.Text.isEmpty())
            Editor.DeleteSelectedText();
        else
            Editor.SetSelText(Edit.Text);
    }
    // The selection is set once the edit is closed, which would drop it.
    Editor.SetSelStart(at + Edit.ValueOffset);
    Editor.SetSelLength(Edit.ValueLength);
}

bool ApplyTargetEdit(TInspectorTarget &Target, const TTextEdit &Edit)
{
    editor::TCustomEasyEdit *e = targetEditor(Target);
    if (!e)
        return false;
    const qint64 caret = e->TextPointToPos(e->CurrentPosition());
    qint64 start = 0;
    if (!LocateTarget(Target, caret, start))
        return false;
    // An edit that changes nothing still requires the target to be found, and only Start is
    // renewed.
    if (Edit.IsEmpty()) {
        Target.Start = start;
        return true;
    }
    ApplyTextEdit(*e, start, Edit);
    // The same edit is applied to the remembered text, and the count is read after the write, so
    // that the panel's own change is not taken for one made elsewhere.
    Target.Text = Edit.ApplyTo(Target.Text);
    Target.Start = start;
    Target.EditCount = Target.Form->EditCount;
    return true;
}

} // namespace webtools

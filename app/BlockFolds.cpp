#include "app/BlockFolds.h"

#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"

namespace {

// Elements whose content usually spans lines; inline ones (a, span, li, p ...) would
// give folds of a single line.
const char *const BlockTags[] = {
    "html",   "head",   "body", "div",    "section",  "article",  "aside",      "nav",
    "header", "footer", "main", "ul",     "ol",       "dl",       "table",      "thead",
    "tbody",  "tfoot",  "tr",   "form",   "fieldset", "select",   "style",      "script",
    "svg",    "g",      "defs", "figure", "details",  "template", "blockquote", "pre",
};

} // namespace

void BuildBlockFolds(editor::TCustomEasyEdit &view)
{
    auto *parser = dynamic_cast<editor::TEasyParser *>(view.Parser());
    // Building folds reads every token of the document; a very large file opens without
    // them rather than wait for the whole scan.
    constexpr int MaxLinesToFold = 50000;
    if (!parser || view.LineCount() > MaxLinesToFold)
        return;
    QStringList starts, ends;
    std::vector<int> kinds;
    const int symbol = int(parser->Tokens().indexOf(QStringLiteral("tsymbol")));
    if (symbol >= 0) {
        starts << QStringLiteral("{");
        ends << QStringLiteral("}");
        kinds.push_back(symbol);
    }
    const int tag = int(parser->Tokens().indexOf(QStringLiteral("ttag")));
    if (tag >= 0)
        for (const char *t : BlockTags) {
            starts << QLatin1Char('<') + QLatin1String(t);
            ends << QLatin1String("</") + QLatin1String(t);
            kinds.push_back(tag);
        }
    if (kinds.empty())
        return;
    const QStringList marks(starts.size(), QStringLiteral("..."));
    view.CollapseCode(starts, ends, marks, kinds, false, false, false, false);
    editor::TEasyStrings &lines = *view.Lines();
    // Held back, so dropping a mark does not re-apply its fold to the lines below.
    lines.BeginUpdate();
    for (int y = 0; y < lines.Count(); ++y) {
        const auto state = lines.GetItemState(y);
        if (!(state & (editor::istExpanded | editor::istCollapsed)))
            continue;
        // A block that opens and closes on one line hides nothing: no fold button for
        // it. The next line belongs to this line's fold when it is hidden by a fold at
        // least as deep as this line.
        const bool nested = state & editor::istHidden;
        const bool spans = y + 1 < lines.Count() &&
                           (lines.GetItemState(y + 1) & editor::istHidden) &&
                           (!nested || lines.GetHiddenLevel(y + 1) > lines.GetHiddenLevel(y));
        if (!spans) {
            lines.SetExpanded(y, false);
            lines.SetHiddenMark(y, QString());
        }
    }
    lines.EndUpdate();
    // Outermost folds start closed; a file opened for editing shows all of its text.
    for (int y = 0; y < lines.Count(); ++y)
        if (lines.GetCollapsed(y))
            view.ToggleFold(y);
}

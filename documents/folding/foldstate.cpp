#include "documents/folding/foldstate.h"

#include "documents/hooks/dochooks.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"

#include <QStringList>

#include <set>
#include <vector>

namespace documents {

namespace {

// Holds the edit source's and the line store's announcements until the folds
// are complete, also when building them fails.
class TFoldUpdate {
public:
    explicit TFoldUpdate(editor::TCustomEasyEdit &Editor)
        : FSource(*Editor.EditSource()), FLines(FSource.Strings())
    {
        FSource.BeginSourceUpdate(editor::oprOther);
        FLines.BeginUpdate();
    }
    ~TFoldUpdate()
    {
        FLines.EndUpdate();
        FSource.EndSourceUpdate();
        FSource.LinesCollapseChanged();
    }
    TFoldUpdate(const TFoldUpdate &) = delete;
    TFoldUpdate &operator=(const TFoldUpdate &) = delete;
    editor::TEasyStrings &Lines() { return FLines; }

private:
    editor::TCustomEasyEditSource &FSource;
    editor::TEasyStrings &FLines;
};

bool foldingOn(editor::TCustomEasyEdit &Editor)
{
    return Editor.SourceOptions() & editor::srAllowHiddenLines;
}

// Elements whose content usually spans lines; inline ones (a, span, li, p ...)
// would give folds of a single line.
const char *const kBlockTags[] = {
    "html",   "head",   "body", "div",    "section",  "article",  "aside",      "nav",
    "header", "footer", "main", "ul",     "ol",       "dl",       "table",      "thead",
    "tbody",  "tfoot",  "tr",   "form",   "fieldset", "select",   "style",      "script",
    "svg",    "g",      "defs", "figure", "details",  "template", "blockquote", "pre",
};

constexpr int kMaxLinesToFold = 50000;

// A comma-separated list of line numbers, read in order.
class TLineList {
public:
    explicit TLineList(const QString &Text)
    {
        for (const QString &item : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = item.trimmed().toInt(&ok);
            if (ok)
                FItems.push_back(v);
        }
    }
    // True when Line is the next entry; entries before Line are passed over.
    bool Next(int Line)
    {
        while (FPos < FItems.size() && FItems[FPos] < Line)
            ++FPos;
        if (FPos < FItems.size() && FItems[FPos] == Line) {
            ++FPos;
            return true;
        }
        return false;
    }
    bool UsedUp() const { return FPos >= FItems.size(); }

private:
    std::vector<int> FItems;
    size_t FPos = 0;
};

void append(QString &List, int Line)
{
    if (!List.isEmpty())
        List += QLatin1Char(',');
    List += QString::number(Line);
}

} // namespace

void SetHiddenLineFolding(editor::TCustomEasyEdit &Editor, bool Enable, bool KeepRegions)
{
    editor::TEasySourceOptions o = Editor.SourceOptions();
    if (Enable) {
        Editor.SetSourceOptions(o | editor::srAllowHiddenLines);
        Editor.LineNumbers().SetLeftIndent(ScaleForDPI(16) - 6);
        Editor.UnCollapseCode();
        if (!KeepRegions)
            RebuildWordFolds(Editor);
    } else {
        Editor.SetSourceOptions(o & ~editor::srAllowHiddenLines);
        Editor.LineNumbers().SetLeftIndent(0);
    }
}

void RemoveOpenFolds(editor::TCustomEasyEdit &Editor)
{
    if (!foldingOn(Editor))
        return;
    TFoldUpdate update(Editor);
    editor::TEasyStrings &l = update.Lines();
    bool insideClosed = false;
    for (int y = 0, n = l.Count(); y < n; ++y) {
        const bool shown = l.GetLineVisible(y);
        if (!l.GetVisible(y) && shown) {
            l.SetHiddenLevel(y, 0);
            l.SetVisible(y, true);
        }
        if (shown)
            insideClosed = false;
        if (!insideClosed && l.GetHiddenLevel(y) > 0) {
            l.SetHiddenLevel(y, 0);
            l.SetVisible(y, true);
            l.SetLineVisible(y, true);
        }
        if (l.GetCollapsed(y))
            insideClosed = true;
    }
    for (int y = 0, n = l.Count(); y < n; ++y)
        if (l.GetHiddenLevel(y) == 0 && l.GetExpanded(y))
            l.SetExpanded(y, false);
}

void RebuildWordFolds(editor::TCustomEasyEdit &Editor)
{
    auto *parser = dynamic_cast<editor::TEasyParser *>(Editor.Parser());
    if (!foldingOn(Editor) || !parser || Editor.LineCount() > kMaxLinesToFold)
        return;
    QStringList starts, ends;
    std::vector<int> kinds;
    // Braces of style sheets (and of style blocks in pages) and of scripts.
    for (const QString &name : {QStringLiteral("tcssbracket"), QStringLiteral("tsymbol")}) {
        const int symbol = int(parser->Tokens().indexOf(name));
        if (symbol >= 0) {
            starts << QStringLiteral("{");
            ends << QStringLiteral("}");
            kinds.push_back(symbol);
        }
    }
    const int tag = int(parser->Tokens().indexOf(QStringLiteral("ttag")));
    if (tag >= 0)
        for (const char *t : kBlockTags) {
            starts << QLatin1Char('<') + QLatin1String(t);
            ends << QLatin1String("</") + QLatin1String(t);
            kinds.push_back(tag);
        }
    if (kinds.empty())
        return;

    editor::TEasyStrings &lines = *Editor.Lines();
    std::set<int> wasCollapsed;
    for (int y = 0, n = lines.Count(); y < n; ++y)
        if (lines.GetCollapsed(y))
            wasCollapsed.insert(y);

    const QStringList marks(starts.size(), QStringLiteral("..."));
    Editor.CollapseCode(starts, ends, marks, kinds, false, false, true, false);

    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    source.BeginSourceUpdate(editor::oprOther);
    try {
        lines.BeginUpdate();
        // The block builder counts the outermost region as level 0; regions count
        // from 2 outwards in, so that a line in a fold never has the level of a
        // line in none and the fold strings see every region.
        for (int y = 0; y < lines.Count(); ++y)
            if (lines.GetItemState(y) & editor::istHidden)
                lines.SetHiddenLevel(y, lines.GetHiddenLevel(y) + 2);
        for (int y = 0; y < lines.Count(); ++y) {
            const auto state = lines.GetItemState(y);
            if (!(state & (editor::istExpanded | editor::istCollapsed)))
                continue;
            // A block that opens and closes on one line hides nothing: no fold for
            // it. The next line belongs to this line's fold when a fold at least as
            // deep as this line hides it.
            const bool nested = state & editor::istHidden;
            const bool spans = y + 1 < lines.Count() &&
                               (lines.GetItemState(y + 1) & editor::istHidden) &&
                               (!nested || lines.GetHiddenLevel(y + 1) > lines.GetHiddenLevel(y));
            if (!spans) {
                lines.SetExpanded(y, false);
                lines.SetHiddenMark(y, QString());
            } else if ((state & editor::istCollapsed) && !wasCollapsed.count(y)) {
                // The block builder closes outermost folds; a new fold starts open.
                lines.SetExpanded(y, true);
            }
        }
        lines.EndUpdate();
        // The headers changed while the line store held its announcements: show
        // and hide the lines below the outermost ones (nested ones follow).
        for (int y = 0; y < lines.Count(); ++y) {
            if (!lines.GetVisible(y))
                continue;
            if (lines.GetExpanded(y))
                lines.SetExpanded(y, true);
            else if (lines.GetCollapsed(y))
                lines.SetCollapsed(y, true);
        }
    } catch (...) {
        source.EndSourceUpdate();
        throw;
    }
    source.EndSourceUpdate();
    source.LinesCollapseChanged();
}

TFoldState SaveFoldState(editor::TCustomEasyEdit &Editor)
{
    RemoveOpenFolds(Editor);
    TFoldState s;
    const editor::TEasyStrings &l = *Editor.Lines();
    const int n = l.Count();
    int prevLevel = 0;
    bool prevInRegion = false;
    bool prevShown = true;
    for (int y = 0; y < n; ++y) {
        const int level = l.GetHiddenLevel(y);
        if (level > prevLevel)
            append(s.IncCollapse, y - 1);
        else if (level < prevLevel)
            append(s.DecCollapse, y - 1);
        const bool inRegion = !l.GetVisible(y);
        if (inRegion != prevInRegion)
            append(s.sVisible, y);
        const bool shown = l.GetLineVisible(y);
        if (shown != prevShown)
            append(s.sLineVisible, y);
        if (l.GetExpanded(y))
            append(s.sExpanded, y);
        prevLevel = level;
        prevInRegion = inRegion;
        prevShown = shown;
    }
    if (n > 0 && prevLevel > 0) {
        for (int k = 0; k < prevLevel; ++k)
            append(s.DecCollapse, n - 1);
        append(s.sVisible, n);
        append(s.sLineVisible, n);
    }
    return s;
}

void LoadFoldState(editor::TCustomEasyEdit &Editor, const TFoldState &State)
{
    if (!foldingOn(Editor))
        return;
    TFoldUpdate update(Editor);
    editor::TEasyStrings &l = update.Lines();
    TLineList inc(State.IncCollapse), dec(State.DecCollapse), visible(State.sVisible),
        lineVisible(State.sLineVisible), expanded(State.sExpanded);
    int level = 0;
    bool inRegion = false;
    bool shown = true;
    for (int y = 0, n = l.Count(); y < n; ++y) {
        l.SetHiddenLevel(y, level);
        if (visible.Next(y))
            inRegion = !inRegion;
        else if (visible.UsedUp())
            inRegion = false;
        if (lineVisible.Next(y))
            shown = !shown;
        else if (lineVisible.UsedUp())
            shown = true;
        l.SetVisible(y, !inRegion);
        l.SetLineVisible(y, shown);
        l.SetExpanded(y, false);
        if (inc.Next(y)) {
            if (expanded.Next(y))
                l.SetExpanded(y, true);
            else
                l.SetCollapsed(y, true);
            ++level;
        } else if (expanded.Next(y)) {
            l.SetExpanded(y, true);
        }
        if (dec.Next(y))
            level = std::max(0, level - 1);
    }
}

} // namespace documents

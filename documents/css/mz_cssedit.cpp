#include "documents/css/mz_cssedit.h"

#include "documents/css/frmCssNewSelector.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/services.h"
#include "language/langutil.h"
#include "language/langutil_cssitems.h"

#include <QApplication>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>

#include <tuple>
#include <utility>

namespace documents {

using edit::kCrLf;

namespace {

// Inspector, code explorer, completion and CSS toolbar follow the caret again.
constexpr unsigned kFeatInspector = 1;
constexpr unsigned kFeatCodeExplorer = 2;
constexpr unsigned kFeatCompletion = 16;
constexpr unsigned kFeatCssToolbar = 32;

void invokeCodeFeatures(unsigned Features)
{
    if (const auto &invoke = ShellHooks().InvokeCodeFeatures)
        invoke(Features);
}

int ruleFormat()
{
    return std::clamp(foundation::Options.CSS.RuleFormat, 0, 2);
}

QString indentUnit()
{
    if (const auto &unit = foundation::ShellServices().GetIndentText)
        return unit();
    const int width = std::max(1, foundation::Options.Settings.BlockIndent);
    return foundation::Options.Settings.TabsToSpaces ? QString(width, u' ') : QStringLiteral("\t");
}

bool isStyleSheetType(int DocType)
{
    return DocType == dtCSS || DocType == dtSass || DocType == dtLess;
}

language::TStyleSelectors parseRules(const TChildForm &Form, const QString &Text)
{
    language::TStyleSelectors rules;
    const bool separate = foundation::Options.CSS.CSSSelSeparate;
    const language::TStyleDialect dialect = StyleDialectOfDocument(Form.DocType, Form.FName);
    if (isStyleSheetType(Form.DocType))
        language::ParseStyleSheet(Text, separate, rules, language::TStyleTexts::Full, dialect);
    else
        language::ParseHtmlStyleBlocks(Text, separate, rules);
    return rules;
}

// The active document's text, its rules and the one holding the caret.
struct TRuleAtCaret {
    TChildForm *Form = nullptr;
    QString Text;
    language::TStyleSelectors Rules;
    int Index = -1;
    bool Indented = false; // the indented syntax of Sass: no braces, no semicolons
    const language::TStyleSelector *Rule() const { return Index >= 0 ? &Rules[Index] : nullptr; }
};

// --- rules of the indented syntax, found by their lines ----------------------------
// (positions 0-based)

bool isIndentedSass(const TChildForm &Form)
{
    return StyleDialectOfDocument(Form.DocType, Form.FName) == language::TStyleDialect::Sass;
}

int sassLineStart(const QString &Text, int Pos)
{
    while (Pos > 0 && Text.at(Pos - 1) != u'\n' && Text.at(Pos - 1) != u'\r')
        --Pos;
    return Pos;
}

int sassLineEnd(const QString &Text, int Pos)
{
    while (Pos < Text.size() && Text.at(Pos) != u'\n' && Text.at(Pos) != u'\r')
        ++Pos;
    return Pos;
}

// The start of the line after the one ending at End; -1 at the text's end.
int sassNextLine(const QString &Text, int End)
{
    if (End >= Text.size())
        return -1;
    return End + (Text.at(End) == u'\r' && End + 1 < Text.size() && Text.at(End + 1) == u'\n'
                      ? 2
                      : 1);
}

// The end of the line before the one starting at Start; -1 on the first line.
int sassPreviousLineEnd(const QString &Text, int Start)
{
    if (Start <= 0)
        return -1;
    int end = Start - 1;
    if (end > 0 && Text.at(end) == u'\n' && Text.at(end - 1) == u'\r')
        --end;
    return end;
}

QString sassIndentOf(const QString &Text, int LineStart)
{
    int p = LineStart;
    while (p < Text.size() && (Text.at(p) == u' ' || Text.at(p) == u'\t'))
        ++p;
    return Text.mid(LineStart, p - LineStart);
}

bool sassBlankLine(const QString &Text, int LineStart)
{
    const int content = LineStart + int(sassIndentOf(Text, LineStart).size());
    return content >= Text.size() || Text.at(content) == u'\r' || Text.at(content) == u'\n';
}

bool sassCommentLine(const QString &Text, int LineStart)
{
    const QStringView rest = QStringView(Text).mid(LineStart + sassIndentOf(Text, LineStart).size());
    return rest.startsWith(u"//") || rest.startsWith(u"/*");
}

// Where a rule of the indented syntax lies: its selector line(s) and the
// lines indented below them, comment lines at their end included.
struct TSassRuleLines {
    int HeadLine = 0;  // start of the selector's first line
    int HeadEnd = 0;   // end of its last line
    int BlockEnd = 0;  // end of the rule's last line
    QString Indent;    // of the selector
};

TSassRuleLines sassRuleLines(const QString &Text, const language::TStyleSelector &Rule)
{
    TSassRuleLines out;
    out.HeadLine = sassLineStart(Text, std::max(0, Rule.Start - 1));
    out.Indent = sassIndentOf(Text, out.HeadLine);
    out.HeadEnd = sassLineEnd(Text, std::max(0, Rule.StyleStart - 1));
    out.BlockEnd = sassLineEnd(Text, std::max(out.HeadEnd, Rule.StyleEnd - 2));
    // Lines below the last code that are indented under the selector can
    // only be comments; they go with the rule.
    for (int line = sassNextLine(Text, out.BlockEnd); line >= 0;
         line = sassNextLine(Text, sassLineEnd(Text, line))) {
        if (sassBlankLine(Text, line))
            continue;
        if (sassIndentOf(Text, line).size() <= out.Indent.size())
            break;
        out.BlockEnd = sassLineEnd(Text, line);
    }
    return out;
}

// Whether the line starting at Line belongs to a comment block: a comment
// line at the selector's indent, or a line indented under one.
bool sassInCommentBlock(const QString &Text, int Line, int Indent)
{
    for (int l = Line; l >= 0;) {
        if (!sassBlankLine(Text, l) && sassIndentOf(Text, l).size() <= Indent)
            return sassIndentOf(Text, l).size() == Indent && sassCommentLine(Text, l);
        const int end = sassPreviousLineEnd(Text, l);
        l = end < 0 ? -1 : sassLineStart(Text, end);
    }
    return false;
}

// What deleting an indented rule removes: from the end of the code before
// it (the blank lines and the comments that describe it go too) to the end
// of its last line. A rule at the top takes the blank lines after it instead.
std::pair<int, int> sassDeletionRange(const QString &Text, const TSassRuleLines &Lines)
{
    int from = Lines.HeadLine;
    for (;;) {
        const int end = sassPreviousLineEnd(Text, from);
        if (end < 0)
            break;
        const int line = sassLineStart(Text, end);
        if (!sassBlankLine(Text, line) &&
            !sassInCommentBlock(Text, line, int(Lines.Indent.size())))
            return {end, Lines.BlockEnd};
        from = line;
    }
    int to = Lines.BlockEnd;
    for (int line = sassNextLine(Text, to); line >= 0 && sassBlankLine(Text, line);
         line = sassNextLine(Text, sassLineEnd(Text, line)))
        to = sassLineEnd(Text, line);
    const int next = sassNextLine(Text, to);
    return {0, next < 0 ? int(Text.size()) : next};
}

// The text of one rule per selector of the indented syntax, each on a new
// line after a blank one when EmptyLineBefore: the selector at Indent and
// Body below it, or an empty line where the first declaration goes (the
// caret puts its indent there: a line of blanks alone would be trimmed).
QString sassRulesText(const QStringList &Selectors, const QString &Indent, const QString &Body,
                      bool EmptyLineBefore, bool FirstOnNewLine)
{
    QString out;
    for (int i = 0; i < Selectors.size(); ++i) {
        if (i > 0 || FirstOnNewLine)
            out += kCrLf;
        if (EmptyLineBefore)
            out += kCrLf;
        out += Indent + Selectors[i].trimmed() + kCrLf + Body;
    }
    return out;
}

// The indent of a rule's declarations: that of its first line below the
// selector, else one unit deeper than the selector.
QString sassBodyIndent(const QString &Text, int BodyStart, const QString &Indent)
{
    if (BodyStart >= 0 && !sassBlankLine(Text, BodyStart)) {
        const QString own = sassIndentOf(Text, BodyStart);
        if (own.size() > Indent.size())
            return own;
    }
    return Indent + indentUnit();
}

int sassIndentWidth(const QString &Indent)
{
    const int tab = std::max(1, foundation::Options.Settings.TabSize);
    return int(Indent.size() + Indent.count(u'\t') * (tab - 1));
}

QStringList selectorParts(const QString &Selector, bool Single)
{
    if (Single)
        return {Selector};
    QStringList parts = Selector.split(u';');
    parts.removeIf([](const QString &p) { return p.trimmed().isEmpty(); });
    return parts;
}

// False without a document.
bool ruleAtCaret(TRuleAtCaret &Out)
{
    Out.Form = GetActiveChild();
    if (!Out.Form || !Out.Form->Editor)
        return false;
    Out.Text = Out.Form->TextWithBreaks();
    Out.Indented = isIndentedSass(*Out.Form);
    Out.Rules = parseRules(*Out.Form, Out.Text);
    Out.Index = CssRuleAtCaretIndex(Out.Rules, Out.Form->Editor->GetSelStart());
    return true;
}

// The caret just after the rule's "}".
void caretAfterRule(editor::TCustomEasyEdit &Editor, const language::TStyleSelector &Rule)
{
    edit::DropSelection(Editor);
    Editor.SetSelStart(Rule.StyleEnd);
    Editor.SetSelLength(0);
}

void placeForcedMark(editor::TCustomEasyEdit &Editor)
{
    const QPoint at = Editor.CurrentPosition();
    Editor.EditSource()->PlaceNavigateBackMark(at.y(), at.x(), at, true);
}

// The indent of the declarations of the rule whose "{" is at the 1-based
// Brace: that of the first line after the brace's own that holds one, else
// one unit more than the brace's line. Where the caret happens to be (on the
// selector's line, say) says nothing of it.
QString declarationIndent(const QString &Text, int Brace, const QString &BraceIndent)
{
    int p = Brace; // 0-based, just after the "{"
    while (p < Text.size()) {
        const qsizetype eol = Text.indexOf(u'\n', p);
        if (eol < 0)
            break;
        p = int(eol) + 1;
        int q = p;
        while (q < Text.size() && (Text.at(q) == u' ' || Text.at(q) == u'\t'))
            ++q;
        if (q >= Text.size() || Text.at(q) == u'}')
            break;
        if (Text.at(q) != u'\r' && Text.at(q) != u'\n')
            return Text.mid(p, q - p);
    }
    return BraceIndent + indentUnit();
}

// Replaces Length characters at the 0-based Offset by Text.
void replaceAt(editor::TCustomEasyEdit &Editor, int Offset, int Length, const QString &Text)
{
    Editor.SetSelStart(Offset);
    Editor.SetSelLength(Length);
    if (Length > 0 && Text.isEmpty())
        Editor.DeleteSelectedText();
    else
        Editor.SetSelText(Text);
}

// The indented form of newRulesAtCaret's insertion: after the rule at the
// caret's last line, or (a new rule) at the caret.
void newIndentedRules(const TRuleAtCaret &At, const QString &Selector, bool Single, bool Duplicate)
{
    editor::TCustomEasyEdit &e = *At.Form->Editor;
    const QStringList parts = selectorParts(Selector, Single);
    int at = 0;
    int replaced = 0;
    QString text;
    QString bodyIndent;
    if (const language::TStyleSelector *rule = At.Rule()) {
        const TSassRuleLines lines = sassRuleLines(At.Text, *rule);
        const int bodyStart = sassNextLine(At.Text, lines.HeadEnd);
        const QString body = Duplicate && bodyStart >= 0
                                 ? At.Text.mid(bodyStart, lines.BlockEnd - bodyStart)
                                 : QString();
        bodyIndent = sassBodyIndent(At.Text, bodyStart, lines.Indent);
        at = lines.BlockEnd;
        text = sassRulesText(parts, lines.Indent, body, true, true);
    } else if (!Duplicate) {
        edit::DropSelection(e);
        at = e.GetSelStart();
        const int line = sassLineStart(At.Text, at);
        const QString before = At.Text.mid(line, at - line);
        // On a line with nothing before the caret the rule starts there.
        const bool blank = edit::IsBlankText(before);
        const QString indent = blank ? before : sassIndentOf(At.Text, line);
        bodyIndent = indent + indentUnit();
        text = sassRulesText(parts, indent, QString(), false, !blank);
        if (blank) {
            at = line;
            replaced = int(before.size());
        }
    } else {
        return;
    }
    {
        edit::TEditGroup group(e);
        replaceAt(e, at, replaced, text);
    }
    edit::DropSelection(e);
    e.SetSelStart(at + int(text.size()));
    e.SetSelLength(0);
    if (!Duplicate)
        e.SetCurrentPosition(QPoint(sassIndentWidth(bodyIndent), e.CurrentPosition().y()));
}

// Asks for the selectors, then inserts one rule per selector after the rule
// at the caret (with its body when Duplicate), or at the caret.
void newRulesAtCaret(bool Duplicate)
{
    QString selector;
    bool single = true;
    if (!ShowNewSelectorDialog(selector, single) || selector.trimmed().isEmpty())
        return;
    TRuleAtCaret at;
    if (!ruleAtCaret(at))
        return;
    editor::TCustomEasyEdit &e = *at.Form->Editor;
    const QPoint old = e.CurrentPosition();
    if (at.Indented) {
        newIndentedRules(at, selector, single, Duplicate);
    } else if (const language::TStyleSelector *rule = at.Rule()) {
        caretAfterRule(e, *rule);
        const QString body =
            Duplicate ? at.Text.mid(rule->StyleStart, rule->StyleEnd - rule->StyleStart - 1)
                      : QString();
        InsertCssRule(selector, body, true, single);
    } else if (!Duplicate) {
        InsertCssRule(selector, QString(), false, single);
    }
    if (e.CurrentPosition() != old) {
        e.EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
        placeForcedMark(e);
    }
    invokeCodeFeatures(kFeatInspector | kFeatCodeExplorer | kFeatCssToolbar |
                       (Duplicate ? 0u : kFeatCompletion));
}

// Where deleting a rule starts (0-based): its blanks, and the comments in
// front of its selector with the blanks between them; they describe the rule
// and would be left orphaned.
int ruleDeletionStart(const QString &Text, const language::TStyleSelector &Rule)
{
    int from = std::max(1, Rule.BlankStart) - 1;
    for (;;) {
        int p = from;
        while (p > 0 && Text.at(p - 1).isSpace())
            --p;
        if (p >= 2 && Text.at(p - 1) == u'/' && Text.at(p - 2) == u'*') {
            const int open = int(Text.lastIndexOf(QLatin1String("/*"), p - 3));
            if (open < 0)
                return from;
            from = open;
            continue;
        }
        return p;
    }
}

} // namespace

TCSSSettings &CSSSettings()
{
    static TCSSSettings settings;
    return settings;
}

language::TStyleDialect StyleDialectOfDocument(int DocType, const QString &FileName)
{
    if (DocType == dtLess)
        return language::TStyleDialect::Less;
    if (DocType != dtSass)
        return language::TStyleDialect::Css;
    return language::StyleDialectOfFile(FileName) == language::TStyleDialect::Sass
               ? language::TStyleDialect::Sass
               : language::TStyleDialect::Scss;
}

int CssRuleAtCaretIndex(const language::TStyleSelectors &Rules, int SelStart)
{
    for (int i = 0; i < Rules.size(); ++i)
        if (Rules[i].StyleStart <= SelStart && Rules[i].StyleEnd > SelStart)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Inserting rules

void InsertCssRule(const QString &Selector, const QString &Body, bool EmptyLineBefore, bool Single)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    QStringList parts;
    if (Single) {
        parts << Selector;
    } else {
        parts = Selector.split(u';');
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
    }
    const int format = ruleFormat();
    const int indent = std::max(0, foundation::Options.Settings.BlockIndent);
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        const bool last = i == parts.size() - 1;
        QString opening = kCrLf;
        if (EmptyLineBefore)
            opening += kCrLf;
        opening += part + (format == 2 ? kCrLf : QStringLiteral(" ")) + u'{' + Body;
        QString closing = QStringLiteral("}");
        if (Body.isEmpty()) {
            if (format > 0) {
                opening += kCrLf;
                closing.prepend(kCrLf);
            } else {
                opening += u' ';
                closing.prepend(u' ');
            }
        }
        if (e->GetSelLength() > 0)
            e->DeleteSelectedText();
        if (last) {
            WrapSelection(opening, closing);
            const QPoint at = e->CurrentPosition();
            if (Body.isEmpty() && part.isEmpty())
                e->SetCurrentPosition(QPoint(at.x(), std::max(0, at.y() - 1)));
            else if (Body.isEmpty() && format > 0)
                e->SetCurrentPosition(QPoint(at.x() + indent, at.y()));
        } else {
            InsertTextIndented(opening + closing);
        }
    }
}

void InsertCssBraces()
{
    TRuleAtCaret at;
    // The indented syntax has no braces: its commands stay off there.
    if (!ruleAtCaret(at) || at.Indented)
        return;
    editor::TCustomEasyEdit &e = *at.Form->Editor;
    const QPoint old = e.CurrentPosition();
    if (const language::TStyleSelector *rule = at.Rule())
        caretAfterRule(e, *rule);
    InsertCssRule(QString(), QString(), at.Rule() != nullptr, true);
    // Back leads to where the caret was; the tools follow the new rule.
    if (e.CurrentPosition() != old) {
        e.EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
        placeForcedMark(e);
    }
    invokeCodeFeatures(kFeatInspector | kFeatCompletion | kFeatCssToolbar);
}

// ---------------------------------------------------------------------------
// One property

bool SetCssRuleProperty(const QString &Name, const QString &Value, const QStringList &ValuePrefixes)
{
    TChildForm *form = GetActiveChild();
    if (!form || !form->Editor)
        return false;
    editor::TCustomEasyEdit &e = *form->Editor;
    e.EditSource()->TrimTrailingSpaces(false);
    const QString text = form->TextWithBreaks();
    const int selStart = e.GetSelStart();

    language::TStyleData data;
    data.StyleStart = language::FindRuleOpenBrace(text, selStart);
    if (data.StyleStart <= 0)
        return false;
    data.SearchParam = Name.toLower();
    data.SearchValueMatch = ValuePrefixes;
    if (!language::ParseStyleData(text, data, -1))
        return false;
    const bool found = data.SearchParamStart > 0;

    if (Value.isEmpty()) {
        if (!found)
            return false;
        edit::TEditGroup group(e);
        replaceAt(e, data.SearchParamStart - 1, data.SearchParamLength, QString());
        return true;
    }

    int start = 0;  // where the new text goes (0-based)
    int length = 0; // what it replaces
    QString inserted;
    int valueOffset = 0; // of the text to select within inserted
    int selected = int(Value.size());
    if (found) {
        start = data.SearchValueStart - 1;
        length = data.SearchValueLength;
        inserted = Value;
        if (length == 0 && start > 0 && text.at(start - 1) == u'\n') {
            // "name:" ends its line: the value joins the name's line.
            start -= start > 1 && text.at(start - 2) == u'\r' ? 2 : 1;
            inserted = u' ' + Value;
            selected = int(inserted.size());
        }
    } else {
        start = data.LastParamEnd;
        const QString inside = text.mid(data.StyleStart, data.StyleEnd - data.StyleStart - 1);
        const bool blank = edit::IsBlankText(QString(inside).remove(u'\r').remove(u'\n'));
        if (!data.Multiline || blank)
            length = data.StyleEnd - 1 - start;
        // The new declaration ends as the rule's last one did (an empty rule
        // ends every declaration), so a line typed after it starts clean; the
        // separator closes a last declaration written without one.
        const QString separator = data.EndSemiColon ? QString() : QStringLiteral(";");
        const QString terminator = data.EndSemiColon ? QStringLiteral(";") : QString();
        const QString braceIndent = edit::LineIndentAt(text, data.StyleStart - 1);
        const QString declaration = Name + QStringLiteral(": ");
        QString before;
        QString after;
        if (data.Multiline && blank) {
            before = kCrLf + braceIndent + indentUnit() + declaration;
            after = terminator + kCrLf + braceIndent;
        } else if (data.Multiline) {
            before = kCrLf + declarationIndent(text, data.StyleStart, braceIndent) + declaration;
            after = terminator;
        } else {
            before = u' ' + declaration;
            after = terminator + u' ';
        }
        inserted = separator + before + Value + after;
        valueOffset = int(separator.size() + before.size());
    }
    {
        edit::TEditGroup group(e);
        replaceAt(e, start, length, inserted);
    }
    e.SetSelStart(start + valueOffset);
    e.SetSelLength(selected);
    return true;
}

// ---------------------------------------------------------------------------
// Whole rules

void DeleteCssRuleAtCaret()
{
    TRuleAtCaret at;
    if (!ruleAtCaret(at) || !at.Rule())
        return;
    int from = 0;
    int to = 0;
    if (at.Indented) {
        std::tie(from, to) = sassDeletionRange(at.Text, sassRuleLines(at.Text, *at.Rule()));
    } else {
        from = ruleDeletionStart(at.Text, *at.Rule());
        to = at.Rule()->StyleEnd;
    }
    {
        edit::TEditGroup group(*at.Form->Editor);
        replaceAt(*at.Form->Editor, from, to - from, QString());
    }
    invokeCodeFeatures(kFeatInspector | kFeatCodeExplorer | kFeatCssToolbar);
}

void DuplicateCssRuleAtCaret()
{
    newRulesAtCaret(true);
}

void CreateCssRuleAtCaret()
{
    newRulesAtCaret(false);
}

// ---------------------------------------------------------------------------
// Related styles

bool FindRelatedStyles()
{
    TCSSSettings &settings = CSSSettings();
    settings.ssRelatedStyles.clear();
    TChildForm *form = GetActiveChild();
    if (!form || !form->Editor)
        return false;
    // Markup only: a style sheet's rules style nothing at its own caret.
    if (isStyleSheetType(form->DocType) || form->DocType == dtJavaScript ||
        form->DocType == dtText || form->DocType == dtMarkdown)
        return false;
    const QString text = form->TextWithBreaks();
    // The tag whose "<" stands before the caret with no ">" after it.
    language::TTagData tag;
    tag.TagStart = language::FindTagStart(text, form->Editor->GetSelStart());
    if (tag.TagStart <= 0)
        return false;
    QStringList params;
    tag.Params = &params;
    const bool parsed = language::ParseTagData(text, tag);
    if (!parsed || tag.TagName.isEmpty() || tag.TagName.startsWith(u'/') ||
        tag.TagName.startsWith(u'!'))
        return false;
    const QString tagName = tag.TagName.toLower();
    const QString id = language::GetTagParamValue(tag, QStringLiteral("id")).trimmed();
    // Every class of the attribute styles the tag, not the attribute as a whole.
    QStringList classes =
        language::GetTagParamValue(tag, QStringLiteral("class"))
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    tag.Params = nullptr;
    if (classes.isEmpty())
        classes << QString();
    QSet<QString> seen;
    for (const QString &cls : std::as_const(classes)) {
        language::TStyleSearch search;
        search.DoSearch = true;
        search.sID = id;
        search.sClass = cls;
        language::TCSSItems items;
        language::TStyleSelectors found;
        language::CollectHtmlCssItems(text, tagName, form->FName, false, items, 1, search, found);
        for (const language::TStyleSelector &rule : std::as_const(found)) {
            const QString key = rule.FileName + u'\n' + QString::number(rule.StyleStart);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            settings.ssRelatedStyles << rule;
        }
    }
    return true;
}

void GotoRelatedStyle(int Index)
{
    TCSSSettings &settings = CSSSettings();
    TChildForm *form = GetActiveChild();
    if (!form || Index < 0 || Index >= settings.ssRelatedStyles.size())
        return;
    const language::TStyleSelector rule = settings.ssRelatedStyles[Index];
    if (!rule.FileName.isEmpty()) {
        TChildForm *target = nullptr;
        for (int i = 0; i < FormManager().GetFormCount(); ++i) {
            TChildForm *f = FormManager().GetChild(i);
            if (f && f->FName.compare(rule.FileName, Qt::CaseInsensitive) == 0) {
                target = f;
                break;
            }
        }
        if (target) {
            if (form->Editor)
                placeForcedMark(*form->Editor);
            target->Show();
            if (target->Editor)
                placeForcedMark(*target->Editor);
        } else if (!OpenFile(rule.FileName, false)) {
            return;
        }
    }
    if (editor::TCustomEasyEdit *e = GetActiveEditor())
        JumpToOffset(*e, rule.StyleStart, true);
}

// ---------------------------------------------------------------------------
// The New Selector dialog

TNewSelectorDialog &NewSelectorDialogHook()
{
    static TNewSelectorDialog hook = [](QString &Selector, bool &Single) {
        TfmCssNewSelector dialog(QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Selector = dialog.SelectorCode();
        Single = dialog.rbSingle->isChecked();
        return true;
    };
    return hook;
}

bool ShowNewSelectorDialog(QString &Selector, bool &Single)
{
    const auto &dialog = NewSelectorDialogHook();
    return dialog && dialog(Selector, Single);
}

} // namespace documents

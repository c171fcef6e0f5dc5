#include "documents/htmledit/mz_htmledit.h"

#include "documents/codedata/codedata.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "foundation/services.h"
#include "language/langutil.h"
#include "language/langutil_style.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

namespace documents {

namespace {

const QString kHtmlCrLf = QStringLiteral("\r\n");

QString htmlDocumentText(const editor::TCustomEasyEdit &Editor)
{
    return Editor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

// The specifications the program knows: the main window's list, or the
// names of the shipped tag definition list when it has not loaded one.
QStringList knownSpecs()
{
    const QStringList &names = foundation::ShellServices().HtmlSpecNames;
    if (!names.isEmpty())
        return names;
    static const QStringList shipped = [] {
        QStringList list;
        QFile f(foundation::GetExeDir() + QStringLiteral("data/mldefs/html.dat"));
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&f);
            while (!in.atEnd())
                if (const QString line = in.readLine().trimmed(); !line.isEmpty())
                    list << line;
        }
        if (list.isEmpty())
            list << QStringLiteral("HTML 5");
        return list;
    }();
    return shipped;
}

// Replaces Length characters at a 0-based offset (an insertion when Length is
// 0); the caret ends after the new text.
void htmlReplaceRange(editor::TCustomEasyEdit &Editor, int Offset, int Length, const QString &Text)
{
    Editor.SetSelStart(Offset);
    if (Length > 0)
        Editor.SetSelLength(Length);
    if (Length > 0 && Text.isEmpty())
        Editor.DeleteSelectedText();
    else if (!Text.isEmpty())
        Editor.SetSelText(Text);
}

void htmlSelectRange(editor::TCustomEasyEdit &Editor, int Offset, int Length)
{
    Editor.SetSelStart(Offset);
    Editor.SetSelLength(Length);
}

// The tag around a 1-based position, parsed (attribute list in Params when
// given); false when there is none.
bool tagAround(const QString &Text, int Pos, const QString &SearchParam, language::TTagData &Data,
               QStringList *Params = nullptr)
{
    Data = language::TTagData();
    Data.TagStart = language::FindTagStart(Text, Pos);
    if (Data.TagStart == 0)
        return false;
    Data.SearchParam = SearchParam;
    Data.Params = Params;
    return language::ParseTagData(Text, Data);
}

// "name=value" lines of a tag text's attributes; false when it is no tag.
bool attributesOf(const QString &TagText, QStringList &Lines)
{
    language::TTagData data;
    data.TagStart = TagText.startsWith(u'<') ? 1 : 0;
    data.Params = &Lines;
    return language::ParseTagData(TagText, data);
}

// Step 4 of the attribute update: the caret back inside the tag it was in or
// next to; the selection goes.
void keepCaretInTag(editor::TCustomEasyEdit &Editor, int Caret)
{
    const QString text = htmlDocumentText(Editor);
    language::TTagData tag;
    int target = Caret;
    if (tagAround(text, Editor.GetSelStart(), QString(), tag) || tag.TagStart > 0) {
        if (Caret < tag.TagStart)
            target = tag.TagStart + 1;
        else if (tag.TagEnd > 0 && Caret > tag.TagEnd)
            target = tag.TagEnd - 1;
    }
    edit::DropSelection(Editor);
    Editor.SetCurrentPosition(Editor.PosToTextPoint(target));
}

void applyAttributes(const QString &NewTag, const QString &RemovedTag)
{
    QStringList added;
    if (!attributesOf(NewTag, added))
        return;
    for (const QString &line : added) {
        const int eq = int(line.indexOf(u'='));
        SetTagAttribute(line.left(eq), line.mid(eq + 1), true, false);
    }
    QStringList removed;
    if (!attributesOf(RemovedTag, removed))
        return;
    for (const QString &line : removed)
        SetTagAttribute(line.left(int(line.indexOf(u'='))), QString(), false, false);
}

QString metaEnd()
{
    return UseXhtmlSyntax() ? QStringLiteral("\" />") : QStringLiteral("\">");
}

// Jumps into the first meta tag whose attribute Name passes Accept; false
// when none does.
template <typename F> bool jumpToMetaAttribute(editor::TCustomEasyEdit &Editor, const QString &Name,
                                               F Accept)
{
    const QString text = htmlDocumentText(Editor);
    int pos = 1;
    language::TMarkupTag tag;
    while (language::FindNextTag(text, pos, QStringLiteral("meta"), tag) && tag.Length > 0) {
        language::TTagData data;
        data.TagStart = tag.Position;
        data.SearchParam = Name;
        language::ParseTagData(text, data);
        if (data.SearchValueStart > 0 && Accept(data.SearchValue)) {
            JumpToOffset(Editor, data.SearchValueStart - 1, true);
            return true;
        }
        pos = tag.Position + tag.Length;
    }
    return false;
}

} // namespace

bool IsSvgDocument()
{
    return GetActiveDocType() == dtSVG;
}

QString GetCurrentHtmlSpec()
{
    QString spec = foundation::Options.HTML.HTMLSpec;
    const QStringList known = knownSpecs();
    if (!known.contains(spec))
        spec = QStringLiteral("HTML 5");
    if (foundation::Options.HTML.UseDoctype) {
        if (editor::TCustomEasyEdit *e = GetActiveEditor()) {
            // The DOCTYPE stands at the start; a page's first lines are enough.
            const editor::TEasyStrings &lines = *e->Lines();
            QStringList head;
            for (int y = 0; y < std::min(lines.Count(), 50); ++y)
                head << lines.GetStr(y);
            const QString named = language::GetDocTypeName(head.join(kHtmlCrLf));
            for (const QString &k : known)
                if (k.compare(named, Qt::CaseInsensitive) == 0 && !named.isEmpty())
                    return k;
        }
    }
    return spec;
}

bool IsHtml5Document()
{
    return GetCurrentHtmlSpec() == QLatin1String("HTML 5");
}

bool UseXhtmlSyntax()
{
    return IsSvgDocument() || GetCurrentHtmlSpec().contains(QLatin1String("XHTML"));
}

QString ConvertTagCase(const QString &Markup)
{
    const foundation::THTMLOptions &o = foundation::Options.HTML;
    return o.UpperCaseTags ? foundation::ChangeTagsCase(Markup, true, o.UpperCaseTagNames)
                           : Markup;
}

void InsertMarkup(const QString &Markup)
{
    if (!GetActiveEditor())
        return;
    InsertTextIndented(ConvertTagCase(Markup));
}

void WrapWithTags(const QString &Open, const QString &Close)
{
    if (!GetActiveEditor())
        return;
    WrapSelection(ConvertTagCase(Open), ConvertTagCase(Close));
}

bool InsertTagIfShiftDown(const QString &TagName, bool IntoHead)
{
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        return false;
    const QString tag = UseXhtmlSyntax() ? QLatin1Char('<') + TagName + QStringLiteral(" />")
                                         : QLatin1Char('<') + TagName + QLatin1Char('>');
    if (IntoHead)
        InsertIntoHead(tag, QString());
    else
        InsertMarkup(tag);
    return true;
}

void InsertIntoHead(const QString &Before, const QString &After)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    QString word;
    const TLanguageType language = GetActiveCodeData(word);
    QString text = htmlDocumentText(*e);
    const int s = e->GetSelStart();
    language::TMarkupBlock head;
    const bool found = language::FindTagBlock(text, 1, QStringLiteral("head"), head);
    // Strictly between the "<" of "<head" and the end of "</head>" (TagEnd is
    // one past it); a caret right after "</head>" is outside the head.
    bool atCaret = !found || (s > head.TagStart - 1 && s < head.TagEnd - 1 &&
                              language == TLanguageType::ltHtml);
    if (e->GetSelLength() > 0) {
        e->DeleteSelectedText();
        text = htmlDocumentText(*e);
    }
    if (!atCaret) {
        language::TMarkupTag close;
        if (!language::FindNextTag(text, 1, QStringLiteral("/head"), close)) {
            atCaret = true;
        } else {
            const QPoint at = e->PosToTextPoint(close.Position - 1);
            if (!edit::IsBlankText(edit::LineTextBefore(*e, at))) {
                JumpToPoint(*e, at, true);
                WrapSelection(kHtmlCrLf + ConvertTagCase(Before), ConvertTagCase(After) + kHtmlCrLf);
            } else if (at.y() > 0) {
                const QString previous = e->Lines()->GetStr(at.y() - 1);
                int n = 0;
                while (n < previous.size() - 1 &&
                       (previous.at(n) == u' ' || previous.at(n) == u'\t'))
                    ++n;
                JumpToPoint(*e, at, true);
                WrapSelectionIndented(ConvertTagCase(Before), ConvertTagCase(After),
                                      previous.left(n), true);
            }
            // "</head>" opening the very first line leaves no place before it.
            return;
        }
    }
    WrapWithTags(Before, After);
}

void WrapLinesAsList(const QString &ListOpen, const QString &ItemOpen, const QString &ItemClose,
                     const QString &ListClose)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    if (e->GetSelLength() > 0) {
        const QStringList lines = edit::NormalizeBreaks(e->GetSelText()).split(kHtmlCrLf);
        QStringList out{ListOpen};
        for (const QString &line : lines)
            out << ItemOpen + line.trimmed() + ItemClose;
        out << ListClose;
        InsertMarkup(out.join(kHtmlCrLf));
        return;
    }
    WrapWithTags(ListOpen + kHtmlCrLf + ItemOpen, ItemClose + kHtmlCrLf + ListClose);
}

bool SetTagAttribute(const QString &Name, const QString &Value, bool Force, bool ReplaceTagName)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return false;
    const QString text = htmlDocumentText(*e);
    language::TTagData tag;
    if (!tagAround(text, e->GetSelStart(), Name, tag))
        return false;
    int valueOffset = -1;
    {
        edit::TEditGroup group(*e);
        if (Value.isEmpty() && !Force) {
            if (tag.SearchValueStart > 0)
                htmlReplaceRange(*e, tag.SearchParamStart - 1,
                             tag.SearchValueStart + tag.SearchValueLength - tag.SearchParamStart,
                             QString());
        } else if (ReplaceTagName) {
            htmlReplaceRange(*e, tag.TagStart, int(tag.TagName.size()), Value);
            valueOffset = tag.TagStart;
        } else if (tag.SearchValueStart > 0) {
            htmlReplaceRange(*e, tag.SearchValueStart - 1, tag.SearchValueLength,
                         QLatin1Char('"') + Value + QLatin1Char('"'));
            valueOffset = tag.SearchValueStart;
        } else {
            const foundation::THTMLOptions &o = foundation::Options.HTML;
            const QString name = o.UpperCaseTags && !o.UpperCaseTagNames ? Name.toUpper() : Name;
            // Before the ">", the "/" of "/>" or the blank of " />".
            int at = tag.TagEnd - 1;
            if (at > 0 && text.at(at - 1) == u'/') {
                --at;
                if (at > 0 && text.at(at - 1) == u' ')
                    --at;
            }
            htmlReplaceRange(*e, at, 0,
                         QLatin1Char(' ') + name + QStringLiteral("=\"") + Value + QLatin1Char('"'));
            valueOffset = at + int(name.size()) + 3;
        }
    }
    // The selection is set once the edit is closed, which would drop it.
    if (valueOffset >= 0)
        htmlSelectRange(*e, valueOffset, int(Value.size()));
    return true;
}

void UpdateTagAttributes(const QString &NewTag, const QString &RemovedTag, bool KeepCaretInTag)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    const int caret = e->TextPointToPos(e->CurrentPosition());
    edit::TEditGroup group(*e);
    applyAttributes(NewTag, RemovedTag);
    if (KeepCaretInTag)
        keepCaretInTag(*e, caret);
}

void UpdateTagAttributesAndContent(const QString &NewTag, const QString &RemovedTag,
                                   const QString &Content)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    const int caret = e->TextPointToPos(e->CurrentPosition());
    const int start = e->GetSelStart();
    edit::TEditGroup group(*e);
    applyAttributes(NewTag, RemovedTag);
    const QString text = htmlDocumentText(*e);
    language::TTagData tag;
    if (!tagAround(text, start, QString(), tag))
        return;
    language::TMarkupBlock block;
    if (language::FindEnclosingTagBlock(text, tag.TagEnd + 1, tag.TagName, block)) {
        htmlReplaceRange(*e, tag.TagEnd, block.TagEnd - 1 - tag.TagEnd, edit::NormalizeBreaks(Content));
        keepCaretInTag(*e, caret);
    }
}

bool SetTagStyleProperty(const QString &Name, const QString &Value)
{
    const TCodeStatusData *data = GetActiveCodeDataCache();
    if (!data || !data->Valid || data->HtmlTagData.TagStart <= 0)
        return false;
    QString style = language::GetTagParamValue(data->HtmlTagData, QStringLiteral("style"));
    language::SetStyleProperty(style, Name, Value);
    style.replace(u'"', u'\'');
    return SetTagAttribute(QStringLiteral("style"), style.trimmed(), false, false);
}

void WrapInStyledSpan(const QString &Name, const QString &Value)
{
    if (!GetActiveChild())
        return;
    QString value = Value;
    value.replace(u'"', u'\'');
    WrapWithTags(QStringLiteral("<span style=\"") + Name + QStringLiteral(": ") + value +
                     QStringLiteral("\">"),
                 QStringLiteral("</span>"));
}

void ReplaceDoctype(const QString &Doctype)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    editor::TCustomEasyEditSource &source = *e->EditSource();
    QPoint caret = e->CurrentPosition();
    source.PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
    language::TRange range;
    language::FindDocTypeDeclaration(htmlDocumentText(*e), range);
    {
        edit::TEditGroup group(*e);
        if (range.Start > 0)
            htmlReplaceRange(*e, range.Start - 1, range.Length, edit::NormalizeBreaks(Doctype));
        else
            htmlReplaceRange(*e, 0, 0, edit::NormalizeBreaks(Doctype) + kHtmlCrLf + kHtmlCrLf);
    }
    edit::DropSelection(*e);
    caret = e->CurrentPosition();
    source.PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
}

void SetDocumentCharset(const QString &Charset)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    if (IsHtml5Document()) {
        if (jumpToMetaAttribute(*e, QStringLiteral("charset"), [](const QString &) { return true; }))
            SetTagAttribute(QStringLiteral("charset"), Charset, false, false);
        else
            InsertIntoHead(QStringLiteral("<meta charset=\"") + Charset + metaEnd(), QString());
        return;
    }
    const QString value = QStringLiteral("text/html; charset=") + Charset;
    if (jumpToMetaAttribute(*e, QStringLiteral("http-equiv"), [](const QString &V) {
            return V.toLower() == QLatin1String("content-type");
        }))
        SetTagAttribute(QStringLiteral("content"), value, false, false);
    else
        InsertIntoHead(QStringLiteral("<meta http-equiv=\"content-type\" content=\"") + value +
                           metaEnd(),
                       QString());
}

void InstallHtmlEditServices()
{
    foundation::TDocumentServices &docs = foundation::DocumentServices();
    docs.UseXhtmlSyntax = [] { return UseXhtmlSyntax(); };
    docs.GetCurrentHtmlSpec = [] { return GetCurrentHtmlSpec(); };
    docs.InsertMarkup = [](const QString &Markup) { InsertMarkup(Markup); };
    docs.WrapWithTags = [](const QString &Open, const QString &Close) {
        WrapWithTags(Open, Close);
    };
    docs.UpdateTagAttributes = [](const QString &NewTag, const QString &RemovedTag, bool Keep) {
        UpdateTagAttributes(NewTag, RemovedTag, Keep);
    };
    docs.UpdateTagAttributesAndContent = [](const QString &NewTag, const QString &RemovedTag,
                                            const QString &Content) {
        UpdateTagAttributesAndContent(NewTag, RemovedTag, Content);
    };
}

} // namespace documents

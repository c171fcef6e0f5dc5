#include "documents/typing/typingaids.h"

#include "documents/completion/completion.h"
#include "documents/completion/complists.h"
#include "documents/editing/edittext.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/smart/frmSmart.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "language/jsxparser.h"
#include "language/langutil.h"

#include <QFileInfo>

namespace documents {

namespace {

using editor::TCustomEasyEdit;

const QString kTypingCrLf = QStringLiteral("\r\n");

QString lineAt(const TCustomEasyEdit &E, int Y)
{
    const editor::TEasyStrings &lines = *E.Lines();
    return Y >= 0 && Y < lines.Count() ? lines.GetStr(Y) : QString();
}

// The caret as a character index into its line (a tab is one character).
int caretIndex(const TCustomEasyEdit &E)
{
    const QPoint p = E.CurrentPosition();
    return E.GetRealChar(p.y(), p.x());
}

// The caret, its line and its character index into the line.
struct TCaretLine {
    explicit TCaretLine(const TCustomEasyEdit &E)
        : Caret(E.CurrentPosition()), Line(lineAt(E, Caret.y())), Index(caretIndex(E))
    {
    }
    QPoint Caret;
    QString Line;
    int Index;
};

int caretOffset(const TCustomEasyEdit &E)
{
    return E.TextPointToPos(E.CurrentPosition());
}

void caretToOffset(TCustomEasyEdit &E, int Offset)
{
    E.SetCurrentPosition(E.PosToTextPoint(Offset));
}

// Inserts Text at the caret (replacing no selection) and returns the offset
// where it went; the caret is left where the caller puts it.
int insertAtCaret(TCustomEasyEdit &E, const QString &Text)
{
    const int at = caretOffset(E);
    edit::DropSelection(E);
    E.SetSelText(Text);
    edit::DropSelection(E);
    return at;
}

// Inserts Text, which starts with a line break, at the caret and puts the
// caret at the start of the next line. Points, not offsets: the editor may
// drop the blanks the break leaves at the end of the caret line.
void breakAtCaret(TCustomEasyEdit &E, const QString &Text)
{
    const int y = E.CurrentPosition().y();
    insertAtCaret(E, Text);
    E.SetCurrentPosition(QPoint(0, y + 1));
}

// Inserts Text at the caret and puts the caret after it on the same line.
void typeOnLine(TCustomEasyEdit &E, const QString &Text)
{
    const QPoint p = E.CurrentPosition();
    const int index = E.GetRealChar(p.y(), p.x());
    insertAtCaret(E, Text);
    E.SetCurrentPosition(QPoint(E.GetRelativeChar(p.y(), index + int(Text.size())), p.y()));
}

void deleteSelection(TCustomEasyEdit &E)
{
    if (E.SelType() != editor::TEasySelType::slNone && !E.GetSelText().isEmpty()) {
        E.SetSelText(QString());
        edit::DropSelection(E);
    }
}

bool isStringOrComment(const QString &Token)
{
    return Token.contains(QLatin1String("string"), Qt::CaseInsensitive) ||
           Token.contains(QLatin1String("comment"), Qt::CaseInsensitive);
}

// The %endtag value of a tag in the document's tag-definition file; Present
// is false when the file has no such key (or no such file).
int endTagOf(const TChildForm &Form, const QString &Tag, bool &Present)
{
    Present = false;
    const QString path = TagDefinitionPath(Form.DocType);
    if (!QFileInfo(path).isFile())
        return -1;
    const auto defs = CachedDataFile(path);
    for (const QString &section : {Tag.toUpper(), Tag, Tag.toLower()}) {
        if (defs->ValueExists(section, QStringLiteral("%endtag"))) {
            Present = true;
            return defs->ReadInteger(section, QStringLiteral("%endtag"), -1);
        }
    }
    return -1;
}

QString leadingName(const QString &Text, int From)
{
    int i = From;
    while (i < Text.size() && Text.at(i).isLetterOrNumber())
        ++i;
    return Text.mid(From, i - From);
}

void offerSmartTag(TSmartButtonType Type, TSmartButtonPos Pos = TSmartButtonPos::sbpLowerRight,
                   int Offset = 0)
{
    if (foundation::Options.Settings.SmartButton)
        fmSmart().ExecuteSmartTag(Type, Pos, Offset);
}

// Markup at the caret as the tag aids see it: the thorough tag-start search,
// a token before that is not a symbol, and no string or comment.
bool inMarkupForTagAid(TChildForm &Form)
{
    QString word;
    if (Form.GetCodeData(word, true) != TLanguageType::ltHtml)
        return false;
    if (Form.CodeData().Cache().TokenPrev == QLatin1String("tsymbol"))
        return false;
    return !CaretInStringOrComment(Form);
}

} // namespace

bool PairCharacters(int Code, QChar &Opening, QChar &Closing)
{
    switch (Code) {
    case kPairCurly:
        Opening = u'{', Closing = u'}';
        return true;
    case kPairSquare:
        Opening = u'[', Closing = u']';
        return true;
    case kPairRound:
        Opening = u'(', Closing = u')';
        return true;
    case kPairSingleQuote:
        Opening = Closing = u'\'';
        return true;
    case kPairDoubleQuote:
        Opening = Closing = u'"';
        return true;
    default:
        return false;
    }
}

QString IndentUnit()
{
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    return s.TabsToSpaces ? QString(qMax(0, s.BlockIndent), u' ') : QStringLiteral("\t");
}

QString IndentUnit(TChildForm &Form)
{
    const int width = foundation::Options.Settings.BlockIndent;
    const TIndentStats::TResult doc = Form.IndentStats.Get(Form.EditSource(), width);
    if (doc.Indented && doc.IndentsWithTabs)
        return QStringLiteral("\t");
    if (doc.Indented && doc.IndentsWithSpaces && doc.BlankStep > 0)
        return QString(doc.BlankStep, u' ');
    return IndentUnit();
}

QString LineIndentation(const QString &Line)
{
    int i = 0;
    while (i < Line.size() && (Line.at(i) == u' ' || Line.at(i) == u'\t'))
        ++i;
    return Line.left(i);
}

bool CaretInStringOrComment(TChildForm &Form)
{
    const TCustomEasyEdit &e = *Form.Editor;
    const QPoint p = e.CurrentPosition();
    const int index = caretIndex(e);
    if (index <= 0)
        return false;
    const TCodeData &data = Form.CodeData();
    if (!isStringOrComment(data.GetTokenByPos(p.x(), p.y(), true)))
        return false;
    // Right after the closing quote of a string the token before is still the
    // string; the character after the caret tells whether it goes on.
    const QString line = lineAt(e, p.y());
    if (index < line.size()) {
        const int nextColumn = e.GetRelativeChar(p.y(), index + 1);
        return isStringOrComment(data.GetTokenByPos(nextColumn, p.y(), true));
    }
    // At the line end: a quote that ends the quoted run it belongs to closes
    // the string ("x.html"| is after the string, "abc| is in it).
    const QChar last = line.at(index - 1);
    if (last != u'"' && last != u'\'')
        return true;
    const QString token = data.GetTokenByPos(p.x(), p.y(), true);
    int start = index - 1;
    while (start > 0 && index - start < 4096 &&
           data.GetTokenByPos(e.GetRelativeChar(p.y(), start), p.y(), true) == token)
        --start;
    if (data.GetTokenByPos(e.GetRelativeChar(p.y(), start + 1), p.y(), true) != token)
        ++start;
    return !(start < index - 1 && line.at(start) == last);
}

// ---------------------------------------------------------------------------
// Closing a start tag

bool AutoCloseTag(TChildForm &Form, bool FromKeyPress)
{
    TCustomEasyEdit &e = *Form.Editor;
    QString tag;
    TLanguageType language = Form.GetCodeData(tag, true);
    const TCodeStatusData &cache = Form.CodeData().Cache();
    const QString tokenPrev = cache.TokenPrev;
    const QString tokenNext = cache.TokenNext;

    if (language == TLanguageType::ltJavaScript) {
        // A JSX element in script code: test the line as it reads with the ">".
        QString line = lineAt(e, e.CurrentPosition().y());
        const int at = qMin(caretIndex(e), int(line.size()));
        line.insert(at, u'>');
        const int lt = line.lastIndexOf(u'<', at);
        if (lt >= 0) {
            int pos = lt + 1;
            bool selfClosing = false;
            if (language::TJsxParser::CheckJsxOpeningTagString(line, pos, selfClosing) &&
                !selfClosing) {
                tag = leadingName(line, lt + 1);
                language = TLanguageType::ltHtml;
            }
        }
    }

    if (tag.isEmpty())
        return false;
    // The token after the caret only counts where there is a character after it.
    const QPoint caret = e.CurrentPosition();
    const bool atLineEnd = caretIndex(e) >= lineAt(e, caret.y()).size();
    const bool markup = language == TLanguageType::ltHtml &&
                        (atLineEnd || tokenNext != QLatin1String("tstring")) &&
                        !CaretInStringOrComment(Form);
    const bool scriptTag =
        language == TLanguageType::ltJavaScript && tokenPrev == QLatin1String("thtmlscript");
    const bool styleTag =
        language == TLanguageType::ltCss && tokenPrev == QLatin1String("thtmlstyle");
    if (!markup && !scriptTag && !styleTag)
        return false;

    bool present = false;
    const int endTag = endTagOf(Form, tag, present);
    if (!present)
        return false;

    int caretAfter = 0;
    if (endTag >= 1 && endTag <= 3) {
        {
            edit::TEditGroup group(e);
            deleteSelection(e);
            const int at = insertAtCaret(e, QStringLiteral(">"));
            caretAfter = at + 1;
            caretToOffset(e, caretAfter);
            insertAtCaret(e, QStringLiteral("</") + tag + u'>');
            caretToOffset(e, FromKeyPress ? caretAfter : at);
        }
    } else {
        const QString line = lineAt(e, e.CurrentPosition().y());
        const int index = caretIndex(e);
        const bool slashBefore = index > 0 && index <= line.size() && line.at(index - 1) == u'/';
        if (slashBefore || !UseXhtmlSyntax())
            return false;
        edit::TEditGroup group(e);
        deleteSelection(e);
        const int at = insertAtCaret(e, QStringLiteral(" />"));
        caretToOffset(e, FromKeyPress ? at + 3 : at);
    }
    Form.ResetCodeDataCache();
    offerSmartTag(TSmartButtonType::sbtTagAutoComplete);
    return true;
}

// ---------------------------------------------------------------------------
// Completing a CSS brace

bool CompleteCssBrace(TChildForm &Form)
{
    TCustomEasyEdit &e = *Form.Editor;
    QString word;
    if (Form.GetCodeData(word, false) != TLanguageType::ltCss)
        return false;
    const QString prev = Form.CodeData().Cache().TokenPrev;
    if (prev == QLatin1String("tcssstring") || prev == QLatin1String("tcsscomment") ||
        CaretInStringOrComment(Form))
        return false;

    const foundation::TCSSOptions &css = foundation::Options.CSS;
    {
        edit::TEditGroup group(e);
        deleteSelection(e);
        const int at = insertAtCaret(e, QStringLiteral("{"));
        caretToOffset(e, at + 1);
    }
    // The completion is an undo step of its own: one undo takes it away and
    // leaves the "{" the user typed.
    const QString unit = IndentUnit(Form); // before the closing line joins the text
    {
        edit::TEditGroup group(e);
        if (css.RuleFormat == 0) {
            const int after = insertAtCaret(e, QStringLiteral("  }"));
            caretToOffset(e, after + 1);
        } else if (css.RuleFormat > 0) {
            const QPoint caret = e.CurrentPosition();
            const QString line = lineAt(e, caret.y());
            const QString indent = LineIndentation(line);
            // The blanks and line breaks already after the caret: a break that
            // follows makes the empty line after the rule needless.
            int breaks = 0;
            const editor::TEasyStrings &lines = *e.Lines();
            int y = caret.y();
            QString rest = line.mid(caretIndex(e));
            while (rest.trimmed().isEmpty() && y + 1 < lines.Count()) {
                breaks += 2;
                ++y;
                rest = lines.GetStr(y);
            }
            QString extra = css.InsertEmptyLine ? kTypingCrLf : QString();
            if (breaks > extra.size())
                extra.clear();
            else
                extra.remove(0, breaks);
            // The caret goes to the empty line between the braces.
            breakAtCaret(e, kTypingCrLf + kTypingCrLf + indent + u'}' + extra);
            typeOnLine(e, unit + indent);
        }
    }
    Form.ResetCodeDataCache();
    offerSmartTag(TSmartButtonType::sbtCSSBraceComplete, TSmartButtonPos::sbpUpperRight, 15);
    // The property list follows after the typing pause.
    e.ExecAutoComplete(QChar(u' '));
    return true;
}

// ---------------------------------------------------------------------------
// Bracket and quote pairs

bool InsertBracketPair(TChildForm &Form, int Code)
{
    TCustomEasyEdit &e = *Form.Editor;
    QChar opening, closing;
    if (!PairCharacters(Code, opening, closing))
        return false;
    if (e.SelType() != editor::TEasySelType::slNone && !e.GetSelText().isEmpty())
        return false;
    if (CaretInStringOrComment(Form))
        return false;
    QPoint between;
    {
        edit::TEditGroup group(e);
        e.KeyPressChar(opening);
        between = e.CurrentPosition();
    }
    {
        edit::TEditGroup group(e);
        e.KeyPressChar(closing);
        e.SetCurrentPosition(between);
    }
    Form.ResetCodeDataCache();
    Form.Completion().ACType0 = Code;
    return true;
}

// ---------------------------------------------------------------------------
// Aligning a closing tag

bool ReindentClosingTag(TChildForm &Form)
{
    TCustomEasyEdit &e = *Form.Editor;
    // The characters first: they are cheap to look at, the language is not.
    const TCaretLine here(e);
    const auto &[caret, line, index] = here;
    if (index < 2 || index > line.size() || line.at(index - 2) != u'<' ||
        line.at(index - 1) != u'/')
        return false;
    if (index < line.size() && line.at(index).isLetterOrNumber())
        return false;
    const QString prefix = line.left(index - 2);
    if (!edit::IsBlankText(prefix) || !inMarkupForTagAid(Form))
        return false;

    language::TMarkupTag open;
    const QString path = TagDefinitionPath(Form.DocType);
    if (!QFileInfo(path).isFile())
        return false;
    // The "</" just typed is not a tag yet; the search starts before it. Only
    // the text before it, and not further back than the caret's neighbourhood,
    // is read.
    const TNearText &near = Form.CodeData().NearSelection();
    const int offset = near.Place;
    const QString before = near.Text.left(offset).toLower();
    if (!language::FindUnclosedTag(before, offset - 2 + 1, open, path))
        return false;
    const QPoint openPoint = e.PosToTextPoint(int(near.Base + open.Position - 1));
    const QString openLine = lineAt(e, openPoint.y());
    const QString openPrefix = openLine.left(e.GetRealChar(openPoint.y(), openPoint.x()));
    if (prefix == openPrefix || !edit::IsBlankText(prefix) || !edit::IsBlankText(openPrefix))
        return false;

    {
        edit::TEditGroup group(e);
        const int lineStart = e.TextPointToPos(QPoint(0, caret.y()));
        e.SetSelection(editor::TRect{0, caret.y(), e.GetRelativeChar(caret.y(), int(prefix.size())),
                                     caret.y()},
                       editor::TEasySelType::slStream);
        if (prefix.isEmpty())
            edit::DropSelection(e);
        e.SetCurrentPosition(QPoint(0, caret.y()));
        e.SetSelText(openPrefix);
        edit::DropSelection(e);
        caretToOffset(e, lineStart + int(openPrefix.size()) + 2);
    }
    Form.ResetCodeDataCache();
    return true;
}

// ---------------------------------------------------------------------------
// Enter after a start tag

// How far up a start tag written over several lines is looked for.
constexpr int kTagLinesAbove = 50;

bool SplitTagOnEnter(TChildForm &Form)
{
    TCustomEasyEdit &e = *Form.Editor;
    const TCaretLine here(e);
    const auto &[caret, line, index] = here;
    if (index < 1 || index > line.size() || line.at(index - 1) != u'>')
        return false;
    if (!inMarkupForTagAid(Form))
        return false;
    if (index >= 2 && line.at(index - 2) == u'/')
        return false;
    // The start tag may begin lines above, its attributes written over
    // several lines; no ">" may stand between its "<" and the caret's.
    QString tagLine = line;
    int lt = int(line.lastIndexOf(u'<', index - 1));
    if (lt < 0 && index >= 2 && line.lastIndexOf(u'>', index - 2) >= 0)
        return false;
    for (int y = caret.y() - 1; lt < 0 && y >= std::max(0, caret.y() - kTagLinesAbove); --y) {
        tagLine = lineAt(e, y);
        lt = int(tagLine.lastIndexOf(u'<'));
        if (tagLine.lastIndexOf(u'>') > lt)
            return false;
    }
    if (lt < 0 ||
        (lt + 1 < tagLine.size() &&
         (tagLine.at(lt + 1) == u'/' || tagLine.at(lt + 1) == u'!' || tagLine.at(lt + 1) == u'?')))
        return false;
    const QString tag = leadingName(tagLine, lt + 1);
    if (tag.isEmpty())
        return false;
    bool present = false;
    const int endTag = endTagOf(Form, tag, present);
    if (present && endTag == 0)
        return false;

    // The closing tag lines up with the start tag, not with its attributes.
    const QString indent = LineIndentation(tagLine);
    const bool closingFollows = line.mid(index, 2) == QLatin1String("</");
    // Measured before the break: the copied closing line would count as evidence.
    const QString unit = IndentUnit(Form);
    {
        edit::TEditGroup group(e);
        deleteSelection(e);
        breakAtCaret(e, closingFollows ? kTypingCrLf + kTypingCrLf + indent : kTypingCrLf);
        typeOnLine(e, indent + unit);
    }
    Form.ResetCodeDataCache();
    return true;
}

// ---------------------------------------------------------------------------
// Enter after "{"

bool SplitBracesOnEnter(TChildForm &Form)
{
    TCustomEasyEdit &e = *Form.Editor;
    const TCaretLine here(e);
    const auto &[caret, line, index] = here;
    if (line.isEmpty() || index <= 0 || index > line.size() || CaretInStringOrComment(Form))
        return false;
    QString rest;
    if (line.at(index - 1) == u'{') {
        rest = line.mid(index);
    } else {
        if (line.at(index - 1) != u' ' && line.at(index - 1) != u'\t')
            return false;
        int i = index - 1;
        while (i >= 0 && (line.at(i) == u' ' || line.at(i) == u'\t'))
            --i;
        if (i < 0 || line.at(i) != u'{')
            return false;
        // Blanks stand between the brace and the caret: the rest counts from
        // the brace itself, so a "}" after the caret stays where it is.
        rest = line.mid(i);
    }
    const bool closingFollows = rest.trimmed().startsWith(u'}');
    const QString indent = LineIndentation(line);
    const bool keepTrail = foundation::Options.Settings.LeaveTrailSpaces;
    const QString unit = IndentUnit(Form);
    {
        edit::TEditGroup group(e);
        deleteSelection(e);
        QString text = keepTrail ? kTypingCrLf + indent : kTypingCrLf;
        if (closingFollows)
            text += kTypingCrLf + indent;
        breakAtCaret(e, text);
        if (keepTrail) {
            const int y = e.CurrentPosition().y();
            e.SetCurrentPosition(QPoint(e.GetRelativeChar(y, int(indent.size())), y));
            typeOnLine(e, unit);
        } else {
            typeOnLine(e, indent + unit);
        }
    }
    Form.ResetCodeDataCache();
    return true;
}

// ---------------------------------------------------------------------------
// The parameter hint

void RefreshParameterHint(TChildForm &Form)
{
    if (Form.FlagClosed)
        return;
    TCustomEasyEdit &e = *Form.Editor;
    editor::TEasyHint *hint = e.PopupHint();
    if (!hint || !hint->Visible() || !hint->HintWindow())
        return;
    QWidget *window = hint->HintWindow();
    const QPoint caret = e.viewport()->mapToGlobal(e.TextToPixelPoint(e.CurrentPosition()));
    if (window->geometry().contains(caret))
        window->move(window->x(), caret.y() + e.fontMetrics().height());
}

} // namespace documents

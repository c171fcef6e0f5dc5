/*
 * Works out what lies at an editor's caret (language, word, neighbouring tokens, enclosing tag or
 * style rule) and keeps the answer until the caret, selection, document type or text changes.
 * GetCodeData first compares the stored caret and selection with the editor's; on a miss it reads
 * the tokens on both sides, derives the language from the parser state and searches a bounded
 * piece of text around the caret. Positions found in that piece are shifted by its Base before
 * they are cached. The comparison does not look at the text itself, so the owner has to call
 * TextChanged after an edit.
 */
#include "documents/codedata/codedata.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "language/langutil.h"
#include "language/langutil_style.h"

#include <algorithm>
#include <climits>

namespace documents {

namespace {

// Stepping back over plain text for the token before the caret stops after
// this many lines or characters: a long text file is all plain text, and the
// answer there is plain text anyway.
constexpr int kStepBackLines = 200;
constexpr int kStepBackChars = 64 * 1024;

// Misspelled words carry their token's code plus this.
constexpr int kMisspelledBase = 0x7FFF;

constexpr language::TCharSet csCssWord = language::TCharSet("-_") + language::csAlnum;
constexpr language::TCharSet csPhpWord = language::TCharSet("_") + language::csAlnum;

// Null when the editor has no parser or one of another class; callers test for that before they
// use Tokens or States.
editor::TEasyParser *ruleParser(const editor::TCustomEasyEdit &Editor)
{
    return dynamic_cast<editor::TEasyParser *>(Editor.Parser());
}

// The character index (0-based, at most the line's length) of a caret column.
int charIndex(const editor::TCustomEasyEdit &Editor, int Line, int Column)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    if (Line < 0 || Line >= lines.Count())
        return 0;
    const int length = lines.LineLength(Line);
    // The clamp covers a caret standing in the empty space behind a line: on a line of 5
    // characters the result never exceeds 5, whatever the column.
    return std::clamp(Editor.GetRealChar(Line, std::max(Column, 0)), 0, length);
}

// The style name of the character at a 1-based index of a line, as the
// language routines read token styles; see TCodeData::GetTokenByPos.
QString styleAt(const editor::TCustomEasyEdit &Editor, int Line, int Index, bool Exact)
{
    editor::TEasyParser *parser = ruleParser(Editor);
    if (!parser)
        return QString();
    const QStringList &tokens = parser->Tokens();
    const int count = int(tokens.size());
    // A style the parser does not list gives -1 here. That does no harm below, because a negative
    // code already makes the loop step back.
    const int none = tokens.indexOf(QStringLiteral("tnone"));
    const int blank = tokens.indexOf(QStringLiteral("twhitespace"));
    const editor::TEasyStrings &lines = *Editor.Lines();
    if (Line < 0 || Line >= lines.Count())
        return QStringLiteral("tnone");
    // Far ahead of the parse the codes come from a guessed start, as the view shows them:
    // a caret that jumps to the end of a big document must not wait for its whole parse.
    Editor.EditSource()->ParseForView(Line, Line);

    // Turns a stored code into an index into tokens, or -1 for a character without a usable one.
    auto codeAt = [&](int y, int i) {
        int code = lines.GetData(y, i);
        if (code == editor::EasyNoCode)
            return -1;
        // The base comes off only if the result is a real token index. With 40 tokens, 32772
        // (0x7FFF + 5) becomes 5, while 45 would go negative, is left alone and ends as -1.
        if (code >= count && code - kMisspelledBase >= 0 && code - kMisspelledBase < count)
            code -= kMisspelledBase;
        return code < count ? code : -1;
    };
    const int length = lines.LineLength(Line);
    int y = Line;
    // An index past the end reads the last character's code. Index itself stays unchanged for the
    // fallback at the bottom, which must still know that the place was behind the line.
    int i = std::min(Index, length);
    int code = codeAt(y, i);
    if (!Exact) {
        int crossed = 0;
        int stepped = 0;
        while (code < 0 || code == none || code == blank) {
            if (++stepped > kStepBackChars)
                break;
            if (--i < 1) {
                if (--y < 0 || ++crossed > kStepBackLines)
                    break;
                // One past the last character, because the next pass decrements before it reads.
                // An empty line gives 1, drops to 0 there and moves on to the line above. The code
                // is still the old one, so the loop condition holds.
                i = lines.LineLength(y) + 1;
                continue;
            }
            code = codeAt(y, i);
        }
    }
    if (code >= 0 && code != kMisspelledBase)
        return tokens.at(code);
    // Without this test an index behind an empty line would be reported as whitespace instead of
    // plain text.
    if (length == 0)
        return QStringLiteral("tnone");
    return Index > length ? QStringLiteral("twhitespace") : QStringLiteral("tnone");
}

// The word of a character set around a 1-based text position: from the
// character there (the one before the caret) left while the set holds, then
// right; the run that starts at the caret when that character is not in it.
QString wordAround(const QString &Text, int Pos, const language::TCharSet &Set)
{
    // In "a color: b" with Pos 4 the character before the caret is the first "o"; s walks left to
    // 3, e walks right to 8 at the colon, and the result is the 5 characters "color".
    int s = Pos;
    if (s >= 1 && s <= Text.size() && Set.has(Text.at(s - 1))) {
        while (s > 1 && Set.has(Text.at(s - 2)))
            --s;
    } else {
        // Also the way for Pos 0, where nothing precedes the caret. If the character after the
        // caret is not in the set either, e stays at s and the word is empty.
        s = Pos + 1;
    }
    int e = s;
    while (e <= Text.size() && Set.has(Text.at(e - 1)))
        ++e;
    return Text.mid(s - 1, e - s);
}

} // namespace

// Without a selection the rectangle is not consulted, so whatever it holds cannot make two such
// keys differ. The type is part of the key because the same rectangle can be selected in different
// modes.
TCodeData::TSelectionKey TCodeData::selectionKey(const editor::TCustomEasyEdit &Editor)
{
    if (Editor.SelType() == editor::TEasySelType::slNone)
        return {};
    const editor::TRect &r = Editor.SelRect();
    return {int(Editor.SelType()), r.Left, r.Top, r.Right, r.Bottom};
}

// There is no default label, so a compiler that checks enum switches can point out a language
// added later without a name.
QString LanguageName(TLanguageType Language)
{
    switch (Language) {
    case TLanguageType::ltHtml:
        return QStringLiteral("HTML");
    case TLanguageType::ltXml:
        return QStringLiteral("XML");
    case TLanguageType::ltCss:
        return QStringLiteral("CSS");
    case TLanguageType::ltJavaScript:
        return QStringLiteral("JavaScript");
    case TLanguageType::ltWml:
        return QStringLiteral("WML");
    case TLanguageType::ltPhp:
        return QStringLiteral("PHP");
    case TLanguageType::ltAsp:
        return QStringLiteral("ASP");
    case TLanguageType::ltRuby:
        return QStringLiteral("Ruby");
    case TLanguageType::ltSmarty:
        return QStringLiteral("Smarty");
    case TLanguageType::ltCSharp:
        return QStringLiteral("C#");
    case TLanguageType::ltTwig:
        return QStringLiteral("Twig");
    case TLanguageType::ltNone:
        break;
    }
    return QString();
}

// The order of the tests decides: a name that starts with "Php" is PHP even if "Css" occurs in it,
// and "Css" anywhere wins over a leading "Js". An empty state name matches no test and falls
// through to the document type.
TLanguageType LanguageOfState(const QString &StateName, int DocType)
{
    if (StateName.startsWith(QLatin1String("Php")))
        return TLanguageType::ltPhp;
    if (StateName.contains(QLatin1String("Css")))
        return TLanguageType::ltCss;
    // Has to come before the "Js" test, which would match these names too.
    if (StateName.startsWith(QLatin1String("JsJsx")))
        return TLanguageType::ltHtml;
    if (StateName.startsWith(QLatin1String("Js")) || StateName.startsWith(QLatin1String("MdJs")))
        return TLanguageType::ltJavaScript;
    switch (DocType) {
    case dtXML:
        return TLanguageType::ltXml;
    case dtCSS:
    case dtSass:
    case dtLess:
        return TLanguageType::ltCss;
    case dtJavaScript:
        return TLanguageType::ltJavaScript;
    case dtHTML:
    case dtPHP:
    case dtSVG:
        return TLanguageType::ltHtml;
    default:
        return TLanguageType::ltNone;
    }
}

TCodeData::TCodeData(editor::TCustomEasyEdit &Editor, int DocType)
    : FEditor(Editor), FDocType(DocType)
{
    // Both parsers share one list, so FParams belongs to whichever ran last. The pointers lead
    // into this object; a copied TCodeData would still point at the list of the first one, hence
    // the deleted copy operations.
    FCache.HtmlTagData.Params = &FParams;
    FCache.CssData.Params = &FParams;
}

void TCodeData::SetDocType(int DocType)
{
    // The type decides the language where the state name does not, so the answer may change. The
    // text pieces do not depend on it and are kept.
    if (FDocType != DocType) {
        FDocType = DocType;
        ResetCodeDataCache();
    }
}

void TCodeData::ResetCodeDataCache()
{
    // Assigning a fresh TCodeStatusData instead would also drop the Params pointers set in the
    // constructor.
    FCache.Valid = false;
    FCache.LanguageType = TLanguageType::ltNone;
    FCache.CodeWord.clear();
    FCache.TokenPrev.clear();
    FCache.TokenNext.clear();
    FCache.HtmlTagData.TagName.clear();
    FCache.HtmlTagData.TagStart = 0;
    FCache.HtmlTagData.TagEnd = 0;
    FParams.clear();
    FCachedCaret = QPoint(-1, -1);
}

void TCodeData::TextChanged()
{
    ResetCodeDataCache();
    ++FGeneration;
    FNear = TNearCache();
    FNearList = TNearCache();
    // Must follow the two assignments, which would otherwise clear the flag again.
    FNear.AfterEdit = FNearList.AfterEdit = true;
}

// Returns the piece in Cache if place and text are unchanged. Otherwise it is read directly after
// an edit, cut from the wider piece if that covers it, or cut from a newly read wider piece.
const TNearText &TCodeData::nearAt(QPoint At, int Chars, TNearCache &Cache) const
{
    const editor::TEasyStrings &lines = *FEditor.Lines();
    // An edit we were not told about changes the line count or the line's length
    // more often than not; the owner's notice keeps the piece honest otherwise.
    const int length = lines.LineLength(At.y());
    if (!Cache.Valid || Cache.At != At || Cache.Generation != FGeneration ||
        Cache.Lines != lines.Count() || Cache.LineLength != length) {
        const qint64 place = LinearOffsetOf(FEditor, At);
        if (Cache.AfterEdit) {
            // Typing changes the text under every piece read: the wider one would be
            // read again on the next key, for nothing.
            Cache.Near = ReadNearText(FEditor, At, Chars, Chars);
            // With both flags down, the next miss without an edit reads the wider piece, and caret
            // moves after that can be cut from it.
            Cache.WideValid = Cache.AfterEdit = false;
        } else if (!Cache.WideValid || Cache.Lines != lines.Count() ||
                   !CutNearText(Cache.Wide, place, Chars, Chars, Cache.Near)) {
            // For 65536 characters this reads 98304 on each side, so the caret can move roughly
            // 32768 characters either way before the lines are read again.
            const int wide = Chars + Chars / 2;
            Cache.Wide = ReadNearText(FEditor, At, wide, wide);
            Cache.WideValid = CutNearText(Cache.Wide, place, Chars, Chars, Cache.Near);
            // Near is filled on every path, so the cache may be marked valid below.
            if (!Cache.WideValid)
                Cache.Near = ReadNearText(FEditor, At, Chars, Chars);
        }
        Cache.At = At;
        Cache.Generation = FGeneration;
        Cache.Lines = lines.Count();
        Cache.LineLength = length;
        Cache.Valid = true;
    }
    return Cache.Near;
}

// The reference leads into the cache: a later call with another caret or text overwrites what it
// shows.
const TNearText &TCodeData::Near() const
{
    return nearAt(FEditor.CurrentPosition(), kNearCodeChars, FNear);
}

const TNearText &TCodeData::NearSelection() const
{
    const QPoint at = FEditor.SelType() == editor::TEasySelType::slNone
                          ? FEditor.CurrentPosition()
                          : QPoint(FEditor.SelRect().Left, FEditor.SelRect().Top);
    // A cache of its own, so that alternating with Near, which has another size and often another
    // place, does not make both read again.
    return nearAt(at, kNearListChars, FNearList);
}

namespace {

// Position 12 in a piece with Base 1000 becomes 1012, still 1-based. The sum is formed in 64 bits
// and held at INT_MAX because the fields are int.
void moveBy(int &Position, qint64 Base)
{
    if (Position > 0)
        Position = int(std::min<qint64>(Position + Base, INT_MAX));
}

} // namespace

// Call once per parse: moved positions look like any others, and a second call would add Base
// again.
void MoveTagData(language::TTagData &Data, qint64 Base)
{
    for (int *p : {&Data.TagStart, &Data.TagEnd, &Data.SearchParamStart, &Data.SearchValueStart})
        moveBy(*p, Base);
}

void MoveStyleData(language::TStyleData &Data, qint64 Base)
{
    for (int *p : {&Data.StyleStart, &Data.StyleEnd, &Data.SearchParamStart, &Data.SearchValueStart,
                   &Data.LastParamEnd})
        moveBy(*p, Base);
}

bool TCodeData::cacheMatchesCaret() const
{
    return FCache.Valid && FCachedCaret == FEditor.CurrentPosition() &&
           FCachedSelection == selectionKey(FEditor);
}

QString TCodeData::GetTokenByPos(int X, int Y, bool Exact) const
{
    // The 0-based index at a column equals the 1-based index of the character before it, so it is
    // passed on as it is: index 2 in "abc" means "b".
    return styleAt(FEditor, Y, charIndex(FEditor, Y, X), Exact);
}

QString TCodeData::GetCurrentToken(bool AcceptNone, bool Before) const
{
    const QPoint caret = FEditor.CurrentPosition();
    const editor::TEasyStrings &lines = *FEditor.Lines();
    const int index = charIndex(FEditor, caret.y(), caret.x());
    // AcceptNone is handed on as Exact: when true, plain text and blanks are answers in themselves
    // and nothing is stepped over.
    if (Before)
        return styleAt(FEditor, caret.y(), index, AcceptNone);
    // One linear position further: the character at the caret, or the first
    // character of the next line that has any.
    if (caret.y() < lines.Count() && index < lines.LineLength(caret.y()))
        return styleAt(FEditor, caret.y(), index + 1, AcceptNone);
    if (caret.y() + 1 >= lines.Count())
        return styleAt(FEditor, caret.y(), index + 1, AcceptNone);
    int y = caret.y() + 1;
    // Stops at the last line even if that is empty, so y stays a valid line.
    while (y < lines.Count() - 1 && lines.LineLength(y) == 0)
        ++y;
    return styleAt(FEditor, y, 1, AcceptNone);
}

QString TCodeData::StateAtCaret() const
{
    editor::TEasyParser *parser = ruleParser(FEditor);
    if (!parser || parser->States().isEmpty())
        return QString();
    const QPoint caret = FEditor.CurrentPosition();
    const editor::TEasyStrings &lines = *FEditor.Lines();
    if (lines.Count() == 0)
        return parser->States().value(0);
    const int y = std::clamp(caret.y(), 0, lines.Count() - 1);
    // If the caret's line had to be clamped, its column says nothing about line y; the huge column
    // ends up at that line's end.
    const int index = charIndex(FEditor, y, caret.y() == y ? caret.x() : INT_MAX / 2);
    const editor::TEasyParseCursor cursor = FEditor.EditSource()->CursorAt(y, index);
    return parser->States().value(editor::TEasyParser::PlainState(cursor.State));
}

TLanguageType TCodeData::GetCodeData(QString &Word, bool AdvancedTagStartSearch)
{
    if (cacheMatchesCaret()) {
        Word = FCache.CodeWord;
        return FCache.LanguageType;
    }
    ResetCodeDataCache();
    Word.clear();
    // Leaves Valid false, so the next call looks for the parser again.
    if (!ruleParser(FEditor))
        return TLanguageType::ltNone;

    // The two differ on purpose in mode: prev may come from an earlier line, next is exactly the
    // neighbouring character and may be plain text.
    const QString prev = GetCurrentToken(false, true);
    const QString next = GetCurrentToken(true, false);
    const QString state = StateAtCaret();
    const TLanguageType language = LanguageOfState(state, FDocType);
    const QPoint caret = FEditor.CurrentPosition();

    if (language == TLanguageType::ltHtml) {
        // Comments, entities and declarations are never inside a tag; a caret
        // right after a ">" is outside the tag that ended there.
        const bool possible =
            prev != QLatin1String("tcomment") && prev != QLatin1String("tentity") &&
            prev != QLatin1String("tdirective") && prev != QLatin1String("tcdata");
        if (possible) {
            const TNearText &near = Near();
            const QString &text = near.Text;
            const int offset = near.Place;
            const bool afterTagEnd =
                offset > 0 && offset <= text.size() && text.at(offset - 1) == u'>';
            if (!afterTagEnd) {
                const int start = AdvancedTagStartSearch
                                      ? language::FindTagStartSkipQuotes(text, offset)
                                      : language::FindTagStart(text, offset);
                if (start > 0) {
                    // TagStart has to be set before the parse, which works in piece positions;
                    // only afterwards may they be moved to document offsets.
                    FCache.HtmlTagData.TagStart = start;
                    language::ParseTagData(text, FCache.HtmlTagData);
                    MoveTagData(FCache.HtmlTagData, near.Base);
                    Word = FCache.HtmlTagData.TagName;
                }
            }
        }
    } else if (language == TLanguageType::ltCss) {
        const TNearText &near = Near();
        const int brace = language::FindRuleOpenBrace(near.Text, near.Place);
        if (brace > 0) {
            FCache.CssData.StyleStart = brace;
            FCache.CssData.SearchParam.clear();
            language::ParseStyleData(near.Text, FCache.CssData, -1);
            MoveStyleData(FCache.CssData, near.Base);
        }
        // Does not depend on brace, so a word outside a rule is found too. Since prev steps back
        // over blanks, the caret may stand behind a space; wordAround then takes the run starting
        // at the caret, which can be empty.
        if (prev == QLatin1String("tcssresword") || prev == QLatin1String("tcssfunction"))
            Word = wordAround(near.Text, near.Place, csCssWord);
    } else if (language == TLanguageType::ltPhp) {
        if (prev == QLatin1String("tphpident") || prev == QLatin1String("tphpresword") ||
            prev == QLatin1String("tident") || prev == QLatin1String("tresword"))
            Word = wordAround(Near().Text, Near().Place, csPhpWord);
    }

    // Languages without a branch above, such as JavaScript and XML, arrive with an empty word and
    // are cached just the same.
    FCache.Valid = true;
    FCache.CodeWord = Word;
    FCache.TokenPrev = prev;
    FCache.TokenNext = next;
    FCache.LanguageType = language;
    FCachedCaret = caret;
    FCachedSelection = selectionKey(FEditor);
    return language;
}

TLanguageType GetActiveCodeData(QString &Word)
{
    TChildForm *form = GetActiveChild();
    if (!form)
        return TLanguageType::ltNone;
    return form->GetCodeData(Word, false);
}

const TCodeStatusData *GetActiveCodeDataCache()
{
    TChildForm *form = GetActiveChild();
    if (!form)
        return nullptr;
    QString word;
    // Brings the cache up to date first; the word is not needed. The pointer leads into the
    // window's own data, so it must not outlive the window, and later queries change what it
    // shows.
    form->GetCodeData(word, false);
    return &form->CodeData().Cache();
}

} // namespace documents

#pragma once

// What lies at the caret of a document window: the language the text is in
// there, the word that language cares about, the highlighter's token before
// and after the caret, and the tag or style rule that encloses it. Commands,
// their enabling, completion, the CSS toolbar and the plug-ins all ask, often
// several times for one caret position, so the answer is kept until the caret
// or the text changes.
//
// Our rule scripts share token names between the languages of a page (a
// script's keyword and a PHP keyword are both "tresword"), so the language is
// read from the highlighter's state at the caret instead: the states of the
// style, script and server-code parts of a page are named after them.

#include "documents/codedata/neartext.h"
#include "language/langutil.h"
#include "language/langutil_style.h"

#include <QPoint>

#include <QString>
#include <QStringList>
#include <array>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// The language at the caret. Not a document type: the codes overlap with the
// type codes (9 is PHP as a type but template code as a language), so the two
// never mix without a cast.
enum class TLanguageType : int {
    ltNone = 0,
    ltHtml = 1,
    ltXml = 2,
    ltCss = 3,
    ltJavaScript = 4,
    ltWml = 5,
    ltPhp = 6,
    ltAsp = 7,
    ltRuby = 8,
    ltSmarty = 9,
    ltCSharp = 10,
    ltTwig = 11,
};

// "HTML", "CSS", ...; empty for none.
QString LanguageName(TLanguageType Language);

// The language of a highlighter state of a document of the given type:
// "Php..." states are PHP, "...Css..." style-sheet code, "Js..." script code
// (JSX markup inside it counts as markup), everything else follows the type.
TLanguageType LanguageOfState(const QString &StateName, int DocType);

struct TCodeStatusData {
    bool Valid = false;
    TLanguageType LanguageType = TLanguageType::ltNone;
    QString CodeWord;
    QString TokenPrev; // the token before the caret, stepping back over blanks
    QString TokenNext; // the token just after the caret
    language::TTagData HtmlTagData;
    language::TStyleData CssData;
};

// The caret cache of one editor. The owner tells it about text changes
// (TextChanged); a caret or selection change is noticed by itself. Everything it
// reads comes from the text near the caret (TNearText), never from a copy of the
// whole document: it is asked after every key and every caret move. Positions in
// the cached tag and rule are the editor's linear offsets, 1-based.
class TCodeData {
public:
    TCodeData(editor::TCustomEasyEdit &Editor, int DocType = 0);
    TCodeData(const TCodeData &) = delete;
    TCodeData &operator=(const TCodeData &) = delete;

    void SetDocType(int DocType);
    int DocType() const { return FDocType; }

    // The language at the caret and its word; fills the cache. With
    // AdvancedTagStartSearch, quoted ">" characters do not end a tag.
    TLanguageType GetCodeData(QString &Word, bool AdvancedTagStartSearch = false);
    // Forgets the answer (the text snapshot stays).
    void ResetCodeDataCache();
    // The text changed: the answer and the text snapshot go.
    void TextChanged();
    const TCodeStatusData &Cache() const { return FCache; }
    // The attribute or declaration list the cached tag or rule points at.
    const QStringList &CacheStrings() const { return FParams; }

    // The token style name at a text point (column, line): the character
    // before the column, stepping back over blanks and plain text unless
    // Exact.
    QString GetTokenByPos(int X, int Y, bool Exact) const;
    // The token before the caret (Before) or just after it.
    QString GetCurrentToken(bool AcceptNone, bool Before) const;
    // The highlighter state just before the caret (its name), empty without
    // a rule-script highlighter.
    QString StateAtCaret() const;

    // The text around the caret (kNearCodeChars on each side), as the language
    // routines read it: CR LF between lines, Base its place in the whole text.
    // Read once per caret position and text.
    const TNearText &Near() const;
    // The text around the selection's start (the caret without a selection),
    // kNearListChars on each side: what completion reads, its lists included.
    const TNearText &NearSelection() const;

private:
    struct TNearCache {
        TNearText Near;
        // Read with half the bound again on each side: caret moves within it are
        // answered by cutting the piece out of it instead of reading the lines again.
        TNearText Wide;
        bool WideValid = false;
        bool AfterEdit = false; // the text changed since the last read
        QPoint At{-1, -1};
        quint64 Generation = 0;
        int Lines = -1;
        int LineLength = -1;
        bool Valid = false;
    };
    const TNearText &nearAt(QPoint At, int Chars, TNearCache &Cache) const;
    bool cacheMatchesCaret() const;
    using TSelectionKey = std::array<int, 5>;
    static TSelectionKey selectionKey(const editor::TCustomEasyEdit &Editor);

    editor::TCustomEasyEdit &FEditor;
    int FDocType = 0;
    TCodeStatusData FCache;
    QStringList FParams;
    // Where the cached answer was computed.
    QPoint FCachedCaret{-1, -1};
    TSelectionKey FCachedSelection{};
    // Counts the text changes the owner reports.
    quint64 FGeneration = 0;
    mutable TNearCache FNear;
    mutable TNearCache FNearList;
};

// The positions of a tag or rule parsed from a piece of text, moved by Base (the
// piece's place in the whole text); unset positions (0) stay unset.
void MoveTagData(language::TTagData &Data, qint64 Base);
void MoveStyleData(language::TStyleData &Data, qint64 Base);

// The language and word at the caret of the active document window (no
// advanced tag search); ltNone, and Word untouched, without a window.
TLanguageType GetActiveCodeData(QString &Word);
// The caret cache of the active window after GetActiveCodeData; null without
// a window.
const TCodeStatusData *GetActiveCodeDataCache();

} // namespace documents

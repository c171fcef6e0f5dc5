#pragma once

// The colour page works on copies of the program's highlighters, so that
// nothing the user tries reaches the editors before Apply; colour scheme
// files (".xsc") carry the twelve editor colours and every token style.

#include "foundation/constants.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace editor {
class TEasyEditorParser;
}

namespace shell {

struct TStyleCopy {
    QString Name;
    QString Description;
    int Color = 0;     // background
    int FontColor = 0; // text
    int FontStyle = 0; // foundation::kFont... bits
    bool operator==(const TStyleCopy &) const = default;
};

struct THighlighterCopy {
    QString Name;          // the language, as the language box and schemes name it
    QString ComponentName; // the program highlighter it copies ("CSSParser")
    int Tag = 0;           // 1: the highlighter runs on the user's own rule script
    QStringList Rules;
    QStringList Tokens;
    QList<TStyleCopy> Styles; // by index; the first Tokens.size() belong to the tokens

    // The styles that belong to tokens (the fixed editor styles follow them).
    int TokenStyleCount() const { return int(qMin(Tokens.size(), Styles.size())); }
    int StyleIndex(const QString &StyleName) const;
    TStyleCopy *Style(const QString &StyleName);
    // An HTML-family highlighter: its styles may recolour the HTML parts of
    // the other languages.
    bool IsHtmlFamily() const;
    bool operator==(const THighlighterCopy &) const = default;
};

THighlighterCopy CopyHighlighter(editor::TEasyEditorParser &Parser);
// Colours and descriptions go back by index; the rules are the program's own
// and are not touched.
void CopyBackHighlighter(const THighlighterCopy &Copy, editor::TEasyEditorParser &Parser);

// Gives S's colours and font style to every style of every copy that has the
// token's name or S's description; styles of languages embedded in HTML
// (described "HTML ...") change only when the source is HTML-family.
void ApplyStyleToAllOther(QList<THighlighterCopy> &Copies, const TStyleCopy &S,
                          const QString &TokenName, bool HtmlFamily);

// The twelve swatches by their scheme names, in file order.
struct TSwatchField {
    const char *Name;
    int foundation::TEditorColors::*Field;
};
const QList<TSwatchField> &SwatchFields();

// Writes a scheme through the checked writer; false (with Error) when the
// file could not be written, the old file then stays as it was.
bool SaveColorScheme(const QString &FileName, const foundation::TEditorColors &Swatches,
                     const QList<THighlighterCopy> &Copies, QString *Error);
// Reads a scheme into the swatches and the copies. A file that is missing,
// unreadable or holds no scheme at all changes nothing and says why.
bool LoadColorScheme(const QString &FileName, foundation::TEditorColors &Swatches,
                     QList<THighlighterCopy> &Copies, QString *Error);

} // namespace shell

// Tag text, tag letter case, number fields, colours, filters, help pages and
// caret positions, for the tag dialogs and the editor.

#include "foundation/proclib.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cctype>

namespace foundation {

// ---------------------------------------------------------------------------
// Tag text

void AddAttr(QString &Tag, const QString &Name, const QString &Value)
{
    // The leading blank lets calls follow one another on a tag that is still open. The value goes
    // in as it stands, so callers must pass it with any double quote already encoded.
    Tag += u' ' + Name + QLatin1String("=\"") + Value + u'"';
}

void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        AddAttr(Tag, Name, Value);
}

// Exactly one of the two strings grows on each call. Tag gets the attribute when there is a value
// and Flag is off; otherwise Other gets it, even with an empty value.
void AddAttrOrPlaceholder(QString &Tag, QString &Other, bool Flag, const QString &Value,
                          const QString &Name)
{
    if (!Value.isEmpty() && !Flag)
        AddAttr(Tag, Name, Value);
    else
        AddAttr(Other, Name, Value);
}

void CloseTagText(QString &Tag, bool XHTML)
{
    Tag += XHTML ? QLatin1String(" />") : QLatin1String(">");
}

// Takes the first line off List and splits it at its first "=", so "href=a=b" gives the name
// "href" and the value "a=b". An empty Name tells the caller's loop to stop. Each line needs its
// CR LF: a last line without one is not read and stays in List.
void ReadAttributeLine(QString &List, QString &Name, QString &Value)
{
    Name.clear();
    Value.clear();
    if (List.isEmpty())
        return;
    const qsizetype Br = List.indexOf(QLatin1String("\r\n"));
    if (Br < 0)
        return;
    Name = List.left(Br);
    List.remove(0, Br + 2);
    const qsizetype Eq = Name.indexOf(u'=');
    if (Eq >= 0) {
        Value = Name.mid(Eq + 1);
        Name.truncate(Eq);
    }
    // A blank line in the middle must not end the reader's loop.
    if (Name.isEmpty() && !List.isEmpty())
        Name = QStringLiteral("*unknown*");
}

// ---------------------------------------------------------------------------
// Tag letter case

namespace {

bool isSpecialTag(const QString &T)
{
    return T.startsWith(QLatin1String("<!--")) || T.startsWith(QLatin1String("<%")) ||
           T.startsWith(QLatin1String("<?"));
}

QString convert(const QString &S, bool Upper)
{
    return Upper ? S.toUpper() : S.toLower();
}

QString tagKeepValues(const QString &TagText, bool Upper)
{
    if (isSpecialTag(TagText))
        return TagText;
    QString R;
    R.reserve(TagText.size());
    qsizetype Pos = 0;
    while (Pos < TagText.size()) {
        const qsizetype Eq = TagText.indexOf(QLatin1String("=\""), Pos);
        if (Eq < 0) {
            R += convert(TagText.mid(Pos), Upper);
            break;
        }
        R += convert(TagText.mid(Pos, Eq + 2 - Pos), Upper);
        Pos = Eq + 2;
        const qsizetype Quote = TagText.indexOf(u'"', Pos);
        // Without a closing quote the rest of the text counts as value. Pos then reaches the end
        // and the loop stops.
        const qsizetype End = Quote < 0 ? TagText.size() : Quote;
        R += TagText.mid(Pos, End - Pos);
        Pos = End; // the closing quote begins the next piece
    }
    return R;
}

QString tagName(const QString &TagText, bool Upper)
{
    if (isSpecialTag(TagText))
        return TagText;
    const qsizetype Blank = TagText.indexOf(u' ');
    if (Blank < 0)
        return convert(TagText, Upper);
    // Only the part up to the first blank is the name. A tag without a blank, such as a closing
    // tag, is converted whole.
    return convert(TagText.left(Blank + 1), Upper) + TagText.mid(Blank + 1);
}

} // namespace

QString LowerCaseTagKeepValues(const QString &TagText)
{
    return tagKeepValues(TagText, false);
}
QString UpperCaseTagKeepValues(const QString &TagText)
{
    return tagKeepValues(TagText, true);
}
QString UpperCaseTagName(const QString &TagText)
{
    return tagName(TagText, true);
}
QString LowerCaseTagName(const QString &TagText)
{
    return tagName(TagText, false);
}

// Copies the text between tags unchanged and hands each tag to tagName or tagKeepValues. InScript
// carries over from one piece to the next, so that script code is copied as plain text up to its
// closing tag.
QString ChangeTagsCase(const QString &Text, bool Upper, bool NamesOnly)
{
    static const QString ScriptEnd = QStringLiteral("</script>");
    QString R;
    R.reserve(Text.size());
    bool InScript = false;
    qsizetype Pos = 0;
    while (Pos < Text.size()) {
        // Script content is not markup: a "<" in "a < b" must not start a tag
        // that would swallow the closing script tag, so inside a script the
        // next piece is the closing tag itself.
        const qsizetype Lt = InScript
                                 ? Text.indexOf(QLatin1String("</script"), Pos, Qt::CaseInsensitive)
                                 : Text.indexOf(u'<', Pos);
        if (Lt < 0) {
            R += Text.mid(Pos);
            break;
        }
        R += Text.mid(Pos, Lt - Pos);
        // End is the index just past the piece. Closing starts its search after the opening mark,
        // Skip characters on, so that the mark's own characters cannot be taken for the end. If
        // the end is missing, only Fallback characters are taken and scanning goes on right behind
        // them, which keeps the tags that follow convertible.
        qsizetype End;
        auto Closing = [&](const char *Close, qsizetype Skip, qsizetype Fallback) {
            const qsizetype E = Text.indexOf(QLatin1String(Close), Lt + Skip);
            return E < 0 ? Lt + Fallback : E + qsizetype(qstrlen(Close));
        };
        if (Text.mid(Lt, 2) == QLatin1String("<?")) {
            End = Closing("?>", 2, 1);
        } else if (Text.mid(Lt, 2) == QLatin1String("<%")) {
            End = Closing("%>", 2, 1);
        } else if (Text.mid(Lt, 4) == QLatin1String("<!--")) {
            End = Closing("-->", 4, 2);
        } else {
            const qsizetype Gt = Text.indexOf(u'>', Lt + 1);
            End = Gt < 0 ? Text.size() : Gt + 1;
        }
        const QString Piece = Text.mid(Lt, End - Lt);
        if (InScript && Piece.compare(ScriptEnd, Qt::CaseInsensitive) != 0)
            R += Piece;
        else if (NamesOnly)
            R += tagName(Piece, Upper);
        else
            R += tagKeepValues(Piece, Upper);
        // Must run after the piece is written, since the branches above need the state from before
        // this piece. An opening script tag switches the state on and the closing one switches it
        // off.
        InScript = (InScript || Piece.startsWith(QLatin1String("<script"), Qt::CaseInsensitive)) &&
                   !Piece.startsWith(ScriptEnd, Qt::CaseInsensitive);
        Pos = End;
    }
    return R;
}

// ---------------------------------------------------------------------------
// Number fields

void FilterDigitKey(QChar &Key)
{
    // isDigit also accepts digits of other scripts, so the code limit narrows it to 0 to 9.
    // Backspace passes too; other keys are turned into a null character, with a beep.
    if (Key.isDigit() && Key.unicode() < 128)
        return;
    if (Key == u'\b')
        return;
    Key = QChar(0);
    QApplication::beep();
}

// Characters that do not fit are skipped, not treated as an end: "-12px" gives "-12" and "1.2.3"
// gives "1.23". A minus counts only as the very first character.
QString ExtractDigits(const QString &S)
{
    QString R;
    bool Dot = false;
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S[I];
        if (C >= u'0' && C <= u'9') {
            R += C;
        } else if (C == u'-' && I == 0) {
            R += C;
        } else if (C == u'.' && !Dot) {
            // Sizes such as 1.5em keep their fraction.
            R += C;
            Dot = true;
        }
    }
    return R;
}

// Skips a leading minus, digits and dots and returns the trimmed rest: "1.5em" gives "em", "10 px"
// gives "px" and "auto" comes back whole.
QString ExtractUnit(const QString &S)
{
    qsizetype I = S.startsWith(u'-') ? 1 : 0;
    while (I < S.size() && ((S[I] >= u'0' && S[I] <= u'9') || S[I] == u'.'))
        ++I;
    return S.mid(I).trimmed();
}

bool IsIntegerText(const QString &S)
{
    const qsizetype Start = S.startsWith(u'-') ? 1 : 0;
    // Rejects both the empty text and a lone minus. Length is not limited, so a text that passes
    // may still be too large for an int.
    if (S.size() == Start)
        return false;
    for (qsizetype I = Start; I < S.size(); ++I)
        if (S[I] < u'0' || S[I] > u'9')
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Colours, filters and help

quint32 HtmlColorToColor(const QString &S)
{
    constexpr quint32 White = 0xFFFFFF;
    QString T = S;
    if (T.isEmpty() || T == QLatin1String("#"))
        return White;
    // The short form doubles each digit, so "#F80" becomes "FF8800".
    if (T.size() == 3 || (T.size() == 4 && T.startsWith(u'#'))) {
        const QString D = T.right(3);
        T = QString(2, D[0]) + QString(2, D[1]) + QString(2, D[2]);
    }
    if (T.startsWith(u'#'))
        T.remove(0, 1);
    if (T.size() < 6)
        return White;
    bool Ok = false;
    const quint32 RGB = T.left(6).toUInt(&Ok, 16);
    // toUInt accepts a sign or "0x"; only six plain hexadecimal digits count.
    for (qsizetype I = 0; I < 6; ++I)
        if (!isxdigit(T[I].unicode() < 128 ? T[I].toLatin1() : 'g'))
            Ok = false;
    if (!Ok)
        return White;
    const quint32 R = (RGB >> 16) & 0xFF, G = (RGB >> 8) & 0xFF, B = RGB & 0xFF;
    // The result holds red in the lowest byte, so FF8800 turns into 0x0088FF.
    return (B << 16) | (G << 8) | R;
}

// Returns the 1-based position of the description and mask pair that fits Ext, or 0 when Filter
// has no bar. The match is a case-sensitive substring test, so "htm" also fits "*.html". An empty
// Ext looks for a mask of a single character and otherwise ends at the last pair.
int GetFilterIndexForExt(const QString &Ext, const QString &Filter)
{
    const QString E = Ext.isEmpty() ? QStringLiteral("*") : Ext;
    int Count = 0, Result = 0;
    QString Rest = Filter;
    for (;;) {
        const qsizetype Bar = Rest.indexOf(u'|');
        if (Bar < 0)
            break;
        Rest.remove(0, Bar + 1); // the description
        Result = ++Count;
        const qsizetype Next = Rest.indexOf(u'|');
        const QString Mask = Next < 0 ? Rest : Rest.left(Next);
        if (E == QLatin1String("*")) {
            // With an extension that occurs nowhere in the filter, the other branch stops at the
            // first pair, so the result is 1 rather than the last index.
            if (Mask.size() == 1 || Next < 0)
                break;
        } else if (Mask.contains(E) || !Rest.contains(E)) {
            break;
        }
        if (Next < 0)
            break;
        Rest.remove(0, Next + 1);
    }
    return Result;
}

QString HtmlElementHelpUrl(const QString &Element)
{
    const QString Base = QStringLiteral("https://dev.w3.org/html5/spec-author-view/");
    if (Element.isEmpty())
        return Base + QStringLiteral("Overview.html#contents");
    return Base + QStringLiteral("the-%1-element.html#the-%1-element").arg(Element);
}

void ShowHtmlElementHelp(const QString &Element)
{
    QDesktopServices::openUrl(QUrl(HtmlElementHelpUrl(Element)));
}

// ---------------------------------------------------------------------------
// Caret positions

QPoint MinCaretPos(const QPoint &A, const QPoint &B)
{
    return PointAfter(A, B) ? B : A;
}

QPoint MaxCaretPos(const QPoint &A, const QPoint &B)
{
    return PointAfter(A, B) ? A : B;
}

bool SamePoint(const QPoint &A, const QPoint &B)
{
    return A == B;
}

bool PointAfter(const QPoint &A, const QPoint &B)
{
    return A.y() > B.y() || (A.y() == B.y() && A.x() > B.x());
}

// A negative coordinate marks a position as unset. A default QPoint is (0, 0) and therefore counts
// as set.
bool PointIsSet(const QPoint &P)
{
    return P.x() >= 0 && P.y() >= 0;
}

} // namespace foundation

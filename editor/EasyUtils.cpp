/*
 * Supplies the editor's free helper routines for rectangles, screen metrics, UTF-16 detection,
 * keyboard state and strings. Most work only on their arguments; the exception is the three screen
 * globals, which hold defaults until InitScreenInfo fills them. Routines that need the GUI first
 * check that the application object is a QGuiApplication, so they also run in a program without
 * one. String searches count positions from 1 and return 0 for no match.
 */
#include "editor/EasyUtils.h"

#include "platform/AppPaths.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QUrl>

namespace editor {

EEasyListError::EEasyListError(int AIndex)
    : EEasyError(QStringLiteral("List Index out of bounds Index: %1").arg(AIndex)), Index(AIndex)
{
}

int ScreenPixelsPerInchX = 96;
int ScreenPixelsPerInchY = 96;
bool ScreenHighColor = true;

void SwapRectCorners(TRect &R)
{
    std::swap(R.Left, R.Right);
    std::swap(R.Top, R.Bottom);
}

// Tests for the all-zero rectangle, not for an empty one: 5,5,5,5 has no area yet gives false.
bool IsNullRect(const TRect &R)
{
    return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

void InitScreenInfo()
{
    // Screens can be queried only once a QGuiApplication exists; before that, or with no primary
    // screen, the earlier values stay.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        ScreenPixelsPerInchX = qRound(s->logicalDotsPerInchX());
        ScreenPixelsPerInchY = qRound(s->logicalDotsPerInchY());
        ScreenHighColor = s->depth() > 8;
    }
}

bool LooksLikeUtf16(const char *Data, int Len)
{
    // ASCII-heavy text stored as UTF-16 has a zero in every other byte; plain
    // 8-bit text almost never holds zero bytes at all.
    if (Len < 2)
        return false;
    int pairs = Len / 2, zeroOdd = 0, zeroEven = 0;
    for (int i = 0; i + 1 < Len; i += 2) {
        if (Data[i] == 0)
            ++zeroEven;
        if (Data[i + 1] == 0)
            ++zeroOdd;
    }
    // Seven pairs in ten must have their zero on the same side: odd offsets for little-endian
    // text, even ones for big-endian. The bytes 48 00 69 00 make 2 pairs with zeroOdd 2, and 20 >=
    // 14 gives true. An odd last byte is not examined.
    return zeroOdd * 10 >= pairs * 7 || zeroEven * 10 >= pairs * 7;
}

bool IsUnicodeStream(QIODevice *Stream, uint16_t &ByteOrder)
{
    ByteOrder = 0;
    if (!Stream || Stream->size() == 0)
        return false;
    const qint64 start = Stream->pos();
    char bom[2] = {0, 0};
    const qint64 n = Stream->read(bom, 2);
    if (n == 2) {
        // Without a mark this still holds the first two bytes, so a true result means a mark was
        // found only if ByteOrder is 0xFEFF or 0xFFFE.
        ByteOrder = uint16_t(uint8_t(bom[0]) | (uint8_t(bom[1]) << 8));
        if (ByteOrder == 0xFEFF || ByteOrder == 0xFFFE)
            return true;
    }
    Stream->seek(start);
    const QByteArray head = Stream->peek(256);
    Stream->seek(start);
    return LooksLikeUtf16(head.constData(), int(head.size()));
}

bool IsAltDown()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

TShiftState KeyboardShiftState()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    return MouseShiftState(QGuiApplication::queryKeyboardModifiers(), Qt::NoButton);
}

TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                            bool doubleClick)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    // At most one button flag is set, because button names the single button behind the event.
    // Shift with a left double click gives 1 + 8 + 64 = 73.
    if (button == Qt::LeftButton)
        s |= ssLeft;
    else if (button == Qt::RightButton)
        s |= ssRight;
    else if (button == Qt::MiddleButton)
        s |= ssMiddle;
    if (doubleClick)
        s |= ssDouble;
    return s;
}

int PosFrom(QStringView SubStr, QStringView S, int From)
{
    if (From < 1)
        From = 1;
    if (SubStr.isEmpty() || From > S.size())
        return 0;
    // Converts between 1-based positions and Qt's 0-based ones: "ana" in "banana" from 3 searches
    // at index 2, finds index 3 and returns 4.
    const qsizetype i = S.indexOf(SubStr, From - 1);
    return i < 0 ? 0 : int(i) + 1;
}

int LastPos(QStringView SubStr, QStringView S, int From)
{
    const int n = int(SubStr.size());
    if (n == 0 || n > S.size())
        return 0;
    // From is the highest start position allowed, cut back to where SubStr still fits. For "ab" in
    // "abcab" from 5, p starts at 4 and matches there. A From below 1 finds nothing.
    int p = IntMin(From, int(S.size()) - n + 1);
    for (; p >= 1; --p) {
        if (S[p - 1] == SubStr[0] && S.mid(p - 1, n) == SubStr)
            return p;
    }
    return 0;
}

char16_t FoldUnit(char16_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    // Half of a surrogate pair has no case of its own, so letters outside the basic plane compare
    // by exact value.
    if (QChar::isSurrogate(c))
        return c;
    return QChar::toUpper(c);
}

int CompareStrLen(QStringView S, const QChar *Buf, int Len)
{
    if (!Buf || Len < 0)
        Len = 0;
    const int ls = int(S.size());
    const int n = IntMin(ls, Len);
    for (int i = 0; i < n; ++i) {
        const char16_t a = S[i].unicode(), b = Buf[i].unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With equal common parts the shorter string sorts first: "ab" against "abc" gives -1.
    return CompareValues(ls, Len);
}

int CompareTextLen(QStringView S, const QChar *Buf, int Len)
{
    if (!Buf || Len < 0)
        Len = 0;
    const int ls = int(S.size());
    const int n = IntMin(ls, Len);
    for (int i = 0; i < n; ++i) {
        const char16_t a = S[i].unicode(), b = Buf[i].unicode();
        if (a == b)
            continue;
        // Folding goes to upper case, which also decides the order: "a" becomes 65 and sorts
        // before "_" (95), while CompareStrLen puts it after.
        const char16_t fa = FoldUnit(a), fb = FoldUnit(b);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    return CompareValues(ls, Len);
}

void FillWideChar(QChar *Buf, int Count, QChar C)
{
    for (int i = 0; i < Count; ++i)
        Buf[i] = C;
}

QString RemoveLineBreak(const QString &S)
{
    QString r = S;
    // Two rounds remove a CR LF pair, but no more than two characters: "a\n\n\n" keeps one line
    // feed.
    for (int k = 0; k < 2 && !r.isEmpty(); ++k) {
        const QChar c = r.back();
        if (c != u'\r' && c != u'\n')
            break;
        r.chop(1);
    }
    return r;
}

void PadRightTo(QString &S, int Len)
{
    if (S.size() < Len)
        S.append(QString(Len - S.size(), u' '));
}

// Only the space counts as blank, so a tab ends the search. A string of spaces gives its length
// plus 1, and an empty one gives 1.
int FirstNonBlank(QStringView S)
{
    for (int i = 0; i < S.size(); ++i)
        if (S[i] != u' ')
            return i + 1;
    return int(S.size()) + 1;
}

QString DeleteChars(const QString &S, const TCharSet &Set)
{
    QString r;
    r.reserve(S.size());
    // Characters above 255 are always kept, since a TCharSet cannot hold them.
    for (QChar c : S)
        if (!Set.Contains(c))
            r.append(c);
    return r;
}

static bool IsAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool IsEMailAddress(const QString &S)
{
    if (S.startsWith(QLatin1String("MAILTO:"), Qt::CaseInsensitive))
        return true;
    if (S.count(u'@') != 1)
        return false;
    const qsizetype at = S.indexOf(u'@');
    const qsizetype dot = S.lastIndexOf(u'.');
    if (at + 1 >= S.size() || dot < at)
        return false;
    return IsAsciiWordChar(S[at + 1]);
}

bool IsURLPrefix(const QString &S)
{
    static const char *const prefixes[] = {"WWW.",      "HTTP://", "HTTPS://",
                                           "GOPHER://", "FTP://",  "FILE://"};
    for (const char *p : prefixes)
        if (S.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

bool IsHyperLink(const QString &S)
{
    return IsEMailAddress(S) || IsURLPrefix(S);
}

bool ShellOpen(const QString &S)
{
    QUrl url = QUrl::fromUserInput(S);
    if (S.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("http://") + S);
    return url.isValid() && QDesktopServices::openUrl(url);
}

static bool IsTrimmedDelimiter(QChar c)
{
    // The apostrophe is tested separately because DelimiterChars leaves it out. "_" is no
    // delimiter, so TrimDelimiters turns "(foo_);" into "foo_".
    return c.unicode() < 33 || c == u'\'' || DelimiterChars.Contains(c);
}

QString TrimDelimiters(const QString &S)
{
    qsizetype a = 0, b = S.size();
    while (a < b && IsTrimmedDelimiter(S[a]))
        ++a;
    while (b > a && IsTrimmedDelimiter(S[b - 1]))
        --b;
    return S.mid(a, b - a);
}

QString TrimRightBlanks(const QString &S)
{
    qsizetype b = S.size();
    while (b > 0) {
        const char16_t c = S[b - 1].unicode();
        // Code 1 stops the trimming although BlankChars contains it, so that set cannot replace
        // this test.
        if (c == 0 || (c >= 2 && c <= 32))
            --b;
        else
            break;
    }
    return S.left(b);
}

QString IncludeBackslash(const QString &S)
{
    if (S.isEmpty() || S.endsWith(u'/') || S.endsWith(u'\\'))
        return S;
    return S + u'/';
}

QString UnquoteStr(const QString &S)
{
    auto isQuote = [](QChar c) { return c == u'\'' || c == u'"'; };
    // The size check keeps a lone quote, which is both front and back, unchanged.
    if (S.size() >= 2 && isQuote(S.front()) && isQuote(S.back()))
        return S.mid(1, S.size() - 2);
    return S;
}

QString GetTempPathStr()
{
    // The user's private folder, never the shared /tmp.
    return platform::privateCacheFolder();
}

} // namespace editor

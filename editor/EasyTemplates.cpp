/*
 * Stores code templates as a textual object stream and prepares them for a popup list. Loading
 * runs from file to stream to text, where readTemplates drives a TextReader over the characters;
 * saving goes the other way through SaveToText and quoteString, whose output the reader must be
 * able to take back. TemplateToStrings picks the templates that suit a typed prefix and leaves
 * their names in the popup window's code strings. FilterPopupItems later matches those names
 * against the word and uses the window's visibility flags to update the list control row by row.
 * Stream failures are thrown as EEasyStreamError.
 */
#include "editor/EasyTemplates.h"

#include "platform/CheckedFile.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace editor {

// --- the textual component stream -------------------------------------------
//
// object TEasyHolder
//   P = <
//     item
//       Name = 'for'
//       Desc = 'loop'
//       Code.Strings = (
//         'for (;;)'
//         '{'#1'}')
//     end>
// end

namespace {

// A string as the text form writes it: printable ASCII in quotes (quotes
// doubled), everything else as #code, pieces longer than a line joined by +.
QString quoteString(const QString &s, const QString &indent)
{
    // An empty string still needs its pair of quotes, because the reader demands a quote or #
    // where a string is due.
    if (s.isEmpty())
        return QStringLiteral("''");
    QString out, piece;
    bool inQuote = false;
    int lineLen = 0;
    for (QChar c : s) {
        // Works on UTF-16 units, so a character outside the basic plane becomes two # codes, which
        // the reader puts back side by side. A tab between braces is written as '{'#9'}'.
        const ushort u = c.unicode();
        QString part;
        if (u >= 32 && u < 127) {
            if (!inQuote)
                part += QLatin1Char('\'');
            inQuote = true;
            part += c;
            if (c == QLatin1Char('\''))
                part += c;
        } else {
            if (inQuote)
                part += QLatin1Char('\'');
            inQuote = false;
            part += QLatin1Char('#') + QString::number(u);
        }
        out += part;
        lineLen += int(part.size());
        // The length is tested only after a whole part, so a doubled quote or a # code is not
        // split. The quote is closed before the plus sign and reopened by the next printable
        // character.
        if (lineLen >= 64) {
            if (inQuote)
                out += QLatin1Char('\'');
            out += QStringLiteral(" +\r\n") + indent;
            inQuote = false;
            lineLen = 0;
        }
    }
    if (inQuote)
        out += QLatin1Char('\'');
    // When the break fell right after the last character, nothing follows the plus sign. It is
    // taken off again, as the reader would go on to look for another string.
    if (out.endsWith(indent) && out.endsWith(QStringLiteral(" +\r\n") + indent))
        out.chop(int(QStringLiteral(" +\r\n").size() + indent.size()));
    return out;
}

// A cursor over the whole text. Most methods skip blanks before they look, and skipBlank counts
// the line ends it passes, so FLine is right for error messages as long as no other code steps
// over a line end uncounted.
class TextReader {
public:
    explicit TextReader(const QString &text) : FText(text) {}

    // Does not return, so callers can treat the condition they tested as settled afterwards.
    [[noreturn]] void fail(const char *what) const
    {
        throw EEasyStreamError(QStringLiteral("Invalid stream format: %1 at line %2")
                                   .arg(QLatin1String(what))
                                   .arg(FLine)
                                   .toStdString());
    }
    void skipBlank()
    {
        while (FPos < FText.size() && FText[FPos].isSpace()) {
            if (FText[FPos] == QLatin1Char('\n'))
                ++FLine;
            ++FPos;
        }
    }
    bool atEnd()
    {
        skipBlank();
        return FPos >= FText.size();
    }
    QChar peek()
    {
        skipBlank();
        // The null character stands for the end of the text, so take() of an ordinary character
        // simply fails there.
        return FPos < FText.size() ? FText[FPos] : QChar();
    }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++FPos;
        return true;
    }
    void expect(QChar c)
    {
        if (!take(c))
            fail("unexpected character");
    }
    QString ident()
    {
        skipBlank();
        const qsizetype start = FPos;
        // The dot belongs to a name, so Code.Strings is read as one word.
        while (FPos < FText.size() &&
               (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_') ||
                FText[FPos] == QLatin1Char('.')))
            ++FPos;
        // An empty name is an error, also at the end of the text. Loops that call ident() on each
        // round rely on this to stop on truncated input.
        if (FPos == start)
            fail("name expected");
        return FText.mid(start, FPos - start);
    }
    bool isStringStart()
    {
        const QChar c = peek();
        return c == QLatin1Char('\'') || c == QLatin1Char('#');
    }
    QString string()
    {
        QString out;
        for (;;) {
            skipBlank();
            if (!isStringStart())
                fail("string expected");
            // Quoted parts and # codes that touch are one string. A blank ends it unless a plus
            // sign follows, so two strings in a list need only a blank or line end between them.
            while (FPos < FText.size()) {
                const QChar c = FText[FPos];
                if (c == QLatin1Char('\'')) {
                    ++FPos;
                    for (;;) {
                        // A quoted part must close on its own line; a line end inside a string is
                        // written as a # code.
                        if (FPos >= FText.size() || FText[FPos] == QLatin1Char('\n'))
                            fail("unterminated string");
                        if (FText[FPos] == QLatin1Char('\'')) {
                            // Two quotes in a row stand for one quote character; a single one
                            // closes the part.
                            if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                                out += QLatin1Char('\'');
                                FPos += 2;
                                continue;
                            }
                            ++FPos;
                            break;
                        }
                        out += FText[FPos++];
                    }
                } else if (c == QLatin1Char('#')) {
                    ++FPos;
                    const qsizetype start = FPos;
                    while (FPos < FText.size() && FText[FPos].isDigit())
                        ++FPos;
                    bool ok = false;
                    // One code is one UTF-16 unit, hence the limit of 0xFFFF. A # without digits
                    // fails the conversion and is rejected too.
                    const uint code = FText.mid(start, FPos - start).toUInt(&ok);
                    if (!ok || code > 0xFFFF)
                        fail("bad character code");
                    out += QChar(char16_t(code));
                } else {
                    break;
                }
            }
            if (!take(QLatin1Char('+')))
                return out;
        }
    }
    // Skips a value of a property we do not keep.
    void skipValue()
    {
        const QChar c = peek();
        if (isStringStart()) {
            string();
        } else if (c == QLatin1Char('(')) {
            ++FPos;
            // List elements are values themselves, so nested lists are skipped by recursion.
            while (!take(QLatin1Char(')'))) {
                if (atEnd())
                    fail("unterminated list");
                skipValue();
            }
        } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('}');
            // These are skipped unparsed up to the first closing bracket, so they do not nest.
            const qsizetype end = FText.indexOf(close, FPos);
            if (end < 0)
                fail("unterminated value");
            // The jump bypasses skipBlank, so the line ends inside the value are counted here.
            FLine += int(FText.mid(FPos, end - FPos).count(QLatin1Char('\n')));
            FPos = end + 1;
        } else if (c == QLatin1Char('<')) {
            ++FPos;
            while (!take(QLatin1Char('>'))) {
                if (ident() != QLatin1String("item"))
                    fail("item expected");
                // Each item is a run of name = value pairs up to the word end, which the ident()
                // after the loop consumes.
                while (peek() != QLatin1Char('e') || !lookingAtEnd()) {
                    ident();
                    expect(QLatin1Char('='));
                    skipValue();
                }
                ident();
            }
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+') || c.isLetterOrNumber()) {
            ++FPos;
            // Stops at a closing bracket as well as at a blank, leaving it for the list or
            // collection that holds the value: in (1 2) the 2 must not swallow the bracket.
            while (FPos < FText.size() && !FText[FPos].isSpace() &&
                   FText[FPos] != QLatin1Char(')') && FText[FPos] != QLatin1Char('>'))
                ++FPos;
        } else {
            fail("value expected");
        }
    }
    bool lookingAtEnd()
    {
        // Only looks, without consuming the word. The character after it is tested so that a
        // property name such as endless is not taken for the end.
        skipBlank();
        return FText.mid(FPos, 3) == QLatin1String("end") &&
               (FPos + 3 >= FText.size() || !FText[FPos + 3].isLetterOrNumber());
    }

private:
    QString FText;
    qsizetype FPos = 0;
    int FLine = 1;
};

std::vector<TEasyCodeTemplate> readTemplates(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A leading byte order mark is no blank to the reader and would make the first name fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    TextReader r(text);
    if (r.ident() != QLatin1String("object"))
        r.fail("object expected");
    // Accepts both "object Class" and "object Name: Class"; with a colon, the first word was only
    // the object's name.
    QString cls = r.ident();
    if (r.take(QLatin1Char(':')))
        cls = r.ident();
    if (cls != QLatin1String("TEasyHolder"))
        r.fail("TEasyHolder expected");
    std::vector<TEasyCodeTemplate> items;
    while (!r.lookingAtEnd()) {
        // Without this test a truncated text would be reported as a missing name instead of a
        // missing end.
        if (r.atEnd())
            r.fail("end expected");
        const QString prop = r.ident();
        r.expect(QLatin1Char('='));
        // Unknown properties are passed over, here and inside the items, so a stream that carries
        // more than the templates still loads. They are lost on the next save.
        if (prop != QLatin1String("P")) {
            r.skipValue();
            continue;
        }
        r.expect(QLatin1Char('<'));
        while (!r.take(QLatin1Char('>'))) {
            if (r.ident() != QLatin1String("item"))
                r.fail("item expected");
            TEasyCodeTemplate t;
            while (!r.lookingAtEnd()) {
                if (r.atEnd())
                    r.fail("end expected");
                const QString name = r.ident();
                r.expect(QLatin1Char('='));
                if (name == QLatin1String("Name")) {
                    t.Name = r.string();
                } else if (name == QLatin1String("Desc")) {
                    t.Desc = r.string();
                } else if (name == QLatin1String("Code.Strings")) {
                    r.expect(QLatin1Char('('));
                    // Each string of the list becomes one line of the code. Properties missing
                    // from an item leave its fields as constructed.
                    while (!r.take(QLatin1Char(')')))
                        t.Code.append(r.string());
                } else {
                    r.skipValue();
                }
            }
            r.ident(); // end
            items.push_back(std::move(t));
        }
    }
    r.ident(); // end
    if (!r.atEnd())
        r.fail("text after the object");
    return items;
}

} // namespace

// The reference points into FItems, so it should not be held across a later Add, Delete, sort or
// load.
TEasyCodeTemplate &TEasyCodeTemplates::Add()
{
    FItems.emplace_back();
    return FItems.back();
}

// An index out of range is ignored. The templates after the deleted one move down, so indexes
// handed out by TemplateToStrings before this no longer fit.
void TEasyCodeTemplates::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

QByteArray TEasyCodeTemplates::SaveToText() const
{
    QString out = QStringLiteral("object TEasyHolder\r\n  P = <");
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TEasyCodeTemplate &t = FItems[i];
        out += QStringLiteral("\r\n    item");
        // Empty fields are left out, and the reader leaves a missing field empty, so nothing is
        // lost. An empty line within the code is still written, as a pair of quotes, to keep the
        // line count.
        if (!t.Name.isEmpty())
            out += QStringLiteral("\r\n      Name = ") +
                   quoteString(t.Name, QStringLiteral("        "));
        if (!t.Desc.isEmpty())
            out += QStringLiteral("\r\n      Desc = ") +
                   quoteString(t.Desc, QStringLiteral("        "));
        if (!t.Code.isEmpty()) {
            out += QStringLiteral("\r\n      Code.Strings = (");
            for (const QString &line : t.Code)
                out +=
                    QStringLiteral("\r\n        ") + quoteString(line, QStringLiteral("        "));
            out += QLatin1Char(')');
        }
        out += QStringLiteral("\r\n    end");
    }
    out += QStringLiteral(">\r\nend\r\n");
    return out.toLatin1(); // every character above 126 is written as #code
}

void TEasyCodeTemplates::LoadFromText(const QByteArray &text)
{
    // The new list is built completely before it is assigned; when the reader throws, the
    // templates held so far stay.
    FItems = readTemplates(text);
}

void TEasyCodeTemplates::LoadFromStream(QIODevice &stream)
{
    // Reads from the stream's current position to its end, so nothing else may follow the object
    // in the stream.
    LoadFromText(stream.readAll());
}

void TEasyCodeTemplates::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = SaveToText();
    // A short write counts as a failure, as does the negative result of an error.
    if (stream.write(bytes) != bytes.size())
        throw EEasyStreamError("Stream write error");
}

void TEasyCodeTemplates::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EEasyStreamError(QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(fileName, f.errorString())
                                   .toStdString());
    LoadFromStream(f);
}

void TEasyCodeTemplates::SaveToFile(const QString &fileName) const
{
    QString error;
    if (!platform::writeFileChecked(fileName, SaveToText(), &error))
        throw EEasyStreamError(error.toStdString());
}

QString TEasyCodeTemplates::TemplateToString(const TEasyCodeTemplate &item)
{
    return item.Desc + QStringLiteral("|     {\\b ") + item.Name + QLatin1Char('}');
}

// Fills strings with the display rows and objects with each row's index in FItems. Returns 0 when
// s names a template, which is then the only row, and -1 when there is a choice to offer. If no
// name begins with s, or s is empty, all templates are listed.
int TEasyCodeTemplates::TemplateToStrings(QStringList &strings, std::vector<int> &objects,
                                          const QString &s) const
{
    strings.clear();
    objects.clear();
    // The names go to the popup window in the same order as the rows, because FilterPopupItems
    // pairs the two by index. Without a window this part is skipped.
    QStringList *codes = PopupWindow ? &PopupWindow->CodeStrings() : nullptr;
    if (codes)
        codes->clear();
    auto add = [&](int i) {
        strings.append(TemplateToString(FItems[size_t(i)]));
        objects.push_back(i);
        if (codes)
            codes->append(FItems[size_t(i)].Name);
    };
    bool anyPrefix = false;
    if (!s.isEmpty()) {
        for (int i = 0; i < Count(); ++i) {
            const QString &name = FItems[size_t(i)].Name;
            // The search settles on the first name that begins with s, so the order matters: "for"
            // is an exact match only if it stands before "foreach", as it does after CustomSort.
            if (name.startsWith(s, Qt::CaseInsensitive)) {
                if (name.compare(s, Qt::CaseInsensitive) == 0) {
                    add(i);
                    return 0;
                }
                anyPrefix = true;
                break;
            }
        }
    }
    for (int i = 0; i < Count(); ++i)
        if (!anyPrefix || FItems[size_t(i)].Name.startsWith(s, Qt::CaseInsensitive))
            add(i);
    return -1;
}

void TEasyCodeTemplates::CustomSort()
{
    // Stable, so names that differ only in case keep their order. Sorting changes the indexes that
    // TemplateToStrings hands out.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TEasyCodeTemplate &a, const TEasyCodeTemplate &b) {
                         return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                     });
}

// --- popup window contents --------------------------------------------------

TEasyPopupWindow::TEasyPopupWindow()
{
    // A quarter of the primary screen each way; with no screen, 1024 by 768 is assumed, giving 256
    // by 192.
    const QScreen *s = QGuiApplication::primaryScreen();
    const QSize size = s ? s->size() : QSize(1024, 768);
    Width = size.width() / 4;
    Height = size.height() / 4;
}

void TEasyPopupWindow::SetStrings(const QStringList &strings, const std::vector<int> &objects)
{
    FStrings = strings;
    FObjects = objects;
    // Keeps one object per row: missing ones become 0 and surplus ones are dropped.
    FObjects.resize(size_t(strings.size()), 0);
    FChanged = true;
}

// Copies size and behaviour settings only; the rows, image indexes and visibility flags of this
// window stay.
void TEasyPopupWindow::Assign(const TEasyPopupWindow &source)
{
    Height = source.Height;
    Width = source.Width;
    SizeAble = source.SizeAble;
    AdjustSize = source.AdjustSize;
    DropDownCount = source.DropDownCount;
    CloseOnSingleClick = source.CloseOnSingleClick;
}

int TEasyPopupWindow::GetImageIndex(int index) const
{
    return index >= 0 && index < int(FImageIndexes.size()) ? FImageIndexes[size_t(index)] : -1;
}

void TEasyPopupWindow::SetImageIndex(int index, int value)
{
    if (index < 0)
        return;
    // Grows to cover all rows at once, filling with 0. With three rows, setting row 1 makes rows 0
    // and 2 answer 0 instead of the -1 they gave before.
    const size_t n = size_t(std::max<qsizetype>(index + 1, FStrings.size()));
    if (FImageIndexes.size() < n)
        FImageIndexes.resize(n, 0);
    FImageIndexes[size_t(index)] = value;
}

bool TEasyPopupWindow::GetItemVisible(int index) const
{
    // A row whose flag was never set counts as not visible, so FilterPopupItems inserts it when it
    // belongs.
    return index >= 0 && index < int(FVisibleItems.size()) && FVisibleItems[size_t(index)];
}

void TEasyPopupWindow::SetItemVisible(int index, bool value)
{
    if (index < 0)
        return;
    const size_t n = size_t(std::max<qsizetype>(index + 1, FStrings.size()));
    if (FVisibleItems.size() < n)
        FVisibleItems.resize(n, false);
    FVisibleItems[size_t(index)] = value;
}

// Returns the first row that begins with word, ignoring case, or -1. An empty word matches the
// first row.
int FindPopupItemIn(const QStringList &strings, const QString &word)
{
    const QString w = word.toUpper();
    for (int i = 0; i < strings.size(); ++i) {
        QString item = strings[i];
        const qsizetype at = item.indexOf(QLatin1String("{\\rtf\\b "));
        // The 8 is the length of the formatting prefix searched for above; with it gone, the plain
        // text can be compared.
        if (at >= 0)
            item.remove(at, 8);
        if (item.toUpper().startsWith(w))
            return i;
    }
    return -1;
}

// Brings the list control in line with word by inserting and deleting single rows instead of
// refilling it. The visibility flags must mirror what the list holds on entry, as they alone
// decide which rows are inserted or deleted.
void FilterPopupItems(TEasyPopupWindow &popup, TEasyListBox &list, const QString &word)
{
    list.SetRootNodeCount(0);
    const QString lower = word.toLower();
    const QStringList &items = popup.Strings();
    const QStringList &codes = popup.CodeStrings();
    int at = 0; // where the item goes in the list control
    for (int i = 0; i < items.size(); ++i) {
        // Rows without a code string are matched by their own text.
        const QString code = i < codes.size() ? codes[i] : items[i];
        const bool belongs = lower.isEmpty() || code.toLower().startsWith(lower);
        const bool shown = popup.GetItemVisible(i);
        if (belongs && !shown) {
            list.InsertRtfString(at, items[i], popup.GetImageIndex(i));
            list.SimulateTAB(at);
            popup.SetItemVisible(i, true);
        } else if (!belongs && shown) {
            // Everything before at is already settled, so the unwanted row stands exactly at it.
            // With a, ab and b shown and the word b, rows a and ab are both deleted at 0, and b
            // then stays at 0.
            list.DeleteItem(at);
            popup.SetItemVisible(i, false);
        }
        // Counts rows that belong, whether just inserted or already there; a deleted row leaves
        // its place to the next one.
        if (belongs)
            ++at;
    }
    list.SetRootNodeCount(int(list.Items().size()));
    popup.FChanged = true;
}

} // namespace editor

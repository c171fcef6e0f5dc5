/*
 * Turns RTF text into a series of DoParseText calls that carry runs of text, line breaks, table
 * rows and pictures. TEasyRtfParser cuts the lines into braces, control words and text;
 * ParseStream pushes a formatting record for an opening brace and pops it at the closing one.
 * Control words change the top record, the current paragraph or the last table row, and
 * BuildAttributes merges the whole stack when text is emitted. Readers of special groups consume
 * tokens themselves and give the closing brace back, so that the main loop still pops that group's
 * record. Font and colour tables must come before the words that refer to them, as an index is
 * looked up when its word is read.
 */
#include "editor/EasyRtfImport.h"
#include "foundation/stringprocs.h"

#include <QBuffer>
#include <QHash>

#include <limits>

namespace editor {

namespace {

// A position in this table is the value of the matching TEasyRtfWord, since lookupTable and
// EasyRtfWordName cast between the two. The asserts below check the count but not the order, so a
// new word must go in at the same place in the enum and here.
const char *const WordNames[] = {
    "b",        "blue",      "brdrnone",   "brdrs",      "brdrw",     "cell",    "cellx",
    "cf",       "clbrdrb",   "clbrdrh",    "clbrdrl",    "clbrdrr",   "clbrdrt", "clbrdrv",
    "clcbpat",  "clcfpat",   "clFitText",  "clftsWidth", "clNoWrap",  "clpaddb", "clpaddl",
    "clpaddr",  "clpaddt",   "clwWidth",   "colortbl",   "deff",      "deflang", "endash",
    "f",        "fcharset",  "fi",         "field",      "fnil",      "fonttbl", "fprq",
    "fs",       "green",     "highlight",  "i",          "intbl",     "li",      "line",
    "listtext", "lquote",    "nosupersub", "object",     "par",       "pard",    "pict",
    "plain",    "pnf",       "pnlvlblt",   "pnlvlbody",  "pntext",    "qc",      "qj",
    "ql",       "qr",        "red",        "ri",         "row",       "rquote",  "rtf",
    "strike",   "sub",       "super",      "tab",        "trautofit", "trbrdrb", "trbrdrh",
    "trbrdrl",  "trbrdrr",   "trbrdrt",    "trbrdrv",    "trgaph",    "trleft",  "trowd",
    "trpaddb",  "trpaddl",   "trpaddr",    "trpaddt",    "trqc",      "trql",    "trqr",
    "trrh",     "u",         "ul",         "ulnone",     "v",         "author",  "operator",
    "propname", "staticval", "stylesheet", "title"};
static_assert(std::size(WordNames) == EasyRtfWordCount);
static_assert(EasyRtfWordCount == 95);

const char *const PicWordNames[] = {"wbitmap",   "dibitmap",  "emfblip",    "wmetafile", "pngblip",
                                    "jpegblip",  "macpict",   "pmmetafile", "picw",      "pich",
                                    "picscalex", "picscaley", "picscaled"};
static_assert(std::size(PicWordNames) == EasyRtfPicWordCount);

// The table is built once for a pair of enum type and array length, not once for an array: a
// second array with the same E and N would get the first one's table. Keys are in lower case, so a
// caller must lower its search word too.
template <typename E, size_t N> const QHash<QString, E> &lookupTable(const char *const (&names)[N])
{
    static const QHash<QString, E> table = [&] {
        QHash<QString, E> t;
        for (size_t i = 0; i < N; ++i)
            t.insert(QString::fromLatin1(names[i]).toLower(), E(i));
        return t;
    }();
    return table;
}

// Limited to ASCII because this decides where a control word ends: QChar::isLetter would also take
// accented letters and pull document text into the word.
bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Characters at which a text token stops. The bar is among them, so Scan returns it as a
// one-character text token and text holding bars arrives in several pieces.
bool isSpecial(QChar c)
{
    const ushort u = c.unicode();
    return u == '\\' || u == '{' || u == '|' || u == '}';
}

// Bytes 80-9F of Windows-1252 (the \ansi code page); the rest maps as Latin-1.
QChar ansiChar(int byte)
{
    // Bytes that have no character in the code page keep their own number, such as 81 and 8D. For
    // example byte 93 gives index 19, which is 201C, the left double quotation mark.
    static const ushort high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(high[byte - 0x80]);
    return QChar(ushort(byte));
}

QString unescapeText(const QString &s)
{
    if (!s.contains(QLatin1Char('\\')))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == QLatin1Char('\\') || n == QLatin1Char('{') || n == QLatin1Char('}')) {
                out += n;
                // Stepping over the escaped character keeps it from starting a pair of its own:
                // three backslashes and a brace become one backslash and a brace.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Splits a control token into its word and its number (-1 when there is none
// or it does not parse, so a bare word switches on).
void splitControl(const QString &token, QString &word, int &param, bool &hasParam)
{
    QString t = token.mid(1);
    if (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    // The number is found from the end backwards, over digits and minus signs, so the letters in
    // front are left as the word. "\fs24 " gives "fs" and 24, "\b0" gives "b" and 0, and "\b"
    // gives "b" and -1 with hasParam false. A number too large for int counts as none.
    int cut = t.size();
    while (cut > 0 && (isDigit(t[cut - 1]) || t[cut - 1] == QLatin1Char('-')))
        --cut;
    word = t.left(cut);
    const QString num = t.mid(cut);
    bool ok = false;
    const int v = num.toInt(&ok, 10);
    hasParam = ok;
    param = ok ? v : -1;
}

// The two quotes need not be of the same kind. A single quote character on its own is kept, as the
// size test asks for two.
QString unquote(QString s)
{
    s = s.trimmed();
    auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    if (s.size() >= 2 && quote(s.front()) && quote(s.back()))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Picture formats that ReadPicture can tell apart. LoadPicture handles psBmp, psDib, psEmf and
// psWmf; the others exist so that their data is recognised and dropped.
enum PicForm { psBmp, psEmf, psPng, psJpeg, psMac, psOs2Mf, psWmf, psDib, psOther };

// Writes the low byte first whatever the byte order of the machine, as bitmap and metafile headers
// need it. The buffer must already be long enough.
void putLe16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putLe32(QByteArray &b, int at, quint32 v)
{
    putLe16(b, at, quint16(v & 0xFFFF));
    putLe16(b, at + 2, quint16(v >> 16));
}

quint32 getLe32(const QByteArray &b, int at)
{
    quint32 v = 0;
    // Starts at the highest byte and shifts down to the lowest. The quint8 cast stops bytes from
    // 80 up from being sign-extended into the bits above them. The caller must make sure that at +
    // 3 lies inside the array.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

} // namespace

QString EasyRtfWordName(TEasyRtfWord word)
{
    return QString::fromLatin1(WordNames[int(word)]);
}

QString EasyRtfPicWordName(TEasyRtfPicWord word)
{
    return QString::fromLatin1(PicWordNames[int(word)]);
}

std::optional<TEasyRtfWord> EasyRtfFindWord(const QString &word)
{
    const auto &t = lookupTable<TEasyRtfWord>(WordNames);
    auto it = t.constFind(word.toLower());
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<TEasyRtfPicWord> EasyRtfFindPicWord(const QString &word)
{
    const auto &t = lookupTable<TEasyRtfPicWord>(PicWordNames);
    auto it = t.constFind(word.toLower());
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

// The counterpart of unescapeText for the three characters that have a meaning in RTF. Other
// characters pass unchanged, non-ASCII ones too, so their encoding is left to the caller.
QString EscapeRtfText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Computes a * b / c, rounded to the nearest integer with halves going away from zero, and limits
// the result to the range of int. A zero divisor gives -1 instead of a crash.
int EasyMulDiv(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return -1;
    // Operands are clamped so the product cannot overflow 64 bits.
    constexpr qint64 lim = qint64(1) << 31;
    a = std::clamp(a, -lim, lim);
    b = std::clamp(b, -lim, lim);
    const qint64 p = a * b;
    const qint64 half = (c < 0 ? -c : c) / 2;
    // Half the divisor is added in the direction of the product's sign before the division cuts
    // off the fraction. With 5 * 1 / 2 this is (5 + 1) / 2 = 3, and with -5 it is (-5 - 1) / 2 =
    // -3.
    const qint64 q =
        ((p < 0) != (c < 0)) ? (p - (p < 0 ? half : -half)) / c : (p + (p < 0 ? -half : half)) / c;
    return int(
        std::clamp<qint64>(q, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Goes through tenths of a millimetre (567 twips are about 100 of them) and then to pixels at 96
// per inch, rounding at both steps. 1440 twips give 254 and then 96 pixels.
int EasyTwipsToPixels(qint64 twips)
{
    return EasyMulDiv(EasyMulDiv(twips, 100, 567), 96, 254);
}

// The reverse path, also rounded twice, so it is not exact: 96 pixels give 544 and then 1439
// twips, not 1440. EasyTwipsToPixels still turns 1439 back into 96. Merging the two steps into one
// would change such results.
int EasyPixelsToTwips(qint64 pixels)
{
    return EasyMulDiv(EasyMulDiv(pixels, 567, 100), 254, 96);
}

// ----------------------------------------------------------------- tokenizer

void TEasyRtfParser::Reset()
{
    // Positions are 1-based within a line while the line index is 0-based. The strings must be set
    // before this call, because the first line is copied here.
    FIndex = 0;
    FPos = FTokenPos = 1;
    FToken = 0;
    FStack.clear();
    FString = FStrings.isEmpty() ? QString() : FStrings.first();
}

// Moves to the next line that is not empty. Line ends produce no token, as a raw line break in RTF
// is not text; paragraphs come from \par.
bool TEasyRtfParser::NextLine()
{
    FPos = FTokenPos = 1;
    do {
        ++FIndex;
    } while (FIndex < FStrings.size() && FStrings[FIndex].isEmpty());
    if (FIndex >= FStrings.size()) {
        // The index is held at the line count, so further calls end here again and EndOfSource
        // stays true.
        FIndex = int(FStrings.size());
        FString.clear();
        FToken = tkEnd;
        return false;
    }
    FString = FStrings[FIndex];
    return true;
}

// Finds the token that starts at the 1-based pos, which must lie inside the line, and sets end to
// the position just after it. A token does not reach past the end of its line. Each branch moves
// end beyond pos, so the reading loops make progress on any input.
int TEasyRtfParser::Scan(int pos, int &end) const
{
    const QString &s = FString;
    const int len = int(s.size());
    int i = pos - 1; // 0-based
    const QChar c = s[i];
    if (c == QLatin1Char('{')) {
        end = pos + 1;
        return tkGroupStart;
    }
    if (c == QLatin1Char('}')) {
        end = pos + 1;
        return tkGroupEnd;
    }
    if (c == QLatin1Char('|')) {
        end = pos + 1;
        return tkText;
    }
    // A backslash before a special character is an escaped character and therefore text; any other
    // backslash starts a control token. One that is last on its line becomes a token of its own.
    if (c == QLatin1Char('\\') && !(i + 1 < len && isSpecial(s[i + 1]))) {
        ++i;
        if (i < len) {
            if (s[i] == QLatin1Char('\'')) {
                ++i;
                // Hex digits can be letters or digits, so this takes them in one run, including
                // letters that are really text: "\'e9t" is one token. ProcessHexEscape hands the
                // surplus back.
                while (i < len && (s[i] == QLatin1Char('\'') || s[i] == QLatin1Char('*') ||
                                   s[i] == QLatin1Char('-') || s[i] == QLatin1Char('_') ||
                                   isDigit(s[i]) || isAsciiLetter(s[i])))
                    ++i;
            } else {
                ++i;
                // Digits are left to the loop below, so that the number closes the token: "\b0abc"
                // gives the control "\b0" and the text "abc". The minus sign is taken here, which
                // keeps "\fi-360" together.
                while (i < len && (s[i] == QLatin1Char('\'') || s[i] == QLatin1Char('*') ||
                                   s[i] == QLatin1Char('-') || s[i] == QLatin1Char('_') ||
                                   isAsciiLetter(s[i])))
                    ++i;
            }
            while (i < len && isDigit(s[i]))
                ++i;
            // One blank after a control word only separates it from the text and belongs to the
            // token. A second blank is text.
            if (i < len && s[i] == QLatin1Char(' '))
                ++i;
        }
        end = i + 1;
        return tkControl;
    }
    // Text, with escaped pairs kept inside, up to the next special character.
    while (i < len) {
        if (s[i] == QLatin1Char('\\')) {
            if (i + 1 < len && isSpecial(s[i + 1])) {
                i += 2;
                continue;
            }
            break;
        }
        if (isSpecial(s[i]))
            break;
        ++i;
    }
    end = i + 1;
    return tkText;
}

int TEasyRtfParser::NextToken()
{
    FTokenPos = FPos;
    if ((FString.isEmpty() || FPos > FString.size()) && !NextLine()) {
        FToken = tkEnd;
        return FToken;
    }
    // Taken again because NextLine may have moved to the start of another line.
    FTokenPos = FPos;
    int end = FPos + 1;
    FToken = Scan(FPos, end);
    FPos = end;
    return FToken;
}

// Cut out of the line by the two positions at the time of the call. A caller that moves the read
// position or reads on must fetch the string first.
QString TEasyRtfParser::TokenString() const
{
    return FString.mid(FTokenPos - 1, FPos - FTokenPos);
}

bool TEasyRtfParser::EndOfSource() const
{
    return FToken == tkEnd || FIndex >= FStrings.size();
}

// Saves positions and the line index but not the line's text; Pop fetches that again from the
// strings, so they must not change in between.
void TEasyRtfParser::Push()
{
    FStack.push_back({FToken, FPos, FTokenPos, FIndex});
}

void TEasyRtfParser::Pop()
{
    if (FStack.empty())
        return;
    const SaveState s = FStack.back();
    FStack.pop_back();
    // The line is reloaded only if reading went on to another one. An index past the last line
    // stands for the end of the source and gets an empty string.
    if (s.index != FIndex)
        FString = s.index >= 0 && s.index < FStrings.size() ? FStrings[s.index] : QString();
    FToken = s.token;
    FPos = s.pos;
    FTokenPos = s.tokenPos;
    FIndex = s.index;
}

int TEasyRtfParser::PeekToken(QString &s)
{
    Push();
    const int t = NextToken();
    // The string has to be taken before Pop, because TokenString depends on the positions that Pop
    // restores.
    s = TokenString();
    Pop();
    return t;
}

// ------------------------------------------------------------ importer bases

TCustomEasyImporter::TCustomEasyImporter(const TEasyFont *) {}

// The arguments tell the receiver what it gets: text with attributes is a run, "\r\n" with a
// paragraph or row is a line break with its formatting, empty text with a paragraph or row only
// announces formatting, and an object is a picture. A "\r\n" that comes with attributes is a break
// inside a paragraph.
void TCustomEasyImporter::DoParseText(const QString &text, TCustomEasyEditorAttributes *attributes,
                                      TCustomEasyParagraph *paragraph,
                                      TCustomEasyEditorObject *object)
{
    if (OnParseText)
        OnParseText(this, text, attributes, paragraph, object);
}

// The base class recognises no format; a derived importer overrides this to claim a stream.
bool TCustomEasyImporter::IsValidStream(QIODevice &)
{
    return false;
}

void TCustomEasyImporter::ParseString(const QString &s)
{
    if (s.isEmpty())
        return;
    // The characters are stored as UTF-16 units with the low byte first, the form in which the RTF
    // importer's ParseStream reads its stream. Surrogate pairs pass through as two units.
    QByteArray bytes;
    bytes.reserve(s.size() * 2);
    for (QChar c : s) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ParseStream(buffer);
}

void TCustomEasyImporter::DoProgress(int position, int size)
{
    if (OnProgress)
        OnProgress(this, position, size);
}

TCustomEasyImporterEx::TCustomEasyImporterEx(const TEasyFont *font)
    : TCustomEasyImporter(font), FAttribute(std::make_unique<TCustomEasyEditorAttributes>()),
      FParagraph(std::make_unique<TCustomEasyParagraph>()),
      FTable(std::make_unique<TCustomEasyTable>())
{
    if (font)
        FDefaultFont = *font;
}

// Creates a record if the stack is empty, so that control words outside any group, or after a
// surplus closing brace, still have one to write to.
TEasyRtfRecord &TCustomEasyImporterEx::Top()
{
    if (FStack.empty())
        FStack.emplace_back();
    return FStack.back();
}

// Works out the formatting in force by going from the outermost group to the innermost, starting
// with the default font. A record overrides only what was set in its group, so closing a group
// brings the outer formatting back without any undo step.
void TCustomEasyImporterEx::BuildAttributes(TCustomEasyEditorAttributes &a)
{
    QString name = FDefaultFont.Name;
    quint8 charset = FDefaultFont.Charset;
    int size = FDefaultFont.Size;
    TFontStyles style;
    int color = clNone, bk = clNone;
    TEasyScriptStyle script = ssNormal;
    QString url;
    for (const TEasyRtfRecord &r : FStack) {
        if (!r.FFontName.isEmpty()) {
            name = r.FFontName;
            charset = r.FFontCharSet;
        }
        // Minus one marks size and colour as not set in this group. Zero cannot do that, as it is
        // a real colour, black.
        if (r.FFontSize != -1)
            size = r.FFontSize;
        if (r.FFontColor != -1)
            color = r.FFontColor;
        if (r.FStyleValid) {
            // Both sets empty in a valid record means that \plain cleared the style. Otherwise the
            // group adds and removes single styles: with bold outside, an inner \i gives bold and
            // italic, and an inner \b0 takes bold away.
            if (r.FFontStyle.isEmpty() && r.FExcludeStyle.isEmpty())
                style = {};
            else
                style = (style + r.FFontStyle) - r.FExcludeStyle;
        }
        // Needs a flag of its own because clNone is a value a group can set, to switch off an
        // outer highlight.
        if (r.FColorValid)
            bk = r.FColor;
        if (r.FScriptStyleValid)
            script = r.FScriptStyle;
        if (!r.FUrl.isEmpty())
            url = r.FUrl;
    }
    a.BeginUpdate();
    a.SetName(name);
    a.SetCharset(charset);
    a.SetSize(size);
    a.SetStyle(style);
    a.SetColor(color);
    a.SetBkColor(bk);
    a.SetScriptStyle(script);
    a.SetUrl(url);
    a.EndUpdate();
}

// -------------------------------------------------------------- RTF importer

TEasyRtfImporter::TEasyRtfImporter(const TEasyFont *font) : TCustomEasyImporterEx(font) {}

bool TEasyRtfImporter::IsValidStream(QIODevice &stream)
{
    // The signature is matched in the form the text is read: UTF-16 units.
    if (!stream.isReadable())
        return false;
    const qint64 start = stream.pos();
    const QByteArray head = stream.read(10);
    // The position is put back, so that ParseStream can then read the document from its start.
    stream.seek(start);
    if (head.size() < 10)
        return false;
    static const char sig[] = "{\\rtf";
    for (int i = 0; i < 5; ++i)
        if (head[2 * i] != sig[i] || head[2 * i + 1] != 0)
            return false;
    return true;
}

// Resets the state of the text before, decodes the stream as UTF-16 with the low byte first and
// runs the token loop. Fewer than two bytes hold no character, so the method returns without any
// callback or change of state.
void TEasyRtfImporter::ParseStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    if (bytes.size() < 2)
        return;
    FAttribute->Assign(FDefaultFont);
    FStack.clear();
    // Every text stands alone: its own font and colour tables, no table rows
    // or bullet state left over from the text before.
    FFontTable.clear();
    FColorTable.clear();
    FTable->Rows().Clear();
    FInTableRow = false;
    FCellFrame = false;
    FCellIndex = FCurCell = FCellX = 0;
    FFrames = FCellFrames = {};
    FInBullets = false;
    FInternalUrl.clear();
    FInternalPict.clear();

    // The division drops an odd byte at the end.
    QString text(int(bytes.size() / 2), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    // Pairs must be replaced first; otherwise each would become two line ends and double the line
    // count reported as progress.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FParser.Strings() = text.split(QLatin1Char('\n'));
    const int lineCount = int(FParser.Strings().size());

    FParser.Reset();
    FNewLine = false;
    FParChanged = false;
    FFirstWord = true;

    int prevToken = 0;
    int lastLine = 0;
    for (;;) {
        const int tok = FParser.NextToken();
        if (tok == TEasyRtfParser::tkEnd)
            break;
        if (FParser.LineIndex() != lastLine) {
            lastLine = FParser.LineIndex();
            DoProgress(lastLine, lineCount);
        }
        switch (tok) {
        case TEasyRtfParser::tkGroupStart:
            FStack.emplace_back();
            break;
        case TEasyRtfParser::tkGroupEnd:
            if (!FStack.empty())
                FStack.pop_back();
            // Bullet text lasts until the next closing brace, which normally ends the group that
            // \pntext or \listtext opened.
            FInBullets = false;
            break;
        case TEasyRtfParser::tkText: {
            const QString t = unescapeText(FParser.TokenString());
            // The characters of a bullet or number are not emitted, since the paragraph's
            // numbering style already stands for them.
            if (!t.isEmpty() && !FInBullets)
                EmitText(t);
            break;
        }
        case TEasyRtfParser::tkControl:
            // This may read on through the parser, up to the end of a whole group, so the next
            // token of the loop can lie far ahead.
            ProcessResWord(FParser.TokenString(), prevToken);
            break;
        }
        prevToken = tok;
    }
    // A \par at the very end has only marked its line break as pending; it is reported here.
    FlushLine();
    DoProgress(lineCount, lineCount);
}

// The pending line break must go out before the text, or the text would land on the line before.
// The attributes are merged afresh for each run, as any word since the last one may have changed a
// record.
void TEasyRtfImporter::EmitText(const QString &text)
{
    BuildAttributes(*FAttribute);
    FlushLine();
    DoParseText(text, FAttribute.get(), nullptr, nullptr);
}

// Reports the line break that \par left pending. The delay lets the break carry the formatting of
// the line it starts: with "\par\pard\qc text" the break is sent at "text", when the paragraph is
// already centred. Inside a table row nothing is sent, because \row ends the line there.
void TEasyRtfImporter::FlushLine()
{
    if (FInTableRow)
        return;
    if (FNewLine) {
        FNewLine = false;
        DoParseText(QStringLiteral("\r\n"), nullptr, FParagraph.get(), nullptr);
    } else if (FFirstWord && FParChanged) {
        DoParseText(QString(), nullptr, FParagraph.get(), nullptr);
    }
    FFirstWord = false;
}

// The last row stays current after \row, until \trowd adds another or \par clears the table. The
// result is null when there is no row, so callers must test it.
TCustomEasyTableRow *TEasyRtfImporter::CurrentRow() const
{
    return FTable->RowCount() ? FTable->Row(FTable->RowCount() - 1) : nullptr;
}

// Adds cells until the one at FCellIndex exists. \cellx moves that index on, so border, padding
// and colour words apply to the cell that the next \cellx closes.
TCustomEasyTableDataCell *TEasyRtfImporter::CurrentCell()
{
    auto *row = CurrentRow();
    if (!row)
        return nullptr;
    while (row->GetCellCount() <= FCellIndex)
        row->Cells().Add();
    return row->Cell(FCellIndex);
}

void TEasyRtfImporter::SetRowFrame()
{
    if (auto *row = CurrentRow())
        row->SetFrame(FFrames);
}

void TEasyRtfImporter::SetCellFrame()
{
    if (auto *cell = CurrentCell())
        cell->SetFrame(FCellFrames);
}

// Collects directly following hex escapes into one string, so that a word written in them is
// emitted as a single run with one set of attributes.
void TEasyRtfImporter::ProcessHexEscape(int)
{
    QString chars;
    for (;;) {
        const QString tok = FParser.TokenString();
        // Exactly two hex digits make the byte; anything after them is text.
        const QString after = tok.mid(2);
        const int hi = after.size() >= 1 ? foundation::HexDigitValue(after[0]) : -1;
        const int lo = after.size() >= 2 ? foundation::HexDigitValue(after[1]) : -1;
        if (hi >= 0 && lo >= 0) {
            // In "\'e9t" the digits 14 and 9 give byte 233, the letter é, and the position goes
            // back to just after the fourth character, so "t" is read as text. A blank after the
            // two digits is given back too: it is text here, not a separator.
            chars += ansiChar(hi * 16 + lo);
            if (after.size() > 2)
                FParser.SetCharIndex(FParser.TokenPos() + 4);
        } else if (hi >= 0) {
            chars += ansiChar(hi);
        } else if (!after.isEmpty()) {
            FParser.SetCharIndex(FParser.TokenPos() + 2);
        }
        // A moved position means that text follows, so it must be emitted after these characters
        // and the run ends.
        if (FParser.CharIndex() != FParser.TokenPos() + tok.size())
            break; // the rest was given back as text
        QString next;
        if (FParser.PeekToken(next) != TEasyRtfParser::tkControl ||
            !next.startsWith(QLatin1String("\\'")))
            break;
        FParser.NextToken();
    }
    if (!chars.isEmpty() && !FInBullets)
        EmitText(chars);
}

// Reads to the end of the group whose opening brace has already been consumed, which is why depth
// starts at 1. On the way it picks up a field's link target and a picture's source name. Both are
// cleared first, so that a group without them does not leave an old value behind.
void TEasyRtfImporter::SkipGroup()
{
    FInternalUrl.clear();
    FInternalPict.clear();
    int depth = 1;
    enum { None, Inst, Src } collecting = None;
    QString inst, src;
    for (;;) {
        const int tok = FParser.NextToken();
        if (tok == TEasyRtfParser::tkEnd)
            break;
        if (tok == TEasyRtfParser::tkGroupStart) {
            ++depth;
        } else if (tok == TEasyRtfParser::tkGroupEnd) {
            if (--depth == 0) {
                // The matching brace is given back for the caller, which needs it to pop its
                // record or to lower its own depth count.
                GiveBack();
                break;
            }
        } else if (tok == TEasyRtfParser::tkText) {
            if (collecting == Inst)
                inst += unescapeText(FParser.TokenString());
            else if (collecting == Src)
                src += unescapeText(FParser.TokenString());
        } else {
            QString word;
            int param;
            bool has;
            splitControl(FParser.TokenString(), word, param, has);
            if (word == QLatin1String("fldinst"))
                collecting = Inst;
            else if (word == QLatin1String("pictsrc"))
                collecting = Src;
            else if (!FParser.TokenString().startsWith(QLatin1String("\\'")))
                collecting = None;
        }
    }
    auto take = [](const QString &text, QLatin1String key) {
        const QString t = text.trimmed();
        if (!t.startsWith(key))
            return QString();
        // For example HYPERLINK "page.htm" becomes page.htm. Text that does not start with the key
        // gives an empty string.
        return unquote(t.mid(key.size()));
    };
    FInternalUrl = take(inst, QLatin1String("HYPERLINK"));
    FInternalPict = take(src, QLatin1String("PICTSOURCE"));
}

void TEasyRtfImporter::ReadField()
{
    // The instruction ({\*\fldinst ...}) is read for its link target; the
    // result that follows is ordinary text carrying that link.
    FParser.Push();
    QString s;
    if (FParser.NextToken() == TEasyRtfParser::tkGroupStart &&
        FParser.NextToken() == TEasyRtfParser::tkControl &&
        FParser.TokenString().startsWith(QLatin1String("\\*"))) {
        SkipGroup();
        FParser.NextToken(); // the instruction group's "}"
        // The instruction's opening brace was read here and pushed no record, so the top one
        // belongs to the field group itself. The link thus covers the field's result and ends with
        // the field.
        Top().FUrl = FInternalUrl;
        return;
    }
    // The field does not start with a starred group, so the tokens are put back and go through the
    // normal loop.
    FParser.Pop();
}

// Fills FFontTable from entries such as "{\f0\fcharset204 Arial;}", which stores Arial with
// charset 204 under number 0. The words only note number and charset; the name that follows
// completes the entry.
void TEasyRtfImporter::ReadFontTable()
{
    int depth = 1;
    int number = -1;
    int charset = 1;
    for (;;) {
        const int tok = FParser.NextToken();
        if (tok == TEasyRtfParser::tkEnd)
            return;
        if (tok == TEasyRtfParser::tkGroupStart) {
            ++depth;
        } else if (tok == TEasyRtfParser::tkGroupEnd) {
            if (--depth == 0) {
                GiveBack();
                return;
            }
        } else if (tok == TEasyRtfParser::tkText) {
            // Depth 1 is the table and depth 2 a font entry. Text in deeper groups is not the
            // entry's name and would otherwise be stored as a font.
            if (depth > 2)
                continue;
            QString name = unescapeText(FParser.TokenString()).trimmed();
            if (name.isEmpty())
                continue;
            name.remove(QLatin1Char(';'));
            name = name.trimmed();
            if (!name.isEmpty()) {
                const TEasyRtfFontEntry entry{name, quint8(std::clamp(charset, 0, 255))};
                // An entry without a number follows the highest one so far: after 0 and 4 it
                // becomes 5, and in an empty table 0. If the highest is already the largest int,
                // the entry is left out instead of overflowing.
                if (number < 0 && !FFontTable.empty()) {
                    const int last = FFontTable.rbegin()->first;
                    number = last < std::numeric_limits<int>::max() ? last + 1 : -1;
                } else if (number < 0) {
                    number = 0;
                }
                if (number >= 0)
                    FFontTable[number] = entry;
            }
            // The number belongs to one entry only; kept, it would make the next unnumbered font
            // overwrite this one.
            number = -1;
            charset = 0;
        } else {
            const QString token = FParser.TokenString();
            if (token.startsWith(QLatin1String("\\*"))) {
                // The skipped group's closing brace comes back as the next token, so the depth
                // counted at its opening brace is lowered again.
                SkipGroup();
                continue;
            }
            QString word;
            int param;
            bool has;
            splitControl(token, word, param, has);
            if (word == QLatin1String("f"))
                number = param;
            else if (word == QLatin1String("fcharset"))
                charset = param;
        }
    }
}

// Builds each colour as red + green * 256 + blue * 65536. \blue completes the entry, so it has to
// come last: \red255\green128\blue0 gives 255 + 32768 = 33023.
void TEasyRtfImporter::ReadColorTable()
{
    int depth = 1;
    qint64 value = 0;
    bool sawWord = false;
    auto component = [](int n) { return qint64(std::clamp(n, 0, 255)); };
    for (;;) {
        const int tok = FParser.NextToken();
        if (tok == TEasyRtfParser::tkEnd)
            return;
        if (tok == TEasyRtfParser::tkGroupStart) {
            ++depth;
        } else if (tok == TEasyRtfParser::tkGroupEnd) {
            if (--depth == 0) {
                GiveBack();
                return;
            }
        } else if (tok == TEasyRtfParser::tkText) {
            // A leading semicolon is an entry without components. It is stored as 0 to keep its
            // place, so that \cf1 finds the first colour written out and not the second.
            if (!sawWord && FParser.TokenString().trimmed().startsWith(QLatin1Char(';'))) {
                FColorTable.push_back(0);
                sawWord = true;
            }
        } else {
            const QString token = FParser.TokenString();
            if (token.startsWith(QLatin1String("\\*"))) {
                SkipGroup();
                continue;
            }
            QString word;
            int param;
            bool has;
            splitControl(token, word, param, has);
            if (word == QLatin1String("red")) {
                sawWord = true;
                // Assigned, while the other two components are added, so \red starts a new colour.
                // A word without a number arrives as -1 and is clamped to 0.
                value = component(param);
            } else if (word == QLatin1String("green")) {
                sawWord = true;
                value += component(param) * 256;
            } else if (word == QLatin1String("blue")) {
                sawWord = true;
                value += component(param) * 65536;
                FColorTable.push_back(int(value & 0xFFFFFF));
                // A colour that omits a component has 0 there, not the
                // previous colour's value.
                value = 0;
            }
        }
    }
}

void TEasyRtfImporter::ReadPicture()
{
    // Minus one means that the size was not given; LoadPicture then takes it from the picture
    // itself.
    qint64 width = -1, height = -1;
    int scaleX = 100, scaleY = 100;
    int form = psBmp;
    int mapMode = 8;
    QByteArray hex;
    int depth = 1;
    for (;;) {
        const int tok = FParser.NextToken();
        if (tok == TEasyRtfParser::tkEnd)
            break;
        if (tok == TEasyRtfParser::tkGroupStart) {
            ++depth;
        } else if (tok == TEasyRtfParser::tkGroupEnd) {
            if (--depth == 0) {
                GiveBack();
                break;
            }
        } else if (tok == TEasyRtfParser::tkText) {
            const QString t = FParser.TokenString();
            // Only hex digits are kept, so blanks between them do no harm, and the data can run
            // over many tokens and lines.
            for (QChar c : t)
                if (foundation::HexDigitValue(c) >= 0)
                    hex.append(char(c.unicode()));
        } else {
            const QString token = FParser.TokenString();
            if (token.startsWith(QLatin1String("\\*"))) {
                SkipGroup();
                continue;
            }
            if (token.startsWith(QLatin1String("\\'")))
                continue;
            QString word;
            int param;
            bool has;
            splitControl(token, word, param, has);
            const auto w = EasyRtfFindPicWord(word);
            if (!w)
                continue;
            switch (*w) {
            case TEasyRtfPicWord::wbitmap:
                form = psBmp;
                break;
            case TEasyRtfPicWord::dibitmap:
                form = psDib;
                break;
            case TEasyRtfPicWord::emfblip:
                form = psEmf;
                break;
            case TEasyRtfPicWord::wmetafile:
                form = psWmf;
                mapMode = param;
                break;
            case TEasyRtfPicWord::pngblip:
                form = psPng;
                break;
            case TEasyRtfPicWord::jpegblip:
                form = psJpeg;
                break;
            case TEasyRtfPicWord::macpict:
                form = psMac;
                break;
            case TEasyRtfPicWord::pmmetafile:
                form = psOs2Mf;
                break;
            case TEasyRtfPicWord::picw:
                width = param;
                break;
            case TEasyRtfPicWord::pich:
                height = param;
                break;
            case TEasyRtfPicWord::picscalex:
                // A missing or zero scale counts as 100 percent, which keeps the picture from
                // shrinking to nothing.
                scaleX = param > 0 ? param : 100;
                break;
            case TEasyRtfPicWord::picscaley:
                scaleY = param > 0 ? param : 100;
                break;
            case TEasyRtfPicWord::picscaled:
                break;
            }
        }
    }
    // Tested only after the loop, because the data of an unsupported format must be consumed as
    // well or it would show up as text.
    if (form != psBmp && form != psDib && form != psEmf && form != psWmf)
        return;
    // Two digits make a byte, and an odd digit at the end is dropped. Each character in hex has
    // passed the digit test above, so no lookup here returns a negative value.
    QByteArray bytes((hex.size() / 2), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(foundation::HexDigitValue(QLatin1Char(hex[2 * i])) * 16 +
                        foundation::HexDigitValue(QLatin1Char(hex[2 * i + 1])));
    try {
        LoadPicture(form, bytes, width, height, scaleX, scaleY, mapMode);
    } catch (...) {
        // A picture that cannot be read is left out; the text goes on.
    }
}

// Tells whether PixelBytes can hold a picture of the given size. The height may be negative in a
// bitmap stored from the top down, so absolute values are used. A product that overflows counts as
// not covered, and compression values not listed here are accepted, which leaves the decision to
// the image loader.
bool EasyDibDataCovers(qint64 Width, qint64 Height, int BitCount, quint32 Compression,
                       qint64 PixelBytes)
{
    // Sizes of a 32-bit header fit in 64 bits with room to spare, but not their products.
    const qint64 w = std::abs(Width), h = std::abs(Height);
    qint64 need = 0;
    if (Compression == 1 || Compression == 2) {
        // Run-length data describes at most 255 pixels a byte.
        qint64 pixels = 0;
        return !__builtin_mul_overflow(w, h, &pixels) && pixels <= PixelBytes * 255;
    }
    if (Compression == 0 || Compression == 3 || Compression == 6) {
        // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits need 240 bits, and
        // (240 + 31) / 32 * 4 gives 32 bytes, not 30.
        const qint64 rowBytes = (w * std::max(BitCount, 0) + 31) / 32 * 4;
        return !__builtin_mul_overflow(rowBytes, h, &need) && need <= PixelBytes;
    }
    return true;
}

// Builds a complete picture file around the raw data where one is needed, loads it, works out the
// display size and sends the object to the receiver. Data that cannot be used makes it return
// without a callback, so the picture is simply missing from the result.
void TEasyRtfImporter::LoadPicture(int form, const QByteArray &bytes, qint64 width, qint64 height,
                                   int scaleX, int scaleY, int mapMode)
{
    auto graphic = std::make_shared<TEasyGraphic>();
    if (form == psBmp || form == psDib) {
        // Enough for the fields of the 12-byte info header. Those of the larger header are read
        // only behind a size test of their own.
        if (bytes.size() < 16)
            return;
        // A file header in front of the DIB; the pixel offset follows from
        // the info header and its colour table.
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        putLe32(file, 2, quint32(bytes.size() + 14));
        const quint32 infoSize = getLe32(bytes, 0);
        quint32 offset = 14 + infoSize;
        if (infoSize >= 40 && bytes.size() >= 40) {
            const int bitCount = quint8(bytes[14]) | (quint8(bytes[15]) << 8);
            const quint32 compression = getLe32(bytes, 16);
            quint32 used = getLe32(bytes, 32);
            // Zero used colours stands for a full palette. With 8 bits that is 256 entries of 4
            // bytes, so the pixels start at 14 + 40 + 1024 = 1078.
            if (used == 0 && bitCount <= 8)
                used = 1u << bitCount;
            offset += std::min<quint32>(used, 256) * 4;
            // Behind a 40-byte header these two kinds store their colour masks, three or four of 4
            // bytes each, in front of the pixels. Larger headers contain the masks and need no
            // addition.
            if (infoSize == 40 && (compression == 3 || compression == 6))
                offset += compression == 3 ? 12 : 16;
        } else if (infoSize == 12 && bytes.size() >= 12) {
            // The 12-byte header has its bit count at another place and uses 3 bytes for a palette
            // entry: with 8 bits the pixels start at 14 + 12 + 768 = 794.
            const int bitCount = quint8(bytes[10]) | (quint8(bytes[11]) << 8);
            if (bitCount <= 8)
                offset += (1u << bitCount) * 3;
        }
        putLe32(file, 10, offset);
        // The info header must lie inside the data, and its size must be
        // backed by pixel data: a few bytes must not turn into a picture of
        // millions of pixels (a 16-byte DIB whose header claimed 877 MB made
        // one of 129 x 28647).
        if ((infoSize != 12 && infoSize < 40) || infoSize > quint32(bytes.size()))
            return;
        // The offset counts the 14-byte file header, which is not part of bytes, so it is taken
        // off again. The result is negative when the palette would reach past the data, and the
        // test below then fails.
        const qint64 pixelBytes = qint64(bytes.size()) - (qint64(offset) - 14);
        const bool covered =
            infoSize == 12
                ? EasyDibDataCovers(quint8(bytes[4]) | (quint8(bytes[5]) << 8),
                                    quint8(bytes[6]) | (quint8(bytes[7]) << 8),
                                    quint8(bytes[10]) | (quint8(bytes[11]) << 8), 0, pixelBytes)
                : EasyDibDataCovers(qint32(getLe32(bytes, 4)), qint32(getLe32(bytes, 8)),
                                    quint8(bytes[14]) | (quint8(bytes[15]) << 8),
                                    getLe32(bytes, 16), pixelBytes);
        if (!covered)
            return;
        file += bytes;
        graphic->kind = TEasyGraphic::Bitmap;
        if (!graphic->image.loadFromData(file, "BMP"))
            return;
        graphic->width = graphic->image.width();
        graphic->height = graphic->image.height();
    } else if (form == psEmf) {
        // The size is in hundredths of a millimetre, 2540 to the inch, and becomes pixels at 96
        // per inch: 5080 gives 192. The test leaves -1 alone, as it still has to mean "not given"
        // below.
        if (width >= 0)
            width = EasyMulDiv(width, 96, 2540);
        if (height >= 0)
            height = EasyMulDiv(height, 96, 2540);
        if (!TEasyGraphic::loadEmf(bytes, *graphic))
            return;
    } else { // psWmf
        // In mapping mode 1 the size is already in pixels.
        if (mapMode != 1) {
            if (width >= 0)
                width = EasyMulDiv(width, 96, 2540);
            if (height >= 0)
                height = EasyMulDiv(height, 96, 2540);
        }
        // Metafile data in RTF lacks the placeable header that states its bounds, so one is put in
        // front. It holds the key, the right and bottom edges, 96 units per inch, which makes the
        // bounds pixels, and a checksum. The edges are signed 16-bit fields, hence the clamp,
        // which also turns a missing size into 0.
        QByteArray placeable(22, '\0');
        putLe32(placeable, 0, 0x9AC6CDD7u);
        putLe16(placeable, 10, quint16(std::clamp<qint64>(width, 0, 32767)));
        putLe16(placeable, 12, quint16(std::clamp<qint64>(height, 0, 32767)));
        putLe16(placeable, 14, 96);
        quint16 sum = 0;
        // The checksum is the exclusive or of the first ten words, so it must be computed after
        // the other fields have been filled in.
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(quint8(placeable[2 * i]) | (quint8(placeable[2 * i + 1]) << 8));
        putLe16(placeable, 20, sum);
        if (!TEasyGraphic::loadWmf(placeable + bytes, *graphic))
            return;
    }
    if (width < 0)
        width = graphic->width;
    if (height < 0)
        height = graphic->height;
    // The object lives only until this method returns, so the receiver must not keep the pointer.
    // The picture data itself is held by a shared pointer.
    TCustomEasyEditorObject object;
    const int w = EasyMulDiv(width, scaleX, 100);
    const int h = EasyMulDiv(height, scaleY, 100);
    object.SetWidth(w);
    object.SetHeight(h);
    // Stretching is switched off only when no scale was given and the display size is the
    // picture's own.
    object.SetStretch(
        !(scaleX == 100 && scaleY == 100 && graphic->width == w && graphic->height == h));
    object.SetInternalObject(graphic);
    FlushLine();
    DoParseText(QString(), nullptr, nullptr, &object);
}

// Carries out one control token: a starred group is skipped as a whole, a hex escape goes to its
// own reader, and other words are looked up. An unknown word is ignored on its own, so the text in
// its group is still read.
void TEasyRtfImporter::ProcessResWord(const QString &token, int prevToken)
{
    if (token.startsWith(QLatin1String("\\*"))) {
        SkipGroup();
        return;
    }
    if (token.startsWith(QLatin1String("\\'"))) {
        ProcessHexEscape(prevToken);
        return;
    }
    QString name;
    int n;
    bool hasParam;
    splitControl(token, name, n, hasParam);
    const auto found = EasyRtfFindWord(name);
    if (!found)
        return;
    // A word without a number has -1 here and so switches on: \b is on, \b0 is off.
    const bool on = n != 0;
    TEasyRtfRecord &top = Top();
    using W = TEasyRtfWord;
    const W w = *found;

    // Remembers that the first line has paragraph formatting, which FlushLine must announce
    // because no line break precedes that line.
    if (FFirstWord) {
        switch (w) {
        case W::fi:
        case W::li:
        case W::listtext:
        case W::pard:
        case W::pntext:
        case W::qc:
        case W::qj:
        case W::ql:
        case W::qr:
        case W::ri:
            FParChanged = true;
            break;
        default:
            break;
        }
    }

    // Switching off is stored as an exclusion, not just by removing the style, because the style
    // may come from an outer group. A style is in at most one of the two sets, so the last word
    // wins.
    auto switchStyle = [&top](TFontStyle s, bool enable) {
        if (enable) {
            top.FFontStyle += s;
            top.FExcludeStyle -= s;
        } else {
            top.FExcludeStyle += s;
            top.FFontStyle -= s;
        }
        top.FStyleValid = true;
    };
    auto colorAt = [this](int index, int &out) {
        if (index < 0 || index >= int(FColorTable.size()))
            return false;
        out = FColorTable[size_t(index)];
        return true;
    };
    // The side is remembered because \brdrnone does not name one: it refers to the row or cell
    // side given last, and FCellFrame tells which of the two that was.
    auto addRowSide = [this](TEasyTableFrame side) {
        FFrames += side;
        FLastFrame = side;
        FCellFrame = false;
        SetRowFrame();
    };
    auto addCellSide = [this](TEasyTableFrame side) {
        FCellFrames += side;
        FLastCellFrame = side;
        FCellFrame = true;
        SetCellFrame();
    };
    TCustomEasyTableRow *row = CurrentRow();
    // Of use only to words that measure in twips. A missing number, -1, rounds to 0 pixels, so a
    // bare \li or \fi sets no indent.
    const int px = EasyTwipsToPixels(n);

    switch (w) {
    case W::b:
        switchStyle(TFontStyle::fsBold, on);
        break;
    case W::i:
        switchStyle(TFontStyle::fsItalic, on);
        break;
    case W::ul:
        switchStyle(TFontStyle::fsUnderline, on);
        break;
    case W::strike:
        switchStyle(TFontStyle::fsStrikeOut, on);
        break;
    case W::ulnone:
        switchStyle(TFontStyle::fsUnderline, false);
        break;
    case W::sub:
    case W::super:
        top.FScriptStyleValid = true;
        top.FScriptStyle = !on ? ssNormal : (w == W::sub ? ssSubScript : ssSuperScript);
        break;
    case W::nosupersub:
        top.FScriptStyleValid = true;
        top.FScriptStyle = ssNormal;
        break;
    case W::cf: {
        int c;
        // A bare \cf means entry 0. An index outside the table leaves the colour as it is.
        if (colorAt(hasParam ? n : 0, c))
            top.FFontColor = c;
        break;
    }
    case W::highlight: {
        int c;
        // Entry 0 with the value 0 is the automatic colour and means no highlight, not a black
        // one. An unknown index also removes the highlight.
        if (!colorAt(n, c) || (n == 0 && c == 0))
            c = clNone;
        top.FColor = c;
        top.FColorValid = true;
        break;
    }
    case W::f:
    case W::pnf:
        if (auto it = FFontTable.find(n); n >= 0 && it != FFontTable.end()) {
            top.FFontName = it->second.Name;
            top.FFontCharSet = it->second.Charset;
        }
        break;
    case W::fs:
        // RTF gives the size in half points, so \fs24 is 12 points.
        top.FFontSize = n < 0 ? 72 : n / 2;
        break;
    case W::plain:
        if (!FFontTable.empty()) {
            // A table without entry 0 has an empty first entry: no face.
            const auto it = FFontTable.find(0);
            top.FFontName = it != FFontTable.end() ? it->second.Name : QString();
            top.FFontCharSet = it != FFontTable.end() ? it->second.Charset : 0;
        } else {
            top.FFontName = FDefaultFont.Name;
            top.FFontCharSet = FDefaultFont.Charset;
        }
        top.FFontSize = 12;
        top.FFontColor = 0;
        // Two empty sets in a valid record are the form that BuildAttributes reads as no style at
        // all, so styles from outer groups are cleared too.
        top.FFontStyle = {};
        top.FExcludeStyle = {};
        top.FStyleValid = true;
        top.FColorValid = false;
        top.FScriptStyleValid = false;
        break;
    case W::fonttbl:
        ReadFontTable();
        break;
    case W::colortbl:
        ReadColorTable();
        break;
    case W::author:
    case W::operator_:
    case W::propname:
    case W::staticval:
    case W::stylesheet:
    case W::title:
        // These groups describe the document or its styles; without the skip their text would
        // appear in the document.
        SkipGroup();
        break;
    case W::field:
        ReadField();
        break;
    case W::pict:
        ReadPicture();
        break;
    case W::par:
        // A paragraph outside a row ends the table, so table words that follow must not find its
        // last row.
        FTable->Rows().Clear();
        FInTableRow = false;
        // An earlier \par is still waiting for its text. Its break is sent now, or the empty line
        // between the two would be lost.
        if (FNewLine)
            DoParseText(QStringLiteral("\r\n"), nullptr, FParagraph.get(), nullptr);
        FParagraph->SetNumbering(nbsNone);
        FNewLine = true;
        FFirstWord = false;
        break;
    case W::pard:
        FParagraph->SetAlignment(algLeft);
        FParagraph->SetLeftIndent(0);
        FParagraph->SetFirstIndent(0);
        if (row) {
            row->SetAlignment(algLeft);
            row->SetLeftIndent(0);
            row->SetFirstIndent(0);
        }
        break;
    case W::ql:
        FParagraph->SetAlignment(algLeft);
        break;
    case W::qc:
        FParagraph->SetAlignment(algCenter);
        break;
    case W::qr:
        FParagraph->SetAlignment(algRight);
        break;
    case W::qj:
        FParagraph->SetAlignment(algJustify);
        break;
    case W::fi:
        FParagraph->SetFirstIndent(px);
        break;
    case W::li:
        FParagraph->SetLeftIndent(px);
        break;
    case W::ri:
        FParagraph->SetRightIndent(px);
        break;
    case W::line:
        // Sent with character attributes instead of a paragraph, which lets the receiver tell a
        // break inside a paragraph from the end of one.
        EmitText(QStringLiteral("\r\n"));
        break;
    case W::tab:
        // A tab after a bullet belongs to the bullet and is dropped with it.
        if (!FInBullets)
            EmitText(QStringLiteral("\t"));
        break;
    case W::endash:
        EmitText(QStringLiteral("-"));
        break;
    case W::lquote:
    case W::rquote:
        EmitText(QStringLiteral("'"));
        break;
    case W::listtext:
    case W::pntext:
        FParagraph->SetNumbering(w == W::listtext ? nbsNumber : nbsBullet);
        // Text is held back only if the word opened a group, because it is the closing brace that
        // lets text through again.
        if (prevToken == TEasyRtfParser::tkGroupStart)
            FInBullets = true;
        break;
    case W::u: {
        if (hasParam) {
            // RTF writes the character as a signed 16-bit number, so negative values are wrapped:
            // -10179 becomes 55357, which is D83D. A character outside the 16-bit range comes as
            // two such words, one for each surrogate.
            const QChar c(ushort(((n % 65536) + 65536) % 65536));
            EmitText(QString(c));
        }
        // The fallback that follows is for readers without Unicode: hex
        // escapes, or else one plain character (the writer puts "?" there).
        QString next;
        int kind = FParser.PeekToken(next);
        if (kind == TEasyRtfParser::tkText && hasParam) {
            FParser.NextToken();
            const int width = next.startsWith(QLatin1Char('\\')) && next.size() > 1 ? 2 : 1;
            FParser.SetCharIndex(FParser.TokenPos() + width);
            break;
        }
        while (kind == TEasyRtfParser::tkControl && next.startsWith(QLatin1String("\\'"))) {
            FParser.NextToken();
            // The token may have taken in text after its two digits; that part is given back, as
            // in ProcessHexEscape.
            if (next.size() > 4)
                FParser.SetCharIndex(FParser.TokenPos() + 4);
            kind = FParser.PeekToken(next);
        }
        break;
    }
    case W::trowd: {
        // Must run before FInTableRow is set, because FlushLine sends nothing inside a row and the
        // break in front of the table would be held back.
        FlushLine();
        const bool wasInRow = FInTableRow;
        row = FTable->AddRow();
        row->TCustomEasyParagraph::Assign(*FParagraph);
        // The cells are defined afresh by the row's own words.
        row->Cells().Clear();
        FInTableRow = true;
        FCellIndex = 0;
        FCurCell = 0;
        FCellX = 0;
        FFrames = {};
        FCellFrames = {};
        // Announces the row while it has no cells yet; \row sends it again with its cells defined.
        // A repeated \trowd inside the same row is not announced a second time.
        if (!wasInRow)
            DoParseText(QString(), nullptr, row, nullptr);
        break;
    }
    case W::cellx: {
        if (auto *cell = CurrentCell()) {
            // \cellx gives the cell's right edge, not its width, so the previous edge is
            // subtracted: 1440 and 2880 twips are 96 and 192 pixels and make two cells of 96.
            cell->SetWidth(px - FCellX);
            ++FCellIndex;
            FCellX = px;
        }
        // Each cell lists its own borders.
        FCellFrames = {};
        break;
    }
    case W::cell:
        ++FCurCell;
        // Tabs stand between cells, not after the last one: in a row of three, the first and
        // second \cell send a tab and the third sends none.
        if (!row || FCurCell < row->GetCellCount())
            EmitText(QStringLiteral("\t"));
        break;
    case W::row:
        FInTableRow = false;
        if (row)
            DoParseText(QStringLiteral("\r\n"), nullptr, row, nullptr);
        break;
    case W::trgaph:
        if (row)
            row->SetLeftMargin(px);
        break;
    case W::trleft:
        if (row)
            row->SetLeftIndent(px + row->LeftMargin());
        break;
    case W::trpaddl:
        if (row)
            row->SetLeftMargin(px);
        break;
    case W::trpaddr:
        if (row)
            row->SetRightMargin(px);
        break;
    case W::trpaddt:
        if (row)
            row->SetTopMargin(px);
        break;
    case W::trpaddb:
        if (row)
            row->SetBottomMargin(px);
        break;
    case W::trql:
    case W::trqc:
    case W::trqr:
        if (row)
            row->SetAlignment(w == W::trql ? algLeft : w == W::trqc ? algCenter : algRight);
        break;
    case W::trbrdrt:
        addRowSide(tfAbove);
        break;
    case W::trbrdrb:
        addRowSide(tfBelow);
        break;
    case W::trbrdrl:
        addRowSide(tfLeftSide);
        break;
    case W::trbrdrr:
        addRowSide(tfRightSide);
        break;
    case W::clbrdrt:
        addCellSide(tfAbove);
        break;
    case W::clbrdrb:
        addCellSide(tfBelow);
        break;
    case W::clbrdrl:
        addCellSide(tfLeftSide);
        break;
    case W::clbrdrr:
        addCellSide(tfRightSide);
        break;
    case W::brdrnone:
        // The side word before this one has already added its side to the frame; here it is taken
        // out again, so "\clbrdrt\brdrnone" leaves the cell without a top border.
        if (FInTableRow) {
            if (FCellFrame) {
                FCellFrames -= FLastCellFrame;
                SetCellFrame();
            } else {
                FFrames -= FLastFrame;
                SetRowFrame();
            }
        }
        break;
    case W::clpaddl:
    case W::clpaddr:
    case W::clpaddt:
    case W::clpaddb:
        if (auto *cell = CurrentCell()) {
            if (w == W::clpaddl)
                cell->SetLeftMargin(px);
            else if (w == W::clpaddr)
                cell->SetRightMargin(px);
            else if (w == W::clpaddt)
                cell->SetTopMargin(px);
            else
                cell->SetBottomMargin(px);
        }
        break;
    case W::clcbpat:
    case W::clcfpat: {
        int c;
        if (colorAt(hasParam ? n : 0, c)) {
            if (auto *cell = CurrentCell()) {
                if (w == W::clcbpat)
                    cell->SetBackColor(c);
                else
                    cell->SetBorderColor(c);
            }
        }
        break;
    }
    default:
        break; // recognised, nothing to do outside the tables
    }
}

} // namespace editor

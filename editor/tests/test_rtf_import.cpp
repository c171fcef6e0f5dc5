#include "editor/EasyRtfImport.h"
#include "testing/TestFolders.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

using namespace editor;

namespace {

struct Event {
    QString text;
    bool hasAttrs = false;
    TFontStyles style;
    int color = 0, bk = 0, size = 0;
    QString font, url;
    TEasyScriptStyle script = ssNormal;
    const TCustomEasyParagraph *para = nullptr;
    bool isRow = false;
    TEasyAlignment align = algLeft;
    TEasyNumberingStyle numbering = nbsNone;
    int objW = -1, objH = -1;
    bool stretch = false;
    TEasyGraphic::Kind kind = TEasyGraphic::Bitmap;
    QImage image;
};

struct Recorder {
    TEasyRtfImporter importer;
    std::vector<Event> events;

    Recorder()
    {
        importer.OnParseText = [this](TCustomEasyImporter *, const QString &text,
                                      TCustomEasyEditorAttributes *a, TCustomEasyParagraph *p,
                                      TCustomEasyEditorObject *o) {
            Event e;
            e.text = text;
            if (a) {
                e.hasAttrs = true;
                e.style = a->Style();
                e.color = a->Color();
                e.bk = a->BkColor();
                e.size = a->Size();
                e.font = a->Name();
                e.url = a->Url();
                e.script = a->ScriptStyle();
            }
            if (p) {
                e.para = p;
                e.isRow = p->IsTable();
                e.align = p->Alignment();
                e.numbering = p->Numbering();
            }
            if (o) {
                e.objW = o->Width();
                e.objH = o->Height();
                e.stretch = o->Stretch();
                if (auto g = o->InternalObject()) {
                    e.kind = g->kind;
                    e.image = g->image;
                }
            }
            events.push_back(e);
        };
    }

    std::vector<Event> parse(const QString &rtf)
    {
        events.clear();
        importer.ParseString(rtf);
        return events;
    }

    // The text events joined, as a receiver that shows the text would see it.
    QString text(const QString &rtf)
    {
        QString out;
        for (const Event &e : parse(rtf))
            out += e.text;
        return out;
    }
};

} // namespace

TEST(RtfTokenizer, SplitsGroupsTextAndControls)
{
    struct Case {
        const char *line;
        std::vector<std::pair<int, QString>> tokens;
    };
    const Case cases[] = {
        {"{\\b x}", {{1, "{"}, {4, "\\b "}, {3, "x"}, {2, "}"}}},
        // The escaped pair stays inside the text run; the bar is a token of its own.
        {"a\\{b|c", {{3, "a\\{b"}, {3, "|"}, {3, "c"}}},
        {"\\fs-20x", {{4, "\\fs-20"}, {3, "x"}}},
        {"\\'e9t ", {{4, "\\'e9t "}}},
        {"\\*\\fldinst", {{4, "\\*"}, {4, "\\fldinst"}}},
        {"\\u-3913?", {{4, "\\u-3913"}, {3, "?"}}},
        {"\\\\x", {{3, "\\\\x"}}},
        // A lone backslash at the end of a line is a control of its own.
        {"ab\\", {{3, "ab"}, {4, "\\"}}},
    };
    for (const Case &c : cases) {
        TEasyRtfParser p;
        p.Strings() = QStringList{QString::fromLatin1(c.line)};
        p.Reset();
        std::vector<std::pair<int, QString>> got;
        for (int t = p.NextToken(); t != TEasyRtfParser::tkEnd; t = p.NextToken())
            got.emplace_back(t, p.TokenString());
        EXPECT_EQ(got, c.tokens) << c.line;
        EXPECT_TRUE(p.EndOfSource());
    }
}

TEST(RtfTokenizer, SkipsEmptyLinesAndPeeksWithoutMoving)
{
    TEasyRtfParser p;
    p.Strings() = QStringList{"{", "", "", "x}"};
    p.Reset();
    EXPECT_EQ(p.NextToken(), TEasyRtfParser::tkGroupStart);
    QString peeked;
    EXPECT_EQ(p.PeekToken(peeked), TEasyRtfParser::tkText);
    EXPECT_EQ(peeked, "x");
    EXPECT_EQ(p.LineIndex(), 0);
    EXPECT_EQ(p.NextToken(), TEasyRtfParser::tkText);
    EXPECT_EQ(p.LineIndex(), 3);
    EXPECT_EQ(p.NextToken(), TEasyRtfParser::tkGroupEnd);
    EXPECT_EQ(p.NextToken(), TEasyRtfParser::tkEnd);
}

TEST(RtfWords, TablesAreCaseInsensitiveAndComplete)
{
    EXPECT_EQ(EasyRtfFindWord("B"), TEasyRtfWord::b);
    EXPECT_EQ(EasyRtfFindWord("clnowrap"), TEasyRtfWord::clNoWrap);
    EXPECT_EQ(EasyRtfFindWord("operator"), TEasyRtfWord::operator_);
    EXPECT_FALSE(EasyRtfFindWord("fldinst").has_value());
    EXPECT_EQ(EasyRtfFindPicWord("PICSCALEX"), TEasyRtfPicWord::picscalex);
    for (int i = 0; i < EasyRtfWordCount; ++i) {
        const auto w = TEasyRtfWord(i);
        EXPECT_EQ(EasyRtfFindWord(EasyRtfWordName(w)), w) << i;
    }
}

TEST(RtfWords, TwipsAndPixels)
{
    struct Case {
        int twips, pixels;
    };
    for (Case c : {Case{0, 0}, Case{15, 1}, Case{1440, 96}, Case{-1440, -96}, Case{360, 24}})
        EXPECT_EQ(EasyTwipsToPixels(c.twips), c.pixels) << c.twips;
    // Two rounded steps: not an exact inverse.
    EXPECT_EQ(EasyPixelsToTwips(96), 1439);
    EXPECT_EQ(EasyPixelsToTwips(1), 16);
    EXPECT_EQ(EasyTwipsToPixels(EasyPixelsToTwips(100)), 100);
}

TEST(RtfReader, CharacterFormatting)
{
    Recorder r;
    auto ev = r.parse("{\\rtf\\b Choose Font... }");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "Choose Font... ");
    EXPECT_TRUE(ev[0].style.contains(TFontStyle::fsBold));

    ev = r.parse("{\\b on\\b0 off\\b on}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_TRUE(ev[0].style.contains(TFontStyle::fsBold));
    EXPECT_FALSE(ev[1].style.contains(TFontStyle::fsBold));
    EXPECT_TRUE(ev[2].style.contains(TFontStyle::fsBold));

    // Group ends restore the formatting of the group outside.
    ev = r.parse("{\\i a{\\ul\\strike b}c\\ulnone}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1].style, (TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline,
                                        TFontStyle::fsStrikeOut}));
    EXPECT_EQ(ev[2].style, TFontStyles{TFontStyle::fsItalic});

    ev = r.parse("{\\fs x}{\\fs17 y}{\\fs-4 z}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].size, 72);
    EXPECT_EQ(ev[1].size, 8);
    EXPECT_EQ(ev[2].size, 72);

    ev = r.parse("{\\super a\\sub b\\nosupersub c\\sub0 d}");
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].script, ssSuperScript);
    EXPECT_EQ(ev[1].script, ssSubScript);
    EXPECT_EQ(ev[2].script, ssNormal);
    EXPECT_EQ(ev[3].script, ssNormal);

    // Default font when nothing is set; no colour.
    ev = r.parse("{plain}");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].font, "Times New Roman");
    EXPECT_EQ(ev[0].size, 10);
    EXPECT_EQ(ev[0].color, clNone);
    EXPECT_EQ(ev[0].bk, clNone);
}

TEST(RtfReader, ColourAndFontTables)
{
    Recorder r;
    auto ev = r.parse("{\\colortbl\\red128\\green128\\blue128}{\\cf0 x}");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].color, 8421504);

    ev = r.parse("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                 "{\\cf1 a}{\\cf2 b}{\\cf9 c}{\\highlight2 d}{\\highlight0 e}{\\cf f}");
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0].color, 0x0000FF);
    EXPECT_EQ(ev[1].color, 0xFF0000);
    EXPECT_EQ(ev[2].color, clNone); // outside the table: unchanged
    EXPECT_EQ(ev[3].bk, 0xFF0000);
    EXPECT_EQ(ev[4].bk, clNone); // entry 0 is the automatic colour
    EXPECT_EQ(ev[5].color, 0);

    ev = r.parse("{\\fonttbl{\\f0\\fnil Courier New;}{\\f3\\fcharset238 Arial;}}"
                 "{\\f3 a}{\\f0 b}{\\f2 c}{\\f-1 d}");
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].font, "Arial");
    EXPECT_EQ(ev[1].font, "Courier New");
    EXPECT_EQ(ev[2].font, "Times New Roman"); // padding entry: not set
    EXPECT_EQ(ev[3].font, "Times New Roman");
    ASSERT_EQ(r.importer.FontTable().size(), 2u);
    EXPECT_EQ(r.importer.FontTable().at(3).Charset, 238);
    EXPECT_EQ(r.importer.FontTable().at(0).Charset, 1); // first name of the group

    // Numbers far apart cost nothing; unnumbered entries follow the last one.
    r.parse("{\\fonttbl{\\f31505 Theme;}{\\f2 A;}{B;}{\\f2147483647 Huge;}{C;}}");
    ASSERT_EQ(r.importer.FontTable().size(), 4u);
    EXPECT_EQ(r.importer.FontTable().at(31506).Name, "B");
    EXPECT_EQ(r.importer.FontTable().at(2147483647).Name, "Huge"); // C has no number left
}

TEST(RtfReader, EveryTextHasItsOwnTables)
{
    // A long-lived reader (the hint and list painter) parses many small texts:
    // indexes refer to the text's own tables, and the tables do not grow.
    Recorder r;
    r.parse("{\\colortbl\\red255\\green0\\blue0;}{\\fonttbl{\\f0 Arial;}}{\\cf0\\f0 x}");
    auto ev = r.parse("{\\colortbl\\red0\\green128\\blue0;}{\\fonttbl{\\f0 Verdana;}}"
                      "{\\cf0\\f0 y}");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].color, 0x008000);
    EXPECT_EQ(ev[0].font, "Verdana");

    for (int i = 0; i < 50; ++i)
        r.parse("{\\colortbl\\red1\\green2\\blue3;}{\\fonttbl{\\f0 A;}}x");
    EXPECT_EQ(r.importer.ColorTable().size(), 1u);
    EXPECT_EQ(r.importer.FontTable().size(), 1u);

    // A colour word without a table in this text finds nothing.
    ev = r.parse("{\\cf0 z}");
    EXPECT_EQ(ev[0].color, clNone);
}

TEST(RtfReader, TextEscapesAndSpecialCharacters)
{
    Recorder r;
    auto ev = r.parse("{a|b}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1].text, "|");

    struct Case {
        const char *rtf;
        QString text;
    };
    const Case cases[] = {
        {"{a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"{\\|}", "\\|"}, // an escaped bar keeps its backslash
        // One fallback character after a Unicode character is skipped.
        {"{\\u233?t\\u-3913?}", QString("\u00e9t") + QChar(0xF0B7)},
        {"{\\u233\\{x}", QString("\u00e9x")},
        {"{\\u233}", QString("\u00e9")},
        {"{\\u8364\\'80x}", QString(QChar(0x20AC)) + "x"}, // the fallback escape is skipped
        {"{caf\\'e9 ok}", QString("caf\u00e9 ok")},
        {"{r\\'e9ea}", QString("r\u00e9ea")}, // two digits, not four
        {"{\\'93q\\'94}", QString(QChar(0x201C)) + "q" + QChar(0x201D)},
        {"{a\\tab b\\line c\\endash\\lquote\\rquote}", "a\tb\r\nc-''"},
        {"{\\unknownword x\\zz9 y}", "xy"}, // the blank belongs to the word
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.text(QString::fromLatin1(c.rtf)), c.text) << c.rtf;

    // Consecutive escapes arrive as one run.
    ev = r.parse("{\\'41\\'42\\'43}");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "ABC");
}

TEST(RtfReader, ParagraphsAndLists)
{
    Recorder r;
    auto ev = r.parse("{one\\par\\qc two\\par}");
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].text, "one");
    EXPECT_EQ(ev[1].text, "\r\n");
    EXPECT_FALSE(ev[1].hasAttrs);
    EXPECT_EQ(ev[1].align, algCenter); // the break carries the next paragraph's format
    EXPECT_EQ(ev[2].text, "two");
    // A break at the very end is sent by the final flush.
    EXPECT_EQ(ev[3].text, "\r\n");
    ASSERT_NE(ev[3].para, nullptr);

    // Formatting before the first text is announced once.
    ev = r.parse("{\\qr\\li720 x}");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].text, "");
    EXPECT_EQ(ev[0].align, algRight);
    EXPECT_EQ(r.importer.Paragraph().LeftIndent(), 48);

    // Bullet and list markers are not shown; the paragraph knows its numbering.
    ev = r.parse("{\\pard{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}item}");
    QString shown;
    for (auto &e : ev)
        shown += e.text;
    EXPECT_EQ(shown, "item");
    EXPECT_EQ(r.importer.Paragraph().Numbering(), nbsBullet);
    ev = r.parse("{{\\listtext 1.\\tab}first}");
    EXPECT_EQ(ev.back().text, "first");
    EXPECT_EQ(r.importer.Paragraph().Numbering(), nbsNumber);
}

TEST(RtfReader, HyperlinkFieldKeepsItsText)
{
    Recorder r;
    auto ev = r.parse("{x{\\field{\\*\\fldinst {HYPERLINK \"https://a.example/p\"}}"
                      "{\\fldrslt link}}y}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].url, "");
    EXPECT_EQ(ev[1].text, "link");
    EXPECT_EQ(ev[1].url, "https://a.example/p");
    EXPECT_EQ(ev[2].text, "y");
    EXPECT_EQ(ev[2].url, "");

    // Unknown destinations and info groups are skipped whole.
    EXPECT_EQ(r.text("{a{\\*\\generator {x} y}b{\\title t}c}"), "abc");
}

TEST(RtfReader, TableRows)
{
    Recorder r;
    const QString rtf = "{\\pard\\trowd\\trgaph60\\trqc\\trbrdrt\\brdrs\\trbrdrb\\brdrnone"
                        "\\clpaddl120\\clbrdrt\\brdrs\\clbrdrl\\brdrnone\\cellx1500"
                        "\\clbrdrb\\brdrs\\cellx3000\\clcbpat1\\cellx4500"
                        " a\\cell b\\cell c\\cell\\row after}";
    r.importer.ParseString(QStringLiteral("{\\colortbl;\\red0\\green0\\blue255;}") + rtf);
    // The pard before any text announces the paragraph first.
    std::vector<Event> ev(r.events.begin() + 1, r.events.end());
    EXPECT_EQ(r.events[0].text, "");
    EXPECT_FALSE(r.events[0].isRow);
    ASSERT_GE(ev.size(), 7u);
    EXPECT_TRUE(ev[0].isRow);
    EXPECT_EQ(ev[0].text, "");
    QString cellText;
    for (size_t i = 1; i + 2 < ev.size(); ++i)
        cellText += ev[i].text;
    EXPECT_EQ(cellText, "a\tb\tc"); // the last cell adds no TAB
    const Event &end = ev[ev.size() - 2];
    EXPECT_TRUE(end.isRow);
    EXPECT_EQ(end.text, "\r\n");
    EXPECT_EQ(ev.back().text, "after");

    auto *row = r.importer.Table().Row(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetCellCount(), 3);
    EXPECT_EQ(row->Alignment(), algCenter);
    EXPECT_EQ(row->LeftMargin(), 4);
    EXPECT_EQ(row->Frame(), TEasyTableFrames{tfAbove});
    EXPECT_EQ(row->Cell(0)->Width(), 100);
    EXPECT_EQ(row->Cell(1)->Width(), 100);
    EXPECT_EQ(row->Cell(0)->LeftMargin(), 8);
    EXPECT_EQ(row->Cell(0)->Frame(), TEasyTableFrames{tfAbove});
    // Each cell has its own borders; those of the cell before do not carry on.
    EXPECT_EQ(row->Cell(1)->Frame(), TEasyTableFrames{tfBelow});
    EXPECT_EQ(row->Cell(2)->BackColor(), 0xFF0000);
}

namespace {

// A 2x1 24-bit DIB (no file header), red then blue, as hex.
QString dibHex()
{
    QByteArray d;
    auto le32 = [&d](quint32 v) {
        for (int i = 0; i < 4; ++i)
            d.append(char((v >> (8 * i)) & 0xFF));
    };
    auto le16 = [&d](quint16 v) {
        d.append(char(v & 0xFF));
        d.append(char(v >> 8));
    };
    le32(40);
    le32(2);
    le32(1);
    le16(1);
    le16(24);
    le32(0);
    le32(8);
    le32(0);
    le32(0);
    le32(0);
    le32(0);
    d.append(QByteArray::fromHex("0000ffff000000"
                                 "00")); // BGR red, BGR blue, padding to 8 bytes
    return QString::fromLatin1(d.toHex());
}

} // namespace

TEST(RtfReader, Pictures)
{
    Recorder r;
    auto ev = r.parse("{a{\\pict\\dibitmap0\\picw2\\pich1 " + dibHex() + "}b}");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[1].kind, TEasyGraphic::Bitmap);
    ASSERT_FALSE(ev[1].image.isNull());
    EXPECT_EQ(ev[1].image.size(), QSize(2, 1));
    EXPECT_EQ(ev[1].image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(ev[1].image.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(ev[1].objW, 2);
    EXPECT_FALSE(ev[1].stretch);

    // Scaling stretches; a missing size comes from the picture.
    ev = r.parse("{\\pict\\dibitmap0\\picscalex200 " + dibHex() + "}");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].objW, 4);
    EXPECT_EQ(ev[0].objH, 1);
    EXPECT_TRUE(ev[0].stretch);

    // Forms that are not loaded, and broken data, leave nothing and reading goes on.
    EXPECT_EQ(r.text("{x{\\pict\\pngblip 89504e47}y}"), "xy");
    ev = r.parse("{x{\\pict\\dibitmap0 28000000ffff}y}");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].text, "y");

    // A header that claims 8 million pixels over a few bytes of data is refused.
    ev = r.parse("{x{\\pict\\dibitmap0 28000000020080000100000001001800000000000800000000000000"
                 "000000000000000000000000000000000000}y}");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].text, "y");
}

// What a bitmap header claims must be backed by its data, also when the claim is so large
// that the size of its rows times their number no longer fits a 64-bit number.
TEST(RtfReader, PictureHeadersClaimingMoreThanTheirDataAreRefused)
{
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    struct Case {
        qint64 w, h;
        int bits;
        quint32 compression;
        qint64 data;
        bool fits;
    } cases[] = {
        {2, 1, 32, 0, 8, true},
        {2, 1, 32, 0, 7, false},
        {3, -2, 24, 0, 24, true}, // rows padded to four bytes; a top-down picture
        {3, -2, 24, 0, 23, false},
        {2048, 4096, 1, 0, 8, false},
        {kMin, kMin, 32, 0, 8, false}, // 2^33 bytes a row, 2^31 rows: 2^64 wraps to 0
        {kMax, kMax, 65535, 3, 1 << 20, false},
        {kMin, 1, 32, 6, 1 << 20, false},
        {100, 5, 8, 1, 2, true}, // run-length: up to 255 pixels a byte
        {100, 6, 8, 2, 2, false},
        {kMin, kMin, 8, 1, 1 << 30, false},
        {kMax, kMax, 32, 4, 8, true}, // JPEG inside: left to the picture reader
    };
    for (const Case &c : cases)
        EXPECT_EQ(EasyDibDataCovers(c.w, c.h, c.bits, c.compression, c.data), c.fits)
            << c.w << " x " << c.h << " at " << c.bits << " bits, compression " << c.compression
            << ", " << c.data << " bytes";

    // Through the reader: the header of the wrapping case is refused, the text goes on.
    Recorder r;
    const auto ev = r.parse("{x{\\pict\\dibitmap0 28000000000000800000008001002000"
                            "000000000000000000000000000000000000000000000000"
                            "0000000000000000}y}");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].text, "y");

    // The fuzzer's find: a 16-byte picture whose info header claims 877 MB, which the
    // image reader made into a picture of 129 x 28647 pixels, read only after seconds.
    QFile found(testing_support::sourceDir() +
                "/editor/fuzz/corpus/fuzz_rtf_reader/dib_header_beyond_data.rtf");
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    for (const Event &e : r.parse(QString::fromLatin1(found.readAll().mid(1))))
        EXPECT_TRUE(e.image.isNull()) << e.image.width() << " x " << e.image.height();
}

TEST(RtfReader, StreamsAndProgress)
{
    TEasyRtfImporter imp;
    const QString rtf = "{\\rtf1 x}";
    QByteArray utf16(reinterpret_cast<const char *>(rtf.utf16()), rtf.size() * 2);
    QBuffer good(&utf16);
    good.open(QIODevice::ReadOnly);
    EXPECT_TRUE(imp.IsValidStream(good));
    EXPECT_EQ(good.pos(), 0);
    QByteArray bytes = "{\\rtf1 x}";
    QBuffer narrow(&bytes);
    narrow.open(QIODevice::ReadOnly);
    EXPECT_FALSE(imp.IsValidStream(narrow));

    std::vector<std::pair<int, int>> progress;
    imp.OnProgress = [&](void *, int pos, int size) { progress.emplace_back(pos, size); };
    imp.ParseString("{a\r\nb\r\nc}");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));

    int calls = 0;
    imp.OnParseText = [&](auto...) { ++calls; };
    imp.ParseString(QString());
    EXPECT_EQ(calls, 0);
}

TEST(RtfReader, MalformedInputNeverCrashes)
{
    // Each text must parse to completion; what matters is that nothing
    // crashes, hangs or allocates without bound.
    const char *const cases[] = {
        "}}}}{\\b x",
        "{{{{{{{{{{{{{{{{{{{{",
        "{\\u",
        "{\\u-",
        "{\\u99999999999999999999 x}",
        "{\\fs99999999999999999999 x}",
        "{\\'",
        "{\\'g",
        "{\\'e",
        "\\",
        "{\\*",
        "{\\*\\fldinst {HYPERLINK",
        "{\\field",
        "{\\field{",
        "{\\fonttbl{\\f2147483647 Huge;}}{\\f2147483647 x}",
        "{\\fonttbl{\\f99999999999 A;}",
        "{\\colortbl\\red99999\\green-5\\blue2147483647;}{\\cf0 x}",
        "{\\pict\\wmetafile8\\picw2147483647\\pich-2147483647 0100090000}",
        "{\\pict\\emfblip\\picscalex2147483647 01}",
        "{\\pict\\dibitmap0 28000000ffffff7fffffff7f0100200000000000}",
        "{\\pict\\wbitmap 0c000000ffff}",
        "{\\cellx9999999999 \\cell\\cell\\row}",
        "{\\trowd\\cellx-5\\cellx2147483647\\clbrdrt\\brdrnone\\brdrnone\\cell\\row\\row\\cell}",
        "{\\brdrnone\\clcbpat5\\clpaddl\\trgaph\\trleft}",
        "{\\pntext\\listtext}}}\\par\\par",
        "\\highlight-2147483648\\cf-1\\f-1\\pnf99",
    };
    for (const char *c : cases) {
        Recorder r;
        r.parse(QString::fromLatin1(c));
        SUCCEED() << c;
    }
    // The text after a stray "}" still reads normally.
    Recorder r;
    EXPECT_EQ(r.text("}}{\\b a}b"), "ab");
    EXPECT_LE(r.importer.FontTable().size(), 1u);
}

TEST(RtfReader, EscapeRtfText)
{
    EXPECT_EQ(EscapeRtfText("a{b}\\c|"), "a\\{b\\}\\\\c|");
    Recorder r;
    const QString plain = "x{y}\\z";
    EXPECT_EQ(r.text("{" + EscapeRtfText(plain) + "}"), plain);
}

/*
 * Drives the RTF exporter through text runs, paragraphs, table rows and pictures, and checks the
 * result in three ways: against exact RTF fragments, by reading it back with the importer, and by
 * running unrtf on it. The fragment tests mostly share a small fixture that joins an exporter to a
 * memory buffer, while the round trips collect what the importer's callback reports and compare it
 * with what was written. Content goes in through NewLine and WriteString in document order, and
 * Flush must come before the bytes are read. Expected numbers depend on the order in which fonts
 * and colours first appear, since that order sets their table indexes.
 */
#include "editor/EasyRtfExport.h"
#include "editor/EasyRtfImport.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// The default font of the fixture. It takes font entry 0 and its black takes colour entry 0, so
// whatever a test adds first becomes entry 1. Size 10 shows up as \fs20 because RTF counts half
// points.
TEasyFont courier()
{
    TEasyFont f;
    f.Name = "Courier New";
    f.Size = 10;
    f.Color = 0x000000;
    f.Charset = 0;
    return f;
}

// Member order matters: buffer points at bytes, and the exporter is given the addresses of buffer
// and font. Members are destroyed in reverse, so the exporter goes before the things it points to.
struct Writer {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    TEasyFont font = courier();
    std::unique_ptr<TEasyRtfExporter> x;
    Writer()
    {
        buffer.open(QIODevice::WriteOnly);
        x = std::make_unique<TEasyRtfExporter>(&buffer, &font);
    }
    // The tables at the front list fonts and colours met later in the text, so the document is
    // complete only after Flush. Characters outside ASCII are written as escapes, so Latin-1
    // decoding gives one character for each byte.
    QString flush()
    {
        x->Flush();
        return QString::fromLatin1(bytes);
    }
    // The body: the document after its tables.
    QString body()
    {
        const QString doc = flush();
        // The font table ends in the same three characters as the colour table, so the last match
        // is the one that marks the start of the body.
        const int at = doc.lastIndexOf(QLatin1String(";}}"));
        return doc.mid(at + 3);
    }
};

// Builds attributes that differ from the fixture's font only where a test asks. Colours hold red
// in the low byte, so 0x0000FF is red. The caller keeps ownership and must keep the object alive
// while the exporter is using the raw pointer.
std::unique_ptr<TCustomEasyEditorAttributes>
attrs(int color = 0, TFontStyles style = {}, const QString &name = "Courier New", int size = 10)
{
    auto a = std::make_unique<TCustomEasyEditorAttributes>();
    a->SetName(name);
    a->SetCharset(0);
    a->SetSize(size);
    a->SetColor(color);
    a->SetStyle(style);
    return a;
}

} // namespace

TEST(RtfWriter, EmptyDocument)
{
    Writer w;
    // Even with no text, both tables are written with the default font and its colour as their
    // entry 0.
    EXPECT_EQ(w.flush(), "{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset0\\fnil Courier New;}}"
                         "{\\colortbl\r\n\\red0\\green0\\blue0;}}");
    EXPECT_FALSE(w.x->WriteFailed());
}

TEST(RtfWriter, EscapesText)
{
    struct Case {
        QString text;
        const char *written;
    };
    const Case cases[] = {
        {"a{b}", "a\\{b\\}"},           {"c:\\d", "c:\\\\d"},
        {QString("\u00e9"), "\\u233?"}, {QString(QChar(40000)), "\\u40000?"}, // unsigned
        {"a\tb", "a\\tab b"},           {"|", "|"},
    };
    for (const Case &c : cases) {
        Writer w;
        w.x->WriteString(c.text, nullptr, nullptr);
        EXPECT_TRUE(w.body().contains(QLatin1String(c.written)))
            << c.written << " in " << w.body().toStdString();
    }
}

TEST(RtfWriter, FormattingIsWrittenOnlyWhenItChanges)
{
    Writer w;
    auto plain = attrs();
    auto bold = attrs(0x0000FF, {fsBold, fsUnderline}, "Arial", 12);
    w.x->WriteString("one", plain.get(), nullptr);
    w.x->WriteString("two", plain.get(), nullptr);
    w.x->WriteString("three", bold.get(), nullptr);
    w.x->WriteString("four", plain.get(), nullptr);
    w.x->NewLine(nullptr, true);
    w.x->WriteString("five", plain.get(), nullptr);
    const QString doc = w.flush();
    // First run: every attribute (styles only where they differ from the font).
    EXPECT_TRUE(doc.contains("\\cf0\\f0\\fs20\\nosupersub onetwo\\cf1\\f1\\fs24\\b\\ul three"
                             "\\cf0\\f0\\fs20\\b0\\ulnone four\r\n\\par five\r\n}"))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains("{\\f1\\fcharset0\\fnil Arial;}"));
    // The low byte of 0x0000FF is red, so the entry reads 255, 0, 0.
    EXPECT_TRUE(doc.contains("\\red255\\green0\\blue0;"));
}

TEST(RtfWriter, LinksHighlightAndSystemColours)
{
    Writer w;
    auto link = attrs();
    // Braces delimit groups in RTF, so those inside the address must be escaped too, or the field
    // would end early.
    link->SetUrl("https://a.example/?q={x}");
    w.x->WriteString("site", link.get(), nullptr);
    auto marked = attrs();
    // Entry 0 is already black, so this background is the first new colour and the text is marked
    // with \highlight1.
    marked->SetBkColor(0x00FFFF);
    w.x->WriteString("mark", marked.get(), nullptr);
    auto sys = attrs(clWindowText);
    w.x->WriteString("s", sys.get(), nullptr);
    const QString doc = w.flush();
    EXPECT_TRUE(doc.contains("{\\field{\\*\\fldinst {HYPERLINK \"https://a.example/?q=\\{x\\}\"}}"
                             "{\\fldrslt site}}"))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains("{\\highlight1 mark}"));
    // The system colour is stored as such and resolved when the table is written.
    const int rgb = EasyColorToRGB(clWindowText);
    EXPECT_TRUE(doc.contains(QString("\\red%1\\green%2\\blue%3;")
                                 .arg(rgb & 0xFF)
                                 .arg((rgb >> 8) & 0xFF)
                                 .arg((rgb >> 16) & 0xFF)));
}

TEST(RtfWriter, ParagraphsAndLists)
{
    Writer w;
    TCustomEasyParagraph p;
    p.SetAlignment(algCenter);
    // Indents are given in pixels and written in twips: 10 becomes \li151.
    p.SetLeftIndent(10);
    w.x->NewLine(&p, true);
    w.x->WriteString("centred", nullptr, nullptr);
    TCustomEasyParagraph bullet;
    bullet.SetNumbering(nbsBullet);
    w.x->NewLine(&bullet, true);
    w.x->WriteString("a", nullptr, nullptr);
    // Passing the same list paragraph again continues the list, so only the visible bullet text is
    // repeated.
    w.x->NewLine(&bullet, true);
    w.x->WriteString("b", nullptr, nullptr);
    TCustomEasyParagraph numbered;
    numbered.SetNumbering(nbsNumber);
    // The number comes from the paragraph and is not counted by the exporter: 3 gives "3." both in
    // the visible text and in the list definition.
    numbered.SetNumber(3);
    w.x->NewLine(&numbered, true);
    w.x->WriteString("c", nullptr, nullptr);
    // A null paragraph ends the list: a bare \pard puts the paragraph formatting back to its
    // defaults.
    w.x->NewLine(nullptr, true);
    const QString doc = w.flush();
    EXPECT_TRUE(doc.contains("\\par\\pard\\qc\\li151")) << doc.toStdString();
    EXPECT_TRUE(doc.contains("\\par\\pard\\ql{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1"
                             "\\pnindent360{\\pntxtb\\'B7}}a"))
        << doc.toStdString();
    // The second bullet continues the list: no pard, no list definition.
    EXPECT_TRUE(doc.contains("\\par\\ql{\\pntext\\f1\\'B7\\tab}b"));
    EXPECT_TRUE(doc.contains("{\\listtext 3.\\tab}{\\*\\pn\\pnlvlbody\\pnindent360\\pntxta 3.}c"));
    EXPECT_TRUE(doc.contains("\\par\\pard\r\n"));
    // The bullet is character B7 of the Symbol font, which joins the font table as entry 1
    // although no text run asked for it.
    EXPECT_TRUE(doc.contains("{\\f1\\fcharset0\\fnil Symbol;}"));
}

TEST(RtfWriter, TableRows)
{
    Writer w;
    TCustomEasyTable table;
    table.AddRow();
    for (int i = 0; i < 3; ++i)
        table.AddColumn();
    auto *row = table.Row(0);
    row->Cell(1)->SetLeftMargin(8);
    row->Cell(2)->SetBackColor(0x00FF00);
    // The frame belongs to the row, so the top and bottom row borders get a line while left and
    // right are written as none.
    row->SetFrame({tfAbove, tfBelow});
    w.x->NewLine(row, true);
    w.x->WriteString("a\tb", nullptr, nullptr);
    const QString doc = w.flush();
    // Pixels become twips (about 15 each); a first row after text opens a paragraph.
    EXPECT_TRUE(doc.contains("\\par\\pard\\trowd\\trgaph61\\trleft-61\\trql\\trautofit1\\trpaddl61"
                             "\\trpaddr61\\trpaddt29\\trpaddb29\\trbrdrt\\brdrs\\brdrw10"
                             "\\trbrdrb\\brdrs\\brdrw10\\trbrdrl\\brdrnone\\trbrdrr\\brdrnone"))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains("\\clNoWrap\\clpaddl119\\clbrdrt"));
    // \cellx gives the right edge of a cell, not its width. Three cells of the default 60 pixels
    // at about 15 twips each end near 2700. The green background is the first colour after black,
    // hence pattern colour 1.
    EXPECT_TRUE(doc.contains("\\clcbpat1\\cellx2701"));
    // One TAB closed one cell; closing the row closes the other two.
    EXPECT_TRUE(doc.contains("a\\cell b\\cell\\cell\\row\\pard\r\n}")) << doc.toStdString();
}

TEST(RtfWriter, PicturesAndTheirHook)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::green);
    auto g = std::make_shared<TEasyGraphic>();
    g->image = img;
    g->width = 3;
    g->height = 2;
    TCustomEasyEditorObject obj;
    obj.SetInternalObject(g);
    obj.SetWidth(3);
    obj.SetHeight(2);
    {
        // Each case uses a fresh writer, so its document holds nothing from the case before. Here
        // the object has no source name and no hook is set, so the pixel data is embedded.
        Writer w;
        w.x->WriteString(QString(), nullptr, &obj);
        const QString doc = w.flush();
        EXPECT_TRUE(doc.contains("{\\pict\\dibitmap0\\wbmwidthbytes12\\picw3\\pich2 28000000"))
            << doc.toStdString();
    }
    {
        Writer w;
        obj.SetSource("img/a.png");
        // The hook gets the source name by reference and may replace it. With handled set, the
        // exporter writes only a reference to the new name and leaves the pixel data out.
        w.x->OnWriteImage = [](void *, const TEasyGraphic &, QString &source, bool &handled) {
            source = "img/b.png";
            handled = true;
        };
        w.x->WriteString(QString(), nullptr, &obj);
        EXPECT_TRUE(
            w.flush().contains("{\\pict\\picw3\\pich2 {\\*\\pictsrc {PICTSOURCE \"img/b.png\"}}}"));
    }
    {
        // Nothing to write: no text and no picture.
        Writer w;
        TCustomEasyEditorObject empty;
        w.x->WriteString(QString(), nullptr, &empty);
        w.x->WriteString(QString(), nullptr, nullptr);
        // The document ends where the colour table closes, so neither call added anything to the
        // body.
        EXPECT_TRUE(w.flush().endsWith(";}}"));
    }
}

TEST(RtfWriter, ProgressAndWriteFailure)
{
    Writer w;
    w.x->LineCount = 2;
    std::vector<std::pair<int, int>> seen;
    w.x->OnProgress = [&](void *, int pos, int size) { seen.emplace_back(pos, size); };
    w.x->NewLine(nullptr, true);
    w.x->NewLine(nullptr, false);
    w.x->NewLine(nullptr, true);
    // Every NewLine call reports progress, but only those passing true advance the position: true,
    // false, true gives 1, 1, 2. The total is the LineCount set by the caller.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {2, 2}}));

    QBuffer readOnly;
    // A device opened only for reading refuses writes. The exporter reports that through
    // WriteFailed after Flush, and it accepts a null font here.
    readOnly.open(QIODevice::ReadOnly);
    TEasyRtfExporter x(&readOnly, nullptr);
    x.WriteString("x", nullptr, nullptr);
    x.Flush();
    EXPECT_TRUE(x.WriteFailed());
}

namespace {

// One piece of text with its formatting, as plain values. The defaulted comparison covers every
// member, so two runs are equal only if text and formatting both match.
struct TextRun {
    QString text;
    TFontStyles style{};
    int color = 0, bk = 0, size = 0;
    QString font{}, url{};
    TEasyScriptStyle script = ssNormal;
    bool operator==(const TextRun &) const = default;
};

} // namespace

TEST(RtfWriter, RoundTripThroughTheReader)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const TEasyFont font = courier();
    TEasyRtfExporter x(&buffer, &font);

    auto a1 = attrs(0x000080, {fsBold}, "Arial", 12);
    auto a2 = attrs(0x008000, {fsItalic, fsStrikeOut}, "Courier New", 9);
    a2->SetScriptStyle(ssSuperScript);
    auto a3 = attrs(0x000000);
    a3->SetUrl("https://x.example/a b");
    auto a4 = attrs(0x800000);
    a4->SetBkColor(0x00FFFF);
    // The pairs only borrow the attribute pointers; a1 to a4 own the objects and outlive the
    // export.
    const std::vector<std::pair<QString, TCustomEasyEditorAttributes *>> runs = {
        {"Hello {world}", a1.get()},
        {QString("caf\u00e9 \u20ac \\ |"), a2.get()},
        {"link", a3.get()},
        {"marked", a4.get()},
    };
    TCustomEasyParagraph centred;
    centred.SetAlignment(algCenter);
    // Passing false applies the centred paragraph to the first line without asking for a line
    // break before it.
    x.NewLine(&centred, false);
    for (auto &[t, a] : runs)
        x.WriteString(t, a, nullptr);
    x.NewLine(nullptr, true);
    x.WriteString("second line", a1.get(), nullptr);
    x.Flush();

    TEasyRtfImporter reader;
    std::vector<TextRun> got;
    std::vector<TEasyAlignment> breaks;
    reader.OnParseText = [&](TCustomEasyImporter *, const QString &text,
                             TCustomEasyEditorAttributes *a, TCustomEasyParagraph *p,
                             TCustomEasyEditorObject *) {
        // Text arrives with attributes. A call with only a paragraph marks a break, which is
        // recorded as "\n" together with its alignment.
        if (a) {
            got.push_back({text, a->Style(), a->Color(), a->BkColor(), a->Size(), a->Name(),
                           a->Url(), a->ScriptStyle()});
        } else if (p) {
            breaks.push_back(p->Alignment());
            got.push_back({"\n"});
        }
    };
    reader.ParseString(QString::fromLatin1(bytes));

    // Join neighbouring pieces with equal formatting (the reader splits at bars).
    std::vector<TextRun> joined;
    for (const TextRun &r : got) {
        if (!joined.empty() && r.text != "\n" && joined.back().text != "\n") {
            // The copy takes over the previous run's text, so the comparison below depends on
            // formatting alone. Breaks never get this far and so always stay separate entries.
            TextRun probe = r;
            probe.text = joined.back().text;
            if (probe == joined.back()) {
                joined.back().text += r.text;
                continue;
            }
        }
        joined.push_back(r);
    }
    // Entry 0 comes before the first run, entries 1 to 4 are the four runs, 5 is the line break
    // and 6 the second line.
    ASSERT_EQ(joined.size(), 7u);
    EXPECT_EQ(breaks.front(), algCenter);
    // A run written without a highlight reads back with clNone as its background, not with black.
    EXPECT_EQ(joined[1], (TextRun{"Hello {world}", {fsBold}, 0x000080, clNone, 12, "Arial"}));
    EXPECT_EQ(joined[2], (TextRun{QString("caf\u00e9 \u20ac \\ |"),
                                  {fsItalic, fsStrikeOut},
                                  0x008000,
                                  clNone,
                                  9,
                                  "Courier New",
                                  "",
                                  ssSuperScript}));
    EXPECT_EQ(joined[3].text, "link");
    EXPECT_EQ(joined[3].url, "https://x.example/a b");
    EXPECT_EQ(joined[4].text, "marked");
    EXPECT_EQ(joined[4].bk, 0x00FFFF);
    EXPECT_EQ(joined[4].url, ""); // the link ended with its field
    EXPECT_EQ(joined[5].text, "\n");
    EXPECT_EQ(joined[6], (TextRun{"second line", {fsBold}, 0x000080, clNone, 12, "Arial"}));
}

TEST(RtfWriter, TableRoundTrip)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyRtfExporter x(&buffer, nullptr);
    TCustomEasyTable table;
    for (int r = 0; r < 2; ++r)
        table.AddRow();
    for (int c = 0; c < 2; ++c)
        table.AddColumn();
    table.SetBorders({tbOutsideBorders});
    // Only this cell differs from the default width, which shows that widths are kept for each row
    // and not for the whole table.
    table.Row(0)->Cell(1)->SetWidth(90);
    for (int r = 0; r < 2; ++r) {
        x.NewLine(table.Row(r), true);
        // The TAB moves from the first cell to the second. The next NewLine closes the row, so the
        // null paragraph after the loop is what ends the last one.
        x.WriteString(QString("r%1a\tr%1b").arg(r), nullptr, nullptr);
    }
    x.NewLine(nullptr, true);
    x.WriteString("after", nullptr, nullptr);
    x.Flush();

    TEasyRtfImporter reader;
    QString text;
    int rowEnds = 0;
    std::vector<std::vector<std::pair<int, quint32>>> rows; // cell widths and frames
    reader.OnParseText = [&](TCustomEasyImporter *, const QString &t, TCustomEasyEditorAttributes *,
                             TCustomEasyParagraph *p, TCustomEasyEditorObject *) {
        text += t;
        // A table paragraph that comes with text marks the end of a row. IsTable is checked first
        // because the cast to a row is only valid then.
        if (p && p->IsTable() && !t.isEmpty()) {
            ++rowEnds;
            auto *row = static_cast<TCustomEasyTableRow *>(p);
            std::vector<std::pair<int, quint32>> cells;
            for (int i = 0; i < row->GetCellCount(); ++i)
                cells.emplace_back(row->Cell(i)->Width(), row->Cell(i)->Frame().bits());
            rows.push_back(cells);
        }
    };
    reader.ParseString(QString::fromLatin1(bytes));
    // The break before the table; each row ends its own line.
    EXPECT_EQ(text, "\r\nr0a\tr0b\r\nr1a\tr1b\r\nafter");
    EXPECT_EQ(rowEnds, 2);
    ASSERT_EQ(rows.size(), 2u);
    // Each frame side is one bit, at the position of its enum value.
    const quint32 A = 1u << tfAbove, B = 1u << tfBelow, L = 1u << tfLeftSide, R = 1u << tfRightSide;
    // With outside borders only, a cell has lines just on the table's edge: the top left cell gets
    // above and left, the bottom right one below and right. Edges between cells carry none.
    EXPECT_EQ(rows[0], (std::vector<std::pair<int, quint32>>{{60, A | L}, {90, A | R}}));
    EXPECT_EQ(rows[1], (std::vector<std::pair<int, quint32>>{{60, B | L}, {60, B | R}}));
}

TEST(RtfWriter, PictureRoundTrip)
{
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    // One red pixel on white shows whether pixels keep their place and colour: swapped red and
    // blue bytes would turn it blue.
    img.setPixelColor(1, 1, Qt::red);
    auto g = std::make_shared<TEasyGraphic>();
    g->image = img;
    TCustomEasyEditorObject obj;
    obj.SetInternalObject(g);
    obj.SetWidth(5);
    obj.SetHeight(3);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyRtfExporter x(&buffer, nullptr);
    // Text on both sides of the picture shows that the reader takes the picture's data as a
    // picture and goes on with the text right after it.
    x.WriteString("a", nullptr, nullptr);
    x.WriteString(QString(), nullptr, &obj);
    x.WriteString("b", nullptr, nullptr);
    x.Flush();

    TEasyRtfImporter reader;
    QImage back;
    QString text;
    reader.OnParseText = [&](TCustomEasyImporter *, const QString &t, TCustomEasyEditorAttributes *,
                             TCustomEasyParagraph *, TCustomEasyEditorObject *o) {
        text += t;
        if (o)
            back = o->InternalObject()->image;
    };
    reader.ParseString(QString::fromLatin1(bytes));
    EXPECT_EQ(text, "ab");
    ASSERT_EQ(back.size(), QSize(5, 3));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::white));
}

TEST(RtfWriter, ReadableByUnrtf)
{
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    // The check needs an external program, so it is skipped, not failed, where that is missing.
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    {
        TEasyFont font = courier();
        TEasyRtfExporter x(&file, &font);
        auto bold = attrs(0x0000FF, {fsBold});
        // False keeps a break from being written before the first line, so the text makes two
        // lines.
        x.NewLine(nullptr, false);
        x.WriteString("body {", nullptr, nullptr);
        x.WriteString(" color: red; } \\ x", bold.get(), nullptr);
        x.NewLine(nullptr, true);
        x.WriteString(QString("/* caf\u00e9 */"), nullptr, nullptr);
        x.Flush();
    }
    // Closing writes out what QFile still buffers, so the other process sees the whole document.
    file.close();
    QProcess p;
    p.start(unrtf, {"--text", path});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines;
    // Comment lines, the separator and blank lines in the program's output are dropped, which
    // leaves only the document's own text.
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!l.startsWith("###") && !l.startsWith("---") && !l.trimmed().isEmpty())
            lines << l.trimmed();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "body { color: red; } \\ x");
    // Its text mode shows characters outside ASCII as "?"; one character
    // stands there, so the fallback after it was skipped.
    EXPECT_TRUE(lines[1] == QString("/* caf\u00e9 */") || lines[1] == "/* caf? */")
        << lines[1].toStdString();
}

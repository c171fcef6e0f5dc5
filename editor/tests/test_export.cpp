/*
 * Checks how a document is cut into line breaks and styled runs for an exporter, using an
 * in-memory source and an exporter that records its calls. TEasyFormattedExport reads lines, token
 * codes and styles from the source, creates the exporter through the factory it is given, feeds it
 * NewLine and WriteString and finishes with Flush. The exporter lives only during a save, so the
 * recorder writes its results into the fixture. The last test writes a real RTF file instead.
 */
#include "editor/EasyExport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

using namespace editor;

namespace {

// Shared by Color() and StyleOf, so a run whose background matches the editor's can be recognised
// and written without one.
constexpr int kBackground = 0x00FFFFFF;

// A document in memory: lines, one token code per character, a selection.
struct FakeSource : TEasyExportSource {
    QStringList lines;
    std::vector<std::vector<std::uint16_t>> codes;
    int selType = 0; // 0 none, 1 stream, 2 block
    int top = 0, left = 0, bottom = 0, right = 0;
    QString fileName = QStringLiteral("/docs/page.css");
    int parsed = 0;

    QFont Font() const override { return QFont(QStringLiteral("DejaVu Sans Mono"), 10); }
    int FontColor() const override { return 0; }
    int Color() const override { return kBackground; }
    QString FileName() const override { return fileName; }
    int LineCount() const override { return int(lines.size()); }
    QString Line(int line) const override { return lines[line]; }
    std::uint16_t Code(int line, int pos) const override
    {
        const auto &c = codes[size_t(line)];
        // Positions are 1-based, and 0xFFFF marks a place outside the line, so it cannot be mixed
        // up with code 0, plain text.
        return pos >= 1 && pos <= int(c.size()) ? c[size_t(pos - 1)] : 0xFFFF;
    }
    int RealChar(int, int column) const override { return column; }
    bool StreamSelection(int &t, int &l, int &b, int &r) const override
    {
        // The bounds are filled in for every selection type; only the return value says whether
        // they form a stream selection.
        t = top, l = left, b = bottom, r = right;
        return selType == 1;
    }
    void ParseAll() override { ++parsed; }
    // Code 1 is bold red, code 2 has the editor's own background, code 3 a yellow one.
    void StyleOf(std::uint16_t code, int &fontColor, int &bits, int &bk) const override
    {
        // Colours keep red in the low byte: 0x0000FF is red and 0x00FFFF yellow.
        fontColor = code == 1 ? 0x0000FF : 0;
        bits = code == 1 ? stBold : 0;
        bk = code == 3 ? 0x00FFFF : kBackground;
    }

    void add(const QString &text, std::vector<std::uint16_t> c = {})
    {
        lines << text;
        // Pads missing codes with 0 and drops surplus ones, so each character has exactly one
        // code.
        c.resize(size_t(text.size()), 0);
        codes.push_back(c);
    }
};

struct Call {
    QString what; // "line" or the text written
    bool startNewLine = false;
    int color = 0, bk = 0;
    bool bold = false;
    bool operator==(const Call &) const = default;
};

struct Recorder : TCustomEasyExporter {
    // Pointers into the fixture, because the recorder is destroyed before the test looks at the
    // results.
    std::vector<Call> *calls;
    bool *flushed;
    bool throwOnWrite = false;
    Recorder(QIODevice *s, const TEasyFont *f, std::vector<Call> *c, bool *fl)
        : TCustomEasyExporter(s, f), calls(c), flushed(fl)
    {
    }
    void NewLine(TCustomEasyParagraph *, bool startNewLine) override
    {
        calls->push_back({QStringLiteral("line"), startNewLine});
    }
    void WriteString(const QString &text, const TCustomEasyEditorAttributes *a,
                     const TCustomEasyEditorObject *) override
    {
        if (throwOnWrite)
            throw std::runtime_error("disk full");
        calls->push_back({text, false, a->Color(), a->BkColor(), a->Style().contains(fsBold)});
    }
    void Flush() override { *flushed = true; }
};

struct ExportFixture : ::testing::Test {
    FakeSource src;
    std::vector<Call> calls;
    bool flushed = false;
    bool throwOnWrite = false;
    QString exporterFileName;

    TEasyExporterClass recorder()
    {
        // The lambda captures the fixture, so throwOnWrite is read when the export creates the
        // exporter, not when recorder() is called.
        return [this](QIODevice *s, const TEasyFont *f) {
            auto r = std::make_unique<Recorder>(s, f, &calls, &flushed);
            r->throwOnWrite = throwOnWrite;
            return r;
        };
    }
    std::vector<QString> run(bool selection)
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        TEasyFormattedExport ex(src);
        // The name is copied in this callback because the exporter still exists here; after the
        // save Exporter() is null.
        ex.OnFmtStreamSaved = [this](TEasyFormattedExport *e) {
            exporterFileName = e->Exporter()->FileName;
        };
        ex.SaveToFmtStream(buf, selection, recorder());
        EXPECT_EQ(ex.Exporter(), nullptr);
        std::vector<QString> r;
        // Flattens the calls into text: <NL> is a line that starts with a break, <nl> one that
        // does not. The list is not cleared here, so a test that runs twice has to do it.
        for (const Call &c : calls)
            r.push_back(c.what == QLatin1String("line")
                            ? (c.startNewLine ? QStringLiteral("<NL>") : QStringLiteral("<nl>"))
                            : c.what);
        return r;
    }
};

using V = std::vector<QString>;

} // namespace

TEST_F(ExportFixture, SelectionInsideOneLineWritesNoLineBreak)
{
    src.add(QStringLiteral("color: red;"));
    src.selType = 1;
    src.top = src.bottom = 0;
    src.left = 2, src.right = 4;
    // Columns 2 and 3 of "color" are 'l' and 'o'; the right edge, 4, is not included. NewLine is
    // not called at all.
    EXPECT_EQ(run(true), (V{"lo"}));
    EXPECT_TRUE(flushed);
    EXPECT_EQ(exporterFileName, QStringLiteral("/docs/page.css"));
}

TEST_F(ExportFixture, SelectionOverThreeLines)
{
    src.add(QStringLiteral("first"));
    src.add(QStringLiteral("second"));
    src.add(QStringLiteral("third"));
    src.selType = 1;
    src.top = 0, src.left = 3, src.bottom = 2, src.right = 2;
    // The first line is cut from column 3, the middle one is whole and the last stops before
    // column 2. Its first line call asks for no break, as nothing precedes it.
    EXPECT_EQ(run(true), (V{"<nl>", "st", "<NL>", "second", "<NL>", "th"}));
}

TEST_F(ExportFixture, BlockOrNoSelectionWritesAnEmptyDocument)
{
    src.add(QStringLiteral("text"));
    for (int type : {0, 2}) {
        // Both the calls and the flag must be reset, or the second round would pass on what the
        // first one left.
        calls.clear();
        flushed = false;
        src.selType = type;
        src.right = 3;
        EXPECT_TRUE(run(true).empty()) << type;
        EXPECT_TRUE(flushed);
    }
}

TEST_F(ExportFixture, WholeDocumentCutIntoRunsByTokenCode)
{
    src.add(QString()); // one empty line: a line break and nothing else
    // The codes 0, 1, 1, 3 change twice, giving the runs "a", "{b" and "}".
    src.add(QStringLiteral("a{b}"), {0, 1, 1, 3});
    // All the codes are equal here, yet the control character is left out and splits the text into
    // "x" and "yz".
    src.add(QStringLiteral("x") + QChar(1) + QStringLiteral("yz"), {0, 0, 0, 0});
    EXPECT_EQ(run(false), (V{"<nl>", "<NL>", "a", "{b", "}", "<NL>", "x", "yz"}));
    EXPECT_EQ(src.parsed, 1);

    // Indexes count line calls too: 0 and 1 are the two line starts, 2 is "a", 3 is "{b" and 4 is
    // "}".
    const Call &bold = calls[3];
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.color, 0x0000FF);
    EXPECT_EQ(bold.bk, -1); // the editor's own background is not written
    EXPECT_EQ(calls[4].bk, 0x00FFFF);
    EXPECT_EQ(calls[2].bk, -1);
}

TEST_F(ExportFixture, ExporterIsReleasedWhenWritingFails)
{
    src.add(QStringLiteral("text"));
    throwOnWrite = true;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TEasyFormattedExport ex(src);
    EXPECT_THROW(ex.SaveToFmtStream(buf, false, recorder()), std::runtime_error);
    EXPECT_EQ(ex.Exporter(), nullptr);
    // A failed export must not look finished: the exception passes to the caller and Flush is
    // skipped.
    EXPECT_FALSE(flushed);
}

TEST_F(ExportFixture, RtfFileExportLeavesTheDocumentNameAlone)
{
    src.add(QStringLiteral("body {"), {1, 1, 1, 1, 0, 0});
    src.add(QStringLiteral("}"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("copy.rtf"));
    TEasyFormattedExport ex(src);
    ex.SaveToFmtFile(out, EasyExporterClass<TEasyRtfExporter>());
    // The target path belongs to the exported copy, so saving it must not rename the open
    // document.
    EXPECT_EQ(src.fileName, QStringLiteral("/docs/page.css"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("body"));
    EXPECT_TRUE(rtf.contains("\\b"));

    // A target that cannot be created fails before anything is written.
    EXPECT_THROW(ex.SaveToFmtFile(dir.filePath(QStringLiteral("no/such/dir/x.rtf")),
                                  EasyExporterClass<TEasyRtfExporter>()),
                 std::runtime_error);
}

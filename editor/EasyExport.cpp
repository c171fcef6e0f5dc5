/*
 * Turns the editor's text into a styled stream by cutting it into runs and handing each run to an
 * exporter. SaveToFmtStream has the source parse its text, creates the exporter, sends the lines
 * through ExportLine and flushes at the end. ExportLine splits a line wherever the token code
 * changes, and ExportText looks up the colours and styles of that code. The exporter, the reused
 * attributes object and the first-line flag are members, so one object runs one export at a time.
 */
#include "editor/EasyExport.h"

#include "platform/CheckedFile.h"

#include <climits>
#include <stdexcept>

namespace editor {

TEasyFormattedExport::TEasyFormattedExport(TEasyExportSource &source) : FSource(source) {}

// The source made here is owned, and FSource refers into it. This works because FOwnSource is
// declared before FSource and so is initialized first; swapping the two members would bind the
// reference through an empty pointer.
TEasyFormattedExport::TEasyFormattedExport(TCustomEasyEdit &edit)
    : FOwnSource(EasyEditExportSource(edit)), FSource(*FOwnSource)
{
}

TEasyFormattedExport::~TEasyFormattedExport() = default;

// An override can supply a different exporter. SaveToFmtStream uses the result without a null
// test, so it must not be null.
std::unique_ptr<TCustomEasyExporter>
TEasyFormattedExport::CreateExporter(const TEasyExporterClass &exporterClass, QIODevice &stream,
                                     const TEasyFont &font)
{
    auto e = exporterClass(&stream, &font);
    return e;
}

void TEasyFormattedExport::ExportLineBreak(TCustomEasyExporter &exporter, bool first)
{
    exporter.NewLine(nullptr, !first);
}

void TEasyFormattedExport::ExportObject(TCustomEasyExporter &, std::uint16_t) {}

void TEasyFormattedExport::ExportText(TCustomEasyExporter &exporter, const QString &text,
                                      std::uint16_t code)
{
    if (text.isEmpty())
        return;
    // One attributes object is made at the first non-empty run and reused, so the lines below have
    // to set each property again for every run.
    if (!FAttributes)
        FAttributes = std::make_unique<TCustomEasyEditorAttributes>();
    // Starting from the editor's own font drops the colour left by the previous run. A token
    // without a colour of its own, clNone, then keeps the editor's colour.
    FAttributes->Assign(TEasyFont::fromQFont(FSource.Font(), FSource.FontColor()));
    int fontColor = clNone, bits = 0, bkColor = clNone;
    FSource.StyleOf(code, fontColor, bits, bkColor);
    if (fontColor != clNone)
        FAttributes->SetColor(fontColor);
    TFontStyles style;
    if (bits & TEasyExportSource::stBold)
        style += TFontStyle::fsBold;
    if (bits & TEasyExportSource::stItalic)
        style += TFontStyle::fsItalic;
    if (bits & TEasyExportSource::stUnderline)
        style += TFontStyle::fsUnderline;
    if (bits & TEasyExportSource::stStrikeOut)
        style += TFontStyle::fsStrikeOut;
    // The style is built from the token's bits alone, starting from an empty set.
    FAttributes->SetStyle(style);
    // A background equal to the editor's is passed as clNone, so only text that stands out from
    // the page carries a background colour.
    FAttributes->SetBkColor(bkColor == FSource.Color() ? clNone : bkColor);
    exporter.WriteString(text, FAttributes.get(), nullptr);
}

// start and end are 1-based visual columns; end is exclusive, INT_MAX for the
// line's end.
void TEasyFormattedExport::ExportLine(int line, int start, int end)
{
    // RealChar counts from 0 on both sides, hence the -1 and +1: visual column 1 asks for column 0
    // and comes back as a 1-based character position.
    start = FSource.RealChar(line, start - 1) + 1;
    if (end != INT_MAX)
        end = FSource.RealChar(line, end - 1) + 1;
    // A bounded end on the first line means a selection within one line, which is written with no
    // line break at all. In other cases the first line still reports a break, marked as first.
    if (!(end != INT_MAX && FFirstLine))
        ExportLineBreak(*FExporter, FFirstLine);
    FFirstLine = false;
    if (line < 0 || line >= FSource.LineCount())
        return;
    const QString text = FSource.Line(line);
    if (text.isEmpty())
        return;
    const int len = int(text.size());
    // stop is the last position included. With end 4 it is 3, or the line length if that is
    // shorter; a start beyond it leaves both the loop and the final run with nothing to do.
    const int stop = std::min(len, end == INT_MAX ? len : end - 1);
    int runStart = start;
    std::uint16_t code = FSource.Code(line, runStart);
    for (int i = start; i <= stop; ++i) {
        // Character 1 stands for an embedded object. It closes the run before it, is not written
        // as text, and the next run starts behind it.
        if (text[i - 1].unicode() == 1) {
            ExportText(*FExporter, text.mid(runStart - 1, i - runStart), code);
            if (i < end)
                ExportObject(*FExporter, FSource.Code(line, i + 1));
            runStart = i + 1;
            code = FSource.Code(line, runStart);
        } else if (FSource.Code(line, i) != code) {
            ExportText(*FExporter, text.mid(runStart - 1, i - runStart), code);
            runStart = i;
            code = FSource.Code(line, i);
        }
    }
    // The last run has no code change to end it. For codes 7 7 9 9 9 the loop writes positions 1
    // to 2 at i = 3, and this writes 3 to 5.
    if (runStart <= stop)
        ExportText(*FExporter, text.mid(runStart - 1, stop - runStart + 1), code);
}

void TEasyFormattedExport::SaveToFmtStream(QIODevice &stream, bool selection,
                                           const TEasyExporterClass &exporterClass)
{
    // The runs are cut by token code, so the codes must exist before the first line is read.
    FSource.ParseAll();
    const int count = FSource.LineCount();
    FFirstLine = true;
    // Drops the exporter on the way out, also when something throws, so Exporter() is null again.
    // It runs after OnFmtStreamSaved, whose handler can therefore still reach the exporter.
    struct Release {
        std::unique_ptr<TCustomEasyExporter> &e;
        ~Release() { e.reset(); }
    } release{FExporter};
    const TEasyFont font = TEasyFont::fromQFont(FSource.Font(), FSource.FontColor());
    FExporter = CreateExporter(exporterClass, stream, font);
    if (OnExporterCreated)
        OnExporterCreated(this);
    FExporter->FileName = FSource.FileName();
    if (selection) {
        int top = 0, left = 0, bottom = -1, right = 0;
        if (FSource.StreamSelection(top, left, bottom, right)) {
            for (int line = top; line <= bottom; ++line)
                ExportLine(line, line == top ? left + 1 : 1, line == bottom ? right + 1 : INT_MAX);
        }
    } else {
        FExporter->OnProgress = OnFileSave;
        FExporter->LineCount = count;
        for (int line = 0; line < count; ++line)
            ExportLine(line, 1, INT_MAX);
    }
    FExporter->Flush();
    if (OnFmtStreamSaved)
        OnFmtStreamSaved(this);
}

void TEasyFormattedExport::SaveToFmtFile(const QString &fileName,
                                         const TEasyExporterClass &exporterClass)
{
    platform::CheckedFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // An exception from the export passes by commit(), so the file is committed only after a
    // complete run.
    SaveToFmtStream(file, false, exporterClass);
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void EasySaveToRtfStream(TCustomEasyEdit &edit, QIODevice &stream, bool selection)
{
    TEasyFormattedExport(edit).SaveToFmtStream(stream, selection,
                                               EasyExporterClass<TEasyRtfExporter>());
}

void EasySaveToRtfFile(TCustomEasyEdit &edit, const QString &fileName)
{
    TEasyFormattedExport(edit).SaveToFmtFile(fileName, EasyExporterClass<TEasyRtfExporter>());
}

} // namespace editor

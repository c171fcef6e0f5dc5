#pragma once

// Writes an editor's text, or its selection, with the colours and font styles
// of its highlighting through an exporter (the RTF writer, say): lines are cut
// into runs of one token code, and each run is handed over with its attributes.

#include "editor/EasyExportSource.h"
#include "editor/EasyRtfExport.h"

#include <QIODevice>

#include <functional>
#include <memory>

namespace editor {

// Makes the exporter for a target stream and the editor's font.
using TEasyExporterClass =
    std::function<std::unique_ptr<TCustomEasyExporter>(QIODevice *stream, const TEasyFont *font)>;

template <typename E> TEasyExporterClass EasyExporterClass()
{
    return
        [](QIODevice *stream, const TEasyFont *font) { return std::make_unique<E>(stream, font); };
}

class TEasyFormattedExport {
public:
    // The source is not owned.
    explicit TEasyFormattedExport(TEasyExportSource &source);
    explicit TEasyFormattedExport(TCustomEasyEdit &edit);
    virtual ~TEasyFormattedExport();
    TEasyFormattedExport(const TEasyFormattedExport &) = delete;
    TEasyFormattedExport &operator=(const TEasyFormattedExport &) = delete;

    void SaveToFmtStream(QIODevice &stream, bool selection,
                         const TEasyExporterClass &exporterClass);
    // Exports the whole document into the file (written beside it and renamed
    // over it). The document keeps its own file name: an export is not a save.
    void SaveToFmtFile(const QString &fileName, const TEasyExporterClass &exporterClass);

    // Only between its creation and the end of the export.
    TCustomEasyExporter *Exporter() const { return FExporter.get(); }

    std::function<void(TEasyFormattedExport *)> OnExporterCreated;
    std::function<void(TEasyFormattedExport *)> OnFmtStreamSaved;
    TEasyProgressEvent OnFileSave;

protected:
    virtual std::unique_ptr<TCustomEasyExporter>
    CreateExporter(const TEasyExporterClass &exporterClass, QIODevice &stream,
                   const TEasyFont &font);
    virtual void ExportText(TCustomEasyExporter &exporter, const QString &text, std::uint16_t code);
    virtual void ExportLineBreak(TCustomEasyExporter &exporter, bool first);
    // An embedded object: nothing is written for it here.
    virtual void ExportObject(TCustomEasyExporter &exporter, std::uint16_t code);

private:
    void ExportLine(int line, int start, int end);

    std::unique_ptr<TEasyExportSource> FOwnSource;
    TEasyExportSource &FSource;
    std::unique_ptr<TCustomEasyExporter> FExporter;
    std::unique_ptr<TCustomEasyEditorAttributes> FAttributes;
    bool FFirstLine = true;
};

} // namespace editor

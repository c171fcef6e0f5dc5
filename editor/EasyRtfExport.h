#pragma once

// Writes formatted text as RTF: the caller starts lines (with their paragraph
// or table-row formatting) and writes runs of equally formatted text or
// pictures; Flush sends the whole document to the stream.

#include "editor/EasyRtf.h"
#include "editor/EasyRtfImport.h"

#include <QHash>
#include <QIODevice>
#include <QStringList>

#include <functional>
#include <memory>

namespace editor {

// Lets the receiver keep a picture elsewhere: set handled to write only a
// reference to source instead of the picture data.
using TWriteImageEvent =
    std::function<void(void *sender, const TEasyGraphic &graphic, QString &source, bool &handled)>;

class TCustomEasyExporter {
public:
    // The stream is not owned; the default font is the editor's font.
    TCustomEasyExporter(QIODevice *stream, const TEasyFont *defaultFont);
    TCustomEasyExporter(const TCustomEasyExporter &) = delete;
    TCustomEasyExporter &operator=(const TCustomEasyExporter &) = delete;
    virtual ~TCustomEasyExporter() = default;

    virtual void NewLine(TCustomEasyParagraph *paragraph, bool startNewLine) = 0;
    virtual void WriteString(const QString &text, const TCustomEasyEditorAttributes *attributes,
                             const TCustomEasyEditorObject *object) = 0;
    virtual void Flush() {}
    void DoProgress(int position, int size);

    QIODevice *Stream() const { return FStream; }
    const TEasyFont &DefaultFont() const { return FDefaultFont; }

    TEasyProgressEvent OnProgress;
    int LineCount = 0;
    QString FileName;
    QString Header;
    TWriteImageEvent OnWriteImage;

private:
    QIODevice *FStream;
    TEasyFont FDefaultFont;
};

class TEasyRtfExporter : public TCustomEasyExporter {
public:
    TEasyRtfExporter(QIODevice *stream, const TEasyFont *defaultFont);

    void NewLine(TCustomEasyParagraph *paragraph, bool startNewLine) override;
    void WriteString(const QString &text, const TCustomEasyEditorAttributes *attributes,
                     const TCustomEasyEditorObject *object) override;
    void Flush() override;

    // The document as Flush writes it, without touching the stream.
    QByteArray Document() const;
    // The stream took less than the whole document (the document is incomplete).
    bool WriteFailed() const { return FWriteFailed; }

private:
    void Word(TEasyRtfWord word);
    void Word(TEasyRtfWord word, qint64 number);
    void Raw(const QString &s);
    int ColorIndex(int color);
    int FontIndex(const QString &name, quint8 charset, TFontPitch pitch);
    void WriteAttributes(const TCustomEasyEditorAttributes &a);
    void WriteParagraph(const TCustomEasyParagraph &p);
    void WriteRowDefinition(const TCustomEasyTableRow &row);
    void CloseRow();
    void WritePicture(const TCustomEasyEditorObject &object);
    QString Escape(const QString &text);

    std::unique_ptr<TCustomEasyEditorAttributes> FAttributes;
    std::unique_ptr<TCustomEasyEditorAttributes> FDefaultAttrs;
    QStringList FFontTable;
    QStringList FColorTable;
    QHash<QString, int> FIntFontTable;
    QHash<QString, int> FIntColorTable;
    QStringList FStrings;
    bool FFirstTime = true;
    int FSymbolFont = -1;
    bool FNewLine = false;
    int FIndex = 0;
    TEasyNumberingStyle FParNumbering = nbsNone;
    bool FWasParagraph = false;
    bool FWasTableRow = false;
    int FCurCell = 0;
    int FCellCount = 0;
    // The current line ends in a control word, so text needs a blank first.
    bool FWordPending = false;
    bool FWriteFailed = false;
};

} // namespace editor

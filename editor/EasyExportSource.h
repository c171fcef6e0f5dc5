#pragma once

// What the formatted export reads of an editor, in plain types, so that the
// editor side and the writer side can be built apart from each other.

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

namespace editor {

class TCustomEasyEdit;

class TEasyExportSource {
public:
    // Font style bits of StyleOf.
    enum { stBold = 1, stItalic = 2, stUnderline = 4, stStrikeOut = 8 };

    virtual ~TEasyExportSource() = default;
    virtual QFont Font() const = 0;
    virtual int FontColor() const = 0;
    // The editor's background colour.
    virtual int Color() const = 0;
    virtual QString FileName() const = 0;
    virtual int LineCount() const = 0;
    virtual QString Line(int line) const = 0;
    // Token code of the character at 1-based position pos; 0xFFFF beyond the codes.
    virtual std::uint16_t Code(int line, int pos) const = 0;
    // The 0-based character index of a 0-based visual column.
    virtual int RealChar(int line, int column) const = 0;
    // The stream selection as 0-based columns (right exclusive); false when there is
    // none or it is a column block.
    virtual bool StreamSelection(int &top, int &left, int &bottom, int &right) const = 0;
    // Gives every line its token codes.
    virtual void ParseAll() = 0;
    // The highlighting of a token code.
    virtual void StyleOf(std::uint16_t code, int &fontColor, int &styleBits,
                         int &bkColor) const = 0;
};

std::unique_ptr<TEasyExportSource> EasyEditExportSource(TCustomEasyEdit &edit);

// The editor's text (or selection) as RTF; the document keeps its file name.
void EasySaveToRtfStream(TCustomEasyEdit &edit, QIODevice &stream, bool selection);
void EasySaveToRtfFile(TCustomEasyEdit &edit, const QString &fileName);

} // namespace editor

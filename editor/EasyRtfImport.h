#pragma once

// Reads RTF into a stream of events: runs of formatted text, line and
// paragraph breaks with their paragraph formatting, table rows and pictures.
// The control-word table here is also the vocabulary of the RTF writer.

#include "editor/EasyRtf.h"

#include <QIODevice>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace editor {

// The control words the reader knows, in the spelling RTF uses.
enum class TEasyRtfWord {
    b,
    blue,
    brdrnone,
    brdrs,
    brdrw,
    cell,
    cellx,
    cf,
    clbrdrb,
    clbrdrh,
    clbrdrl,
    clbrdrr,
    clbrdrt,
    clbrdrv,
    clcbpat,
    clcfpat,
    clFitText,
    clftsWidth,
    clNoWrap,
    clpaddb,
    clpaddl,
    clpaddr,
    clpaddt,
    clwWidth,
    colortbl,
    deff,
    deflang,
    endash,
    f,
    fcharset,
    fi,
    field,
    fnil,
    fonttbl,
    fprq,
    fs,
    green,
    highlight,
    i,
    intbl,
    li,
    line,
    listtext,
    lquote,
    nosupersub,
    object,
    par,
    pard,
    pict,
    plain,
    pnf,
    pnlvlblt,
    pnlvlbody,
    pntext,
    qc,
    qj,
    ql,
    qr,
    red,
    ri,
    row,
    rquote,
    rtf,
    strike,
    sub,
    super,
    tab,
    trautofit,
    trbrdrb,
    trbrdrh,
    trbrdrl,
    trbrdrr,
    trbrdrt,
    trbrdrv,
    trgaph,
    trleft,
    trowd,
    trpaddb,
    trpaddl,
    trpaddr,
    trpaddt,
    trqc,
    trql,
    trqr,
    trrh,
    u,
    ul,
    ulnone,
    v,
    author,
    operator_,
    propname,
    staticval,
    stylesheet,
    title
};
constexpr int EasyRtfWordCount = int(TEasyRtfWord::title) + 1;

enum class TEasyRtfPicWord {
    wbitmap,
    dibitmap,
    emfblip,
    wmetafile,
    pngblip,
    jpegblip,
    macpict,
    pmmetafile,
    picw,
    pich,
    picscalex,
    picscaley,
    picscaled
};
constexpr int EasyRtfPicWordCount = int(TEasyRtfPicWord::picscaled) + 1;

// The word as written in RTF ("b", "clNoWrap", "operator", ...).
QString EasyRtfWordName(TEasyRtfWord word);
QString EasyRtfPicWordName(TEasyRtfPicWord word);
// Case-insensitive lookups; empty when the word is not in the table.
std::optional<TEasyRtfWord> EasyRtfFindWord(const QString &word);
std::optional<TEasyRtfPicWord> EasyRtfFindPicWord(const QString &word);

// Puts a backslash before every backslash and brace, so plain text can be
// placed inside RTF.
QString EscapeRtfText(const QString &text);

// Twips and pixels at 96 pixels per inch (about 15 twips per pixel), in two
// rounded steps through hundredths of a millimetre.
int EasyTwipsToPixels(qint64 twips);
int EasyPixelsToTwips(qint64 pixels);
// Windows' MulDiv: a * b / c rounded half away from zero, clamped to 32 bits.
int EasyMulDiv(qint64 a, qint64 b, qint64 c);
// Whether PixelBytes of data can hold the pixels a bitmap header claims (Width x Height at
// BitCount bits, Compression as the header gives it: 1 and 2 run-length, 0, 3 and 6
// uncompressed rows). Headers that claim more, however large their numbers, do not fit.
bool EasyDibDataCovers(qint64 Width, qint64 Height, int BitCount, quint32 Compression,
                       qint64 PixelBytes);

// Splits the text into RTF tokens, one line at a time; line breaks are never
// part of a token.
class TEasyRtfParser {
public:
    enum { tkEnd = -1, tkGroupStart = 1, tkGroupEnd = 2, tkText = 3, tkControl = 4 };

    QStringList &Strings() { return FStrings; }
    void Reset();
    int NextToken();
    int PeekToken(QString &s);
    QString TokenString() const;
    bool EndOfSource() const;
    int Token() const { return FToken; }
    int LineIndex() const { return FIndex; }
    // 1-based position of the next character in the line; set it back to
    // TokenPos() to read the last token again.
    int CharIndex() const { return FPos; }
    void SetCharIndex(int pos) { FPos = std::clamp(pos, 1, int(FString.size()) + 1); }
    int TokenPos() const { return FTokenPos; }
    void Push();
    void Pop();

private:
    struct SaveState {
        int token, pos, tokenPos, index;
    };
    bool NextLine();
    int Scan(int pos, int &end) const;

    QStringList FStrings;
    QString FString;
    int FIndex = 0;
    int FPos = 1;
    int FTokenPos = 1;
    int FToken = 0;
    std::vector<SaveState> FStack;
};

class TCustomEasyImporter;
using TParseTextEvent = std::function<void(
    TCustomEasyImporter *sender, const QString &text, TCustomEasyEditorAttributes *attributes,
    TCustomEasyParagraph *paragraph, TCustomEasyEditorObject *object)>;
using TEasyProgressEvent = std::function<void(void *sender, int position, int size)>;
using TReadImageEvent = std::function<void(TCustomEasyImporter *sender, const QString &source,
                                           std::shared_ptr<TEasyGraphic> &graphic, bool &handled)>;

class TCustomEasyImporter {
public:
    explicit TCustomEasyImporter(const TEasyFont *font = nullptr);
    TCustomEasyImporter(const TCustomEasyImporter &) = delete;
    TCustomEasyImporter &operator=(const TCustomEasyImporter &) = delete;
    virtual ~TCustomEasyImporter() = default;

    virtual void DoParseText(const QString &text, TCustomEasyEditorAttributes *attributes,
                             TCustomEasyParagraph *paragraph, TCustomEasyEditorObject *object);
    virtual bool IsValidStream(QIODevice &stream);
    virtual void ParseStream(QIODevice &stream) = 0;

    // Reads the string as the stream form does: its UTF-16 code units.
    void ParseString(const QString &s);
    void DoProgress(int position, int size);

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    TParseTextEvent OnParseText;
    TEasyProgressEvent OnProgress;
    TReadImageEvent OnReadImage;

private:
    QString FFileName;
};

// One open group of the RTF text and the formatting it has set.
struct TEasyRtfRecord {
    int Id = -1;
    TFontStyles FFontStyle;
    TFontStyles FExcludeStyle;
    int FFontColor = -1;
    int FFontSize = -1;
    int FColor = -1;
    bool FColorValid = false;
    bool FStyleValid = false;
    QString FFontName;
    quint8 FFontCharSet = 0;
    bool FScriptStyleValid = false;
    TEasyScriptStyle FScriptStyle = ssNormal;
    QString FUrl;
};

class TCustomEasyImporterEx : public TCustomEasyImporter {
public:
    explicit TCustomEasyImporterEx(const TEasyFont *font = nullptr);

    virtual void FlushLine() {}
    virtual void BuildAttributes(TCustomEasyEditorAttributes &attributes);

    const TEasyFont &DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const TEasyFont &font) { FDefaultFont = font; }
    TCustomEasyParagraph &Paragraph() { return *FParagraph; }
    TCustomEasyTable &Table() { return *FTable; }

protected:
    TEasyRtfRecord &Top();

    std::vector<TEasyRtfRecord> FStack;
    std::unique_ptr<TCustomEasyEditorAttributes> FAttribute;
    std::unique_ptr<TCustomEasyParagraph> FParagraph;
    TEasyFont FDefaultFont;
    std::unique_ptr<TCustomEasyTable> FTable;
    bool FInTableRow = false;
    bool FCellFrame = false;
    int FCellIndex = 0;
    int FCurCell = 0;
    int FCellX = 0;
    TEasyTableFrames FFrames;
    TEasyTableFrames FCellFrames;
    TEasyTableFrame FLastFrame = tfAbove;
    TEasyTableFrame FLastCellFrame = tfAbove;
};

struct TEasyRtfFontEntry {
    QString Name;
    quint8 Charset = 0;
};

class TEasyRtfImporter : public TCustomEasyImporterEx {
public:
    explicit TEasyRtfImporter(const TEasyFont *font = nullptr);

    bool IsValidStream(QIODevice &stream) override;
    void ParseStream(QIODevice &stream) override;
    void FlushLine() override;
    virtual void ProcessResWord(const QString &token, int prevToken);

    // The tables of the text read last: colour numbers (00BBGGRR) and fonts.
    const std::vector<int> &ColorTable() const { return FColorTable; }
    // Fonts by number; numbers may have gaps (Word numbers theme fonts above 31500).
    const std::map<int, TEasyRtfFontEntry> &FontTable() const { return FFontTable; }

private:
    void EmitText(const QString &text);
    void ProcessHexEscape(int firstPrevToken);
    void SkipGroup();
    void ReadFontTable();
    void ReadColorTable();
    void ReadField();
    void ReadPicture();
    void LoadPicture(int form, const QByteArray &bytes, qint64 width, qint64 height, int scaleX,
                     int scaleY, int mapMode);
    void GiveBack() { FParser.SetCharIndex(FParser.TokenPos()); }
    TCustomEasyTableRow *CurrentRow() const;
    TCustomEasyTableDataCell *CurrentCell();
    void SetRowFrame();
    void SetCellFrame();

    TEasyRtfParser FParser;
    std::vector<int> FColorTable;
    std::map<int, TEasyRtfFontEntry> FFontTable;
    bool FInBullets = false;
    bool FNewLine = false;
    bool FFirstWord = true;
    bool FParChanged = false;
    QString FInternalUrl;
    QString FInternalPict;
};

} // namespace editor

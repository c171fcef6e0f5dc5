/*
 * Holds formatted text as passive records that a reader fills and a writer queries, with empty
 * virtual hooks where a subclass can react to changes. Attributes, paragraphs and embedded objects
 * stand alone, while a table owns its rows and a row its cells, each child keeping a plain pointer
 * back to its owner. A row is itself a paragraph, so code walking through paragraphs meets a table
 * by asking IsTable() and casting. Alignment, colours, margins and frames are stored again at
 * table, row and cell level, so a change higher up is seen below only once it has been handed
 * down.
 */
#pragma once

// The small object model through which formatted text travels between the RTF
// reader, the RTF writer and the formatted export: character attributes,
// paragraph formatting, embedded pictures and tables (rows and cells).

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/ColorPalette.h"

#include <memory>
#include <vector>

namespace editor {

// A set over a small enumeration, kept as bits so it copies and compares cheaply.
template <typename E> class TEasySet {
public:
    constexpr TEasySet() = default;
    // Repeating an item does no harm, since setting a bit twice changes nothing. {fsBold,
    // fsUnderline} sets bits 0 and 2 and gives the mask 5.
    constexpr TEasySet(std::initializer_list<E> items)
    {
        for (E e : items)
            bits_ |= bit(e);
    }
    // The mask is taken as it is. A bit that belongs to no enumerator stays in the set and counts
    // in isEmpty() and in comparisons.
    static constexpr TEasySet fromBits(quint32 bits)
    {
        TEasySet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool contains(E e) const { return (bits_ & bit(e)) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr quint32 bits() const { return bits_; }
    TEasySet &operator+=(E e)
    {
        bits_ |= bit(e);
        return *this;
    }
    TEasySet &operator-=(E e)
    {
        bits_ &= ~bit(e);
        return *this;
    }
    TEasySet &operator+=(TEasySet o)
    {
        bits_ |= o.bits_;
        return *this;
    }
    // Set difference: items of o that are not in this set are ignored, so {fsBold, fsItalic} minus
    // {fsItalic, fsUnderline} leaves {fsBold}.
    TEasySet &operator-=(TEasySet o)
    {
        bits_ &= ~o.bits_;
        return *this;
    }
    // The left operand comes in by value, so the compound operator changes a copy and the caller's
    // set stays as it was.
    friend TEasySet operator+(TEasySet a, TEasySet b) { return a += b; }
    friend TEasySet operator-(TEasySet a, TEasySet b) { return a -= b; }
    friend TEasySet operator+(TEasySet a, E e) { return a += e; }
    friend TEasySet operator-(TEasySet a, E e) { return a -= e; }
    friend constexpr bool operator==(TEasySet a, TEasySet b) { return a.bits_ == b.bits_; }

private:
    // The enumerator's value is the bit position, so E may only have values from 0 to 31; a wider
    // shift of a 32-bit number is undefined. The longest enumeration used here,
    // TEasyConsistentAttr, ends at 16. Moving an enumerator changes the mask, which matters
    // wherever raw bits are used.
    static constexpr quint32 bit(E e) { return quint32(1) << static_cast<int>(e); }
    quint32 bits_ = 0;
};

// Colours are Windows colour integers: 00BBGGRR, FF0000nn for system colour nn,
// -1 for "no colour" (the platform's palette resolver gives them RGB values).
using platform::clBlack;
using platform::clBlue;
using platform::clBtnShadow;
using platform::clNone;
using platform::clWhite;
using platform::clWindow;
using platform::clWindowText;

// The 00BBGGRR value of a colour integer, system colours from the current palette.
int EasyColorToRGB(int color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEasySet<TFontStyle>;

// These values are not the numbers RTF uses for pitch. The exporter translates them and writes
// nothing for fpDefault, so the enumeration must not be written out directly.
enum TFontPitch { fpDefault, fpVariable, fpFixed };

constexpr quint8 DEFAULT_CHARSET = 1;

// A font as the formatted-text classes see it: the face plus the colour that
// goes with it (as the editor's font carries it).
struct TEasyFont {
    QString Name = QStringLiteral("Times New Roman");
    int Size = 10; // points
    quint8 Charset = DEFAULT_CHARSET;
    int Color = clWindowText;
    TFontStyles Style;
    TFontPitch Pitch = fpDefault;

    // A QFont carries no colour, so the caller passes one along; without it the text takes the
    // system's window-text colour.
    static TEasyFont fromQFont(const QFont &font, int color = clWindowText);
    // The colour has no place in a QFont and is lost on this way. A caller who needs it reads
    // Color as well.
    QFont toQFont() const;
};

enum TEasyAlignment { algLeft, algCenter, algRight, algJustify };
enum TEasyVertAlignment { algTop, algMiddle, algBottom, algBaseLine };
enum TEasyScriptStyle { ssNormal, ssSubScript, ssSuperScript };
enum TEasyNumberingStyle { nbsNone, nbsBullet, nbsNumber };

enum TEasyTableFrame { tfAbove, tfBelow, tfLeftSide, tfRightSide };
using TEasyTableFrames = TEasySet<TEasyTableFrame>;
// 0xF sets bits 0 to 3, which are tfAbove to tfRightSide. The constant is right only as long as
// the four sides keep these positions.
inline constexpr TEasyTableFrames AllFrames = TEasyTableFrames::fromBits(0xF); // all four sides

// Borders say where lines run within a whole table, frames which sides of one box are drawn.
// EasyFrameFromBorders() gets from the first to the second, for which it needs the cell's place in
// the table. tbNoBorders has a bit of its own, so a set holding it is not isEmpty().
enum TEasyTableBorder {
    tbNoBorders,
    tbLeftBorder,
    tbTopBorder,
    tbRightBorder,
    tbBottomBorder,
    tbInsideBorders,
    tbOutsideBorders,
    tbInsideVertBorders,
    tbInsideHorzBorders,
    tbAllBorders
};
using TEasyTableBorders = TEasySet<TEasyTableBorder>;

enum TEasyConsistentAttr {
    caColor,
    caBkColor,
    caFace,
    caCharSet,
    caPitch,
    caSize,
    caBold,
    caItalic,
    caStrikeOut,
    caUnderline,
    caSubScript,
    caSuperScript,
    caStyle,
    caScriptStyle,
    caUserData,
    caUrl,
    caProtected
};
using TEasyConsistentAttrs = TEasySet<TEasyConsistentAttr>;

// Character formatting of a run of text.
class TCustomEasyEditorAttributes {
public:
    TCustomEasyEditorAttributes() = default;
    // Plain copying is ruled out so that a subclass object cannot be sliced through its base.
    // Values pass through the virtual Assign() instead.
    TCustomEasyEditorAttributes(const TCustomEasyEditorAttributes &) = delete;
    TCustomEasyEditorAttributes &operator=(const TCustomEasyEditorAttributes &) = delete;
    virtual ~TCustomEasyEditorAttributes() = default;

    virtual void Assign(const TCustomEasyEditorAttributes &source);
    // TEasyFont has no background colour, script style or link; the exporter sets the first two
    // itself after this call. A subclass that overrides the other Assign() hides this one unless
    // it brings it back with a using-declaration.
    void Assign(const TEasyFont &font);
    // The base class reports an empty set. ConsistentAttributes() calls this virtual method, so a
    // subclass changes the answer by overriding it here.
    virtual TEasyConsistentAttrs GetConsistentAttributes() const { return {}; }
    TEasyConsistentAttrs ConsistentAttributes() const { return GetConsistentAttributes(); }
    // These hooks do nothing in the base class, which lets the exporter use plain instances as
    // records of the formatting it last wrote.
    virtual void Changed() {}
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual void Clear() {}

    quint8 Charset() const { return FCharset; }
    int Color() const { return FColor; }
    int BkColor() const { return FBkColor; }
    QString Name() const { return FName; }
    TFontPitch Pitch() const { return FPitch; }
    int Size() const { return FSize; }
    TFontStyles Style() const { return FStyle; }
    TEasyScriptStyle ScriptStyle() const { return FScriptStyle; }
    TEasyConsistentAttrs State() const { return FState; }
    int UserData() const { return FUserData; }
    QString Url() const { return FUrl; }
    bool Protected() const { return FProtected; }

    void SetCharset(quint8 v);
    void SetColor(int v);
    void SetBkColor(int v);
    void SetName(const QString &v);
    void SetPitch(TFontPitch v);
    void SetSize(int v);
    void SetStyle(TFontStyles v);
    void SetScriptStyle(TEasyScriptStyle v);
    void SetUserData(int v);
    void SetUrl(const QString &v);
    void SetProtected(bool v);
    void SetState(TEasyConsistentAttrs v) { FState = v; }

private:
    template <typename T> void store(T &field, const T &v, TEasyConsistentAttr attr);

    quint8 FCharset = DEFAULT_CHARSET;
    // clNone means that no colour was chosen. The exporter then writes the colour of its default
    // font.
    int FColor = clNone;
    // clNone means no highlight; with any other value the exporter puts the run into a highlight
    // group of its own.
    int FBkColor = clNone;
    QString FName;
    TFontPitch FPitch = fpDefault;
    int FSize = 0;
    TFontStyles FStyle;
    TEasyScriptStyle FScriptStyle = ssNormal;
    TEasyConsistentAttrs FState;
    int FUserData = 0;
    // When this is not empty, the exporter wraps the run in a HYPERLINK field that points to it.
    QString FUrl;
    bool FProtected = false;
};

// Paragraph formatting. Indents are pixels.
class TCustomEasyParagraph {
public:
    TCustomEasyParagraph() = default;
    TCustomEasyParagraph(const TCustomEasyParagraph &) = delete;
    TCustomEasyParagraph &operator=(const TCustomEasyParagraph &) = delete;
    virtual ~TCustomEasyParagraph() = default;

    virtual void Assign(const TCustomEasyParagraph &source);
    virtual void DoChange() {}
    virtual void Changed();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    // The exporter casts the paragraph to TCustomEasyTableRow without a further check when this
    // returns true, so only classes derived from the row may return true.
    virtual bool IsTable() const { return false; }

    int LeftIndent() const { return FLeftIndent; }
    // The stored first indent; numbered paragraphs hang their marker, so the
    // effective first indent is the stored one plus the marker's width.
    int FirstIndent() const { return FFirstIndent; }
    // The two getters are not interchangeable: a row's Left() builds on this effective value,
    // while the exporter writes the stored one as the first-line indent.
    int GetFirstIndent() const;
    int RightIndent() const { return FRightIndent; }
    TEasyNumberingStyle Numbering() const { return FNumbering; }
    TEasyAlignment Alignment() const { return FAlignment; }
    bool PageBreak() const { return FPageBreak; }
    int Number() const { return FNumber; }
    bool NumberingChanged() const { return FNumberingChanged; }
    int ListIndex() const { return FListIndex; }
    int UpdateCount() const { return FUpdateCount; }

    void SetLeftIndent(int v);
    void SetFirstIndent(int v);
    void SetRightIndent(int v);
    void SetNumbering(TEasyNumberingStyle v);
    void SetAlignment(TEasyAlignment v);
    void SetPageBreak(bool v);
    void SetNumber(int v);
    void SetNumberingChanged(bool v) { FNumberingChanged = v; }
    void SetListIndex(int v) { FListIndex = v; }

private:
    int FLeftIndent = 0;
    int FFirstIndent = 0;
    int FRightIndent = 0;
    TEasyNumberingStyle FNumbering = nbsNone;
    TEasyAlignment FAlignment = algLeft;
    bool FPageBreak = false;
    // The exporter prints this number as it stands, 3 as "3.", and does no counting of its own.
    // Whoever builds a numbered list has to give each paragraph its number.
    int FNumber = 1;
    bool FNumberingChanged = false;
    int FListIndex = 0;
    int FUpdateCount = 0;
};

// A picture as read from or written to RTF. Bitmaps are decoded; metafiles are
// kept as their bytes (there is no metafile renderer here) with the size their
// header gives.
struct TEasyGraphic {
    // The kind decides which fields the exporter reads: image for a Bitmap, data for the two
    // metafile kinds. A new kind needs a case of its own in the exporter's switch.
    enum Kind { Bitmap, Emf, Wmf };
    Kind kind = Bitmap;
    QImage image;    // Bitmap
    // The 22 bytes must be there for a Wmf, because the exporter cuts exactly that many off the
    // front before it writes the picture.
    QByteArray data; // Emf: the whole file; Wmf: with its 22-byte placeable header
    int width = 0;   // pixels
    int height = 0;
    // For an Emf the exporter writes these two as the picture's size. For the other kinds it goes
    // by the size of the editor object that holds the picture.
    int mmWidth = 0; // Emf frame, hundredths of a millimetre
    int mmHeight = 0;

    // Parses metafile bytes; returns false when they are not a metafile.
    static bool loadEmf(const QByteArray &bytes, TEasyGraphic &out);
    static bool loadWmf(const QByteArray &placeable, TEasyGraphic &out);
};

// An object standing in the text, with a display size kept apart from the picture's own size in
// TEasyGraphic. The same picture can thus be shown at different sizes by several objects.
class TCustomEasyEditorObject {
public:
    TCustomEasyEditorObject() = default;
    TCustomEasyEditorObject(const TCustomEasyEditorObject &) = delete;
    TCustomEasyEditorObject &operator=(const TCustomEasyEditorObject &) = delete;
    virtual ~TCustomEasyEditorObject() = default;

    virtual void Assign(const TCustomEasyEditorObject &source);
    // Kind 0: the width changed; 1: height, stretch or transparency.
    virtual void Changed(int kind) { (void)kind; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Stretch() const { return FStretch; }
    bool Transparent() const { return FTransparent; }
    // The result shares ownership, so a change made to the picture through it is seen by each
    // object holding the same pointer. It is null until a picture has been set, which the exporter
    // checks before writing.
    std::shared_ptr<TEasyGraphic> InternalObject() const { return FInternalObject; }
    QString Source() const { return FSource; }
    QString FileName() const { return FFileName; }

    void SetWidth(int v);
    void SetHeight(int v);
    void SetStretch(bool v);
    void SetTransparent(bool v);
    // Only the pointer is replaced: width and height stay as they were and Changed() is not
    // called, so the caller sets the size itself.
    void SetInternalObject(std::shared_ptr<TEasyGraphic> g) { FInternalObject = std::move(g); }
    void SetSource(const QString &v) { FSource = v; }
    void SetFileName(const QString &v) { FFileName = v; }

private:
    // Pixels; the exporter converts them to hundredths of a millimetre for a Wmf and writes them
    // unchanged for a bitmap.
    int FWidth = 16;
    int FHeight = 16;
    bool FStretch = false;
    bool FTransparent = false;
    std::shared_ptr<TEasyGraphic> FInternalObject;
    QString FSource;
    QString FFileName;
};

class TCustomEasyTable;
class TCustomEasyTableRow;
class TCustomEasyTableDataCell;

// The cells of one row, which this list owns. Pointers it hands out stay good while other cells
// are added or removed, since each cell is allocated by itself, but they dangle once their own
// cell is deleted or the list is cleared or destroyed.
class TEasyTableDataCells {
public:
    // The row passes itself in while it is still being constructed, so the pointer may only be
    // stored here and not used.
    explicit TEasyTableDataCells(TCustomEasyTableRow *row) : FRow(row) {}
    int Count() const { return int(FItems.size()); }
    TCustomEasyTableDataCell *Items(int i) const;
    TCustomEasyTableDataCell *Add();
    TCustomEasyTableDataCell *Insert(int index);
    void Delete(int index);
    // Destroys the cells at once and calls nothing on the row, so a caller who wants the change
    // announced has to do that separately.
    void Clear() { FItems.clear(); }
    int IndexOf(const TCustomEasyTableDataCell *cell) const;
    TCustomEasyTableRow *Row() const { return FRow; }

private:
    TCustomEasyTableRow *FRow;
    std::vector<std::unique_ptr<TCustomEasyTableDataCell>> FItems;
};

// The rows of one table, owned in the same way as a row owns its cells: a row pointer is good
// until that row is deleted or the list is cleared.
class TEasyTableRows {
public:
    explicit TEasyTableRows(TCustomEasyTable *table) : FTable(table) {}
    int Count() const { return int(FItems.size()); }
    TCustomEasyTableRow *Items(int i) const;
    TCustomEasyTableRow *Insert(int index);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int IndexOf(const TCustomEasyTableRow *row) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        // An unmatched call is ignored. Otherwise the count would drop to -1 and the next
        // BeginUpdate() would bring it only to 0, as if no update were running.
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    int UpdateCount() const { return FUpdateCount; }

private:
    TCustomEasyTable *FTable;
    std::vector<std::unique_ptr<TCustomEasyTableRow>> FItems;
    // Separate from the table's and the rows' own counts. Reaching 0 here sets nothing off.
    int FUpdateCount = 0;
};

class TCustomEasyTable {
public:
    explicit TCustomEasyTable(void *owner = nullptr);
    TCustomEasyTable(const TCustomEasyTable &) = delete;
    TCustomEasyTable &operator=(const TCustomEasyTable &) = delete;
    virtual ~TCustomEasyTable();

    virtual void Assign(const TCustomEasyTable &source);
    // Factories standing in for the cell and row classes.
    virtual std::unique_ptr<TCustomEasyTableDataCell> CellClass(TCustomEasyTableRow *row);
    // Overriding this together with CellClass() makes a table build its own kinds of row and cell.
    // The new object belongs to the caller until it is moved into a list.
    virtual std::unique_ptr<TCustomEasyTableRow> RowClass();
    virtual void Changed() {}
    // The default for line comes from the declared type of the pointer, not from the object behind
    // it. An override of this or the next three methods should therefore keep -1, or the same call
    // would mean two things.
    virtual TCustomEasyTableRow *InsertRow(int index, int line = -1);
    virtual void DeleteRow(int index, int line = -1);
    virtual void InsertColumn(int index, int line = -1);
    virtual void DeleteColumn(int index, int line = -1);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    TEasyTableRows &Rows() { return FRows; }
    const TEasyTableRows &Rows() const { return FRows; }
    TCustomEasyTableRow *Row(int i) const { return FRows.Items(i); }
    void SetRow(int i, const TCustomEasyTableRow &row);
    int RowCount() const { return FRows.Count(); }
    int ColumnCount() const;
    int Width() const;
    int Height() const;
    // The row count is the index one past the last row, so inserting there appends. Going through
    // the virtual InsertRow() means that an override sees appended rows too.
    TCustomEasyTableRow *AddRow(int line = -1) { return InsertRow(RowCount(), line); }
    void AddColumn(int line = -1);

    TEasyTableBorders Borders() const;
    void SetBorders(TEasyTableBorders borders);

    // The pointer has no type, so whoever reads it must know what was given to the constructor
    // before casting it back.
    void *Owner() const { return FOwner; }
    TEasyAlignment Alignment() const { return FAlignment; }
    TEasyVertAlignment VertAlignment() const { return FVertAlignment; }
    int BackColor() const { return FBackColor; }
    int BorderColor() const { return FBorderColor; }
    int InActiveBorderColor() const { return FInActiveBorderColor; }
    int LeftMargin() const { return FLeftMargin; }
    int RightMargin() const { return FRightMargin; }
    int TopMargin() const { return FTopMargin; }
    int BottomMargin() const { return FBottomMargin; }
    int BorderWidth() const { return FBorderWidth; }
    TEasyTableFrames Frame() const { return FFrame; }
    int ListIndex() const { return FListIndex; }

    void SetAlignment(TEasyAlignment v);
    void SetVertAlignment(TEasyVertAlignment v);
    void SetBackColor(int v);
    void SetBorderColor(int v);
    void SetInActiveBorderColor(int v);
    void SetLeftMargin(int v);
    void SetRightMargin(int v);
    void SetTopMargin(int v);
    void SetBottomMargin(int v);
    void SetBorderWidth(int) {} // always 1
    void SetFrame(TEasyTableFrames v);
    void SetListIndex(int v) { FListIndex = v; }

private:
    friend class TCustomEasyTableRow;
    template <typename T, typename F> void spread(T &field, T v, F apply);

    void *FOwner;
    TEasyAlignment FAlignment = algLeft;
    TEasyVertAlignment FVertAlignment = algTop;
    int FBackColor = clWindow;
    int FBorderColor = clWindowText;
    int FInActiveBorderColor = clBtnShadow;
    // The margins are pixels, like the indents; the exporter converts them to twips.
    int FLeftMargin = 4;
    int FRightMargin = 4;
    int FTopMargin = 2;
    int FBottomMargin = 2;
    int FBorderWidth = 1;
    TEasyTableFrames FFrame = AllFrames;
    int FUpdateCount = 0;
    TEasyTableRows FRows;
    int FListIndex = 0;
};

// The properties a row takes from its table and a cell from its row, each with
// a flag that says whether it is still inherited.
#define EASY_TABLE_INHERITED(X)                                                                    \
    X(TEasyAlignment, Alignment)                                                                   \
    X(TEasyVertAlignment, VertAlignment)                                                           \
    X(int, BorderColor)                                                                            \
    X(int, BackColor)                                                                              \
    X(int, LeftMargin)                                                                             \
    X(int, RightMargin)                                                                            \
    X(int, TopMargin)                                                                              \
    X(int, BottomMargin)                                                                           \
    X(TEasyTableFrames, Frame)

// A table row standing in the paragraph list. It inherits indents, numbering and the update count
// from the paragraph and adds the cells and its own copies of the table's properties.
class TCustomEasyTableRow : public TCustomEasyParagraph {
public:
    explicit TCustomEasyTableRow(TCustomEasyTable *table);
    ~TCustomEasyTableRow() override;

    // The parameter keeps the paragraph type so that this overrides the base version. The source
    // therefore need not be a row.
    void Assign(const TCustomEasyParagraph &source) override;
    bool IsTable() const override { return true; }
    virtual void RowChanged();
    virtual int GetIndex() const;

// For LeftMargin this yields LeftMargin(), SetLeftMargin(), ParentLeftMargin(),
// SetParentLeftMargin() and InheritLeftMargin(). The getter returns the row's own copy and does
// not ask the table, whatever the flag says.
#define EASY_ROW_DECL(T, N)                                                                        \
    T N() const                                                                                    \
    {                                                                                              \
        return F##N;                                                                               \
    }                                                                                              \
    void Set##N(T v);                                                                              \
    bool Parent##N() const                                                                         \
    {                                                                                              \
        return FParent##N;                                                                         \
    }                                                                                              \
    void SetParent##N(bool v);                                                                     \
    void Inherit##N(T v);
    // A property added to the list gets its declarations and fields in both row and cell at once,
    // but its three setters still need bodies for each of the two classes.
    EASY_TABLE_INHERITED(EASY_ROW_DECL)
#undef EASY_ROW_DECL

    TCustomEasyTable *Table() const
    {
        return FTable;
    }
    TEasyTableDataCells &Cells()
    {
        return FCells;
    }
    const TEasyTableDataCells &Cells() const
    {
        return FCells;
    }
    TCustomEasyTableDataCell *Cell(int i) const
    {
        return FCells.Items(i);
    }
    int GetCellCount() const
    {
        return FCells.Count();
    }
    TCustomEasyTableDataCell *GetCellAt(int charPos) const;
    int RealHeight() const
    {
        return FRealHeight;
    }
    void SetRealHeight(int v)
    {
        FRealHeight = v;
    }

    int Width() const;
    // Nothing is computed here: the height is whatever SetRealHeight() was last given, and 0
    // before that.
    int Height() const
    {
        return FRealHeight;
    }
    // Pixels. Both indents push the row to the right, so a first indent of 10 and a left indent of
    // 20 place an unnumbered row at 30.
    int Left() const
    {
        return GetFirstIndent() + LeftIndent();
    }
    // Goes through the virtual GetIndex(), as IsFirstRow() does, so an override that numbers rows
    // differently changes both answers together.
    int Index() const
    {
        return GetIndex();
    }
    bool IsFirstRow() const
    {
        return GetIndex() == 0;
    }
    bool IsLastRow() const;
    TCustomEasyTableRow *NextRow() const;
    TCustomEasyTableRow *PrevRow() const;
    TCustomEasyTableRow *FirstRow() const;
    TCustomEasyTableRow *LastRow() const;

private:
// Values start as 0, the first enumerator or an empty frame set, not as the table's defaults such
// as the side margins of 4. The flags start as inherited.
#define EASY_ROW_FIELD(T, N)                                                                       \
    T F##N{};                                                                                      \
    bool FParent##N = true;
    EASY_TABLE_INHERITED(EASY_ROW_FIELD)
#undef EASY_ROW_FIELD
    TCustomEasyTable *FTable;
    int FRealHeight = 0;
    TEasyTableDataCells FCells;
};

// One cell of a row. It keeps sizes, spans, and the position and length of its text, but not the
// text itself.
class TCustomEasyTableDataCell {
public:
    explicit TCustomEasyTableDataCell(TCustomEasyTableRow *row);
    TCustomEasyTableDataCell(const TCustomEasyTableDataCell &) = delete;
    TCustomEasyTableDataCell &operator=(const TCustomEasyTableDataCell &) = delete;
    virtual ~TCustomEasyTableDataCell() = default;

    virtual void Assign(const TCustomEasyTableDataCell &source);
    virtual void CellChanged();
    // The base class has no text to give: reading yields an empty string, SetText() drops its
    // value and CellAttribute() returns null. A subclass that holds text overrides the three
    // together, and callers must be ready for the null.
    virtual QString GetText(int line) const
    {
        (void)line;
        return {};
    }
    virtual void SetText(int line, const QString &value)
    {
        (void)line;
        (void)value;
    }
    virtual TCustomEasyEditorAttributes *CellAttribute(int tableLine) const
    {
        (void)tableLine;
        return nullptr;
    }

// The same pattern as in the row, one level down: here the flag says that the value came from the
// row.
#define EASY_CELL_DECL(T, N)                                                                       \
    T N() const                                                                                    \
    {                                                                                              \
        return F##N;                                                                               \
    }                                                                                              \
    void Set##N(T v);                                                                              \
    bool Parent##N() const                                                                         \
    {                                                                                              \
        return FParent##N;                                                                         \
    }                                                                                              \
    void SetParent##N(bool v);                                                                     \
    void Inherit##N(T v);
    EASY_TABLE_INHERITED(EASY_CELL_DECL)
#undef EASY_CELL_DECL

    int ColSpan() const
    {
        return FColSpan;
    }
    void SetColSpan(int v);
    int RowSpan() const
    {
        return FRowSpan;
    }
    void SetRowSpan(int v);
    int Width() const
    {
        // The larger of the two counts: a set width of 60 with a real width of 85 gives 85. The
        // real width starts at 0, so until it is stored the set width holds.
        return std::max(FWidth, FRealWidth);
    }
    void SetWidth(int v);
    int RealWidth() const
    {
        return FRealWidth;
    }
    void SetRealWidth(int v)
    {
        FRealWidth = v;
    }
    int TextPosition() const
    {
        return FTextPosition;
    }
    void SetTextPosition(int v)
    {
        FTextPosition = v;
    }
    int TextLength() const
    {
        return FTextLength;
    }
    void SetTextLength(int v)
    {
        FTextLength = v;
    }
    int RealTextLength() const
    {
        return FRealTextLength;
    }
    void SetRealTextLength(int v)
    {
        FRealTextLength = v;
    }

    int Height() const
    {
        // Cells have no height of their own; those of one row share the row's.
        return FRow->Height();
    }
    int Left() const;
    int Index() const
    {
        // The index is not stored but looked up in the row's list on each call, so it stays right
        // after cells are inserted or deleted.
        return FRow->Cells().IndexOf(this);
    }
    bool IsFirstCell() const
    {
        return Index() == 0;
    }
    bool IsLastCell() const
    {
        return Index() == FRow->GetCellCount() - 1;
    }
    TCustomEasyTableDataCell *NextCell() const;
    TCustomEasyTableDataCell *PrevCell() const;
    TCustomEasyTableDataCell *FirstCell() const;
    TCustomEasyTableDataCell *LastCell() const;
    TCustomEasyTableRow *Row() const
    {
        return FRow;
    }
    TCustomEasyTable *Table() const
    {
        return FRow->Table();
    }
    void BeginUpdate()
    {
        // A cell keeps no count of its own. Calls from different cells add up in their row, so
        // each one needs its EndUpdate().
        FRow->BeginUpdate();
    }
    void EndUpdate()
    {
        FRow->EndUpdate();
    }

    TEasyTableBorders Border() const;
    void SetBorder(TEasyTableBorders borders);
    // Sets the frame and makes the neighbours' shared edges agree with it.
    void ApplyFrame(TEasyTableFrames frame);

private:
// The flags start as inherited and the values as zero or empty, as in the row.
#define EASY_CELL_FIELD(T, N)                                                                      \
    T F##N{};                                                                                      \
    bool FParent##N = true;
    EASY_TABLE_INHERITED(EASY_CELL_FIELD)
#undef EASY_CELL_FIELD
    TCustomEasyTableRow *FRow;
    int FWidth = 60;
    int FColSpan = 0;
    int FRowSpan = 0;
    int FRealWidth = 0;
    int FTextPosition = 0;
    int FTextLength = 0;
    int FRealTextLength = 0;
};

// Frames a cell from a border set, given where the cell stands in its table.
TEasyTableFrames EasyFrameFromBorders(TEasyTableBorders borders, bool firstRow, bool lastRow,
                                      bool firstCell, bool lastCell);

} // namespace editor

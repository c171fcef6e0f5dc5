/*
 * Implements the data behind the rich text model: character attributes, paragraphs, embedded
 * objects, metafile headers, and tables whose rows are themselves paragraphs. Setters compare,
 * store and then notify, and update counters fold a group of changes into one notification. A
 * table owns its rows and a row owns its cells. The properties named in EASY_TABLE_INHERITED flow
 * down that chain for as long as the parent flag of the receiving row or cell is set, while change
 * notices climb from cell to row to table. Frames belong to individual cells, so table-wide
 * borders are translated into cell frames and worked out again from them.
 */
#include "editor/EasyRtf.h"

#include <algorithm>

namespace editor {

int EasyColorToRGB(int color)
{
    return platform::colorToRGB(color);
}

// Builds the editor's font record from a Qt font plus a colour, which QFont does not carry. The
// charset is not derived from the font and keeps the default of TEasyFont.
TEasyFont TEasyFont::fromQFont(const QFont &font, int color)
{
    TEasyFont f;
    f.Name = font.family();
    // pointSize() is -1 for a font whose size was set in pixels, so such a font comes out as 10
    // points.
    f.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    f.Color = color;
    if (font.bold())
        f.Style += fsBold;
    if (font.italic())
        f.Style += fsItalic;
    if (font.underline())
        f.Style += fsUnderline;
    if (font.strikeOut())
        f.Style += fsStrikeOut;
    f.Pitch = font.fixedPitch() ? fpFixed : fpDefault;
    return f;
}

// Counterpart of fromQFont. Colour and charset have no place in the QFont and are dropped, so a
// caller that needs them must take them from this record.
QFont TEasyFont::toQFont() const
{
    QFont font(Name);
    // QFont does not accept a point size of zero or less, hence the same fallback of 10 as in
    // fromQFont.
    font.setPointSize(Size > 0 ? Size : 10);
    font.setBold(Style.contains(fsBold));
    font.setItalic(Style.contains(fsItalic));
    font.setUnderline(Style.contains(fsUnderline));
    font.setStrikeOut(Style.contains(fsStrikeOut));
    if (Pitch == fpFixed)
        font.setFixedPitch(true);
    return font;
}

// ---------------------------------------------------------------- attributes

template <typename T>
void TCustomEasyEditorAttributes::store(T &field, const T &v, TEasyConsistentAttr attr)
{
    // An equal value is skipped only if the attribute is also reported as consistent. Otherwise
    // the stored value does not speak for the whole range, and setting the same value again must
    // still mark it and notify.
    if (field == v && ConsistentAttributes().contains(attr))
        return;
    field = v;
    // The mark goes into FState before Changed(), so whoever handles the notification can already
    // tell which attribute was set.
    FState += attr;
    Changed();
}

void TCustomEasyEditorAttributes::SetCharset(quint8 v)
{
    store(FCharset, v, caCharSet);
}
void TCustomEasyEditorAttributes::SetColor(int v)
{
    store(FColor, v, caColor);
}
void TCustomEasyEditorAttributes::SetBkColor(int v)
{
    store(FBkColor, v, caBkColor);
}
void TCustomEasyEditorAttributes::SetName(const QString &v)
{
    store(FName, v, caFace);
}
void TCustomEasyEditorAttributes::SetPitch(TFontPitch v)
{
    store(FPitch, v, caPitch);
}
void TCustomEasyEditorAttributes::SetSize(int v)
{
    store(FSize, v, caSize);
}
void TCustomEasyEditorAttributes::SetUserData(int v)
{
    store(FUserData, v, caUserData);
}
void TCustomEasyEditorAttributes::SetUrl(const QString &v)
{
    store(FUrl, v, caUrl);
}
void TCustomEasyEditorAttributes::SetProtected(bool v)
{
    store(FProtected, v, caProtected);
}

// Does not go through store() because one value feeds several marks: caStyle for the set as a
// whole and one more for each style it contains. All of them have to be in FState before the
// single Changed().
void TCustomEasyEditorAttributes::SetStyle(TFontStyles v)
{
    if (FStyle == v && ConsistentAttributes().contains(caStyle))
        return;
    FStyle = v;
    FState += caStyle;
    if (v.contains(fsBold))
        FState += caBold;
    if (v.contains(fsItalic))
        FState += caItalic;
    if (v.contains(fsUnderline))
        FState += caUnderline;
    if (v.contains(fsStrikeOut))
        FState += caStrikeOut;
    Changed();
}

void TCustomEasyEditorAttributes::SetScriptStyle(TEasyScriptStyle v)
{
    if (FScriptStyle == v && ConsistentAttributes().contains(caScriptStyle))
        return;
    FScriptStyle = v;
    FState += caScriptStyle;
    // Both marks are cleared first, so at most one of them remains. Going from subscript to
    // superscript leaves caSuperScript alone, and ssNormal leaves neither.
    FState -= caSubScript;
    FState -= caSuperScript;
    if (v == ssSubScript)
        FState += caSubScript;
    else if (v == ssSuperScript)
        FState += caSuperScript;
    Changed();
}

// Copies through the setters rather than field by field, so each value that differs is also marked
// in FState. The update bracket groups the eleven calls.
void TCustomEasyEditorAttributes::Assign(const TCustomEasyEditorAttributes &s)
{
    if (&s == this)
        return;
    BeginUpdate();
    SetColor(s.Color());
    SetBkColor(s.BkColor());
    SetName(s.Name());
    SetCharset(s.Charset());
    SetSize(s.Size());
    SetStyle(s.Style());
    SetPitch(s.Pitch());
    SetScriptStyle(s.ScriptStyle());
    SetUserData(s.UserData());
    SetUrl(s.Url());
    SetProtected(s.Protected());
    EndUpdate();
}

// Applies a plain font. Script style returns to normal because a font record has none, while
// background colour, user data, URL and protection keep their present values.
void TCustomEasyEditorAttributes::Assign(const TEasyFont &font)
{
    BeginUpdate();
    SetColor(font.Color);
    SetName(font.Name);
    SetCharset(font.Charset);
    SetStyle(font.Style);
    SetSize(font.Size);
    SetPitch(font.Pitch);
    SetScriptStyle(ssNormal);
    EndUpdate();
}

// ----------------------------------------------------------------- paragraph

void TCustomEasyParagraph::Changed()
{
    // Inside an update bracket nothing is sent from here; the EndUpdate that brings the count back
    // to zero sends it.
    if (FUpdateCount == 0)
        DoChange();
}

void TCustomEasyParagraph::BeginUpdate()
{
    ++FUpdateCount;
}

// Closes one nesting level. The outermost call runs DoChange even if no property was altered in
// between.
void TCustomEasyParagraph::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, which keeps the counter from going
    // negative and upsetting later brackets.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        DoChange();
}

// A numbered paragraph reports its first indent 24 units further in, the width of the marker
// gutter. With the stored value -24 that SetNumbering can assign, the result is 0.
int TCustomEasyParagraph::GetFirstIndent() const
{
    return FNumbering != nbsNone ? FFirstIndent + 24 : FFirstIndent;
}

// Generates the plain paragraph setters. Setting the value already held returns early and raises
// no notification.
#define EASY_PARA_SETTER(T, N)                                                                     \
    void TCustomEasyParagraph::Set##N(T v)                                                         \
    {                                                                                              \
        if (F##N == v)                                                                             \
            return;                                                                                \
        F##N = v;                                                                                  \
        Changed();                                                                                 \
    }
EASY_PARA_SETTER(int, LeftIndent)
EASY_PARA_SETTER(int, FirstIndent)
EASY_PARA_SETTER(int, RightIndent)
EASY_PARA_SETTER(TEasyAlignment, Alignment)
EASY_PARA_SETTER(bool, PageBreak)
EASY_PARA_SETTER(int, Number)
#undef EASY_PARA_SETTER

void TCustomEasyParagraph::SetNumbering(TEasyNumberingStyle v)
{
    // Must stay ahead of the rest: setting the same numbering again would otherwise restart the
    // number at 1 and could overwrite the indents.
    if (FNumbering == v)
        return;
    FNumbering = v;
    // A numbered paragraph hangs its marker in a fixed gutter.
    if (v != nbsNone && FFirstIndent != 0) {
        FFirstIndent = -24;
        FLeftIndent = 48;
    }
    // Any change of style restarts the count, including a change to nbsNone. The indents are not
    // put back when numbering is turned off.
    FNumber = 1;
    FNumberingChanged = true;
    Changed();
}

void TCustomEasyParagraph::Assign(const TCustomEasyParagraph &s)
{
    if (&s == this)
        return;
    BeginUpdate();
    // Written straight to the field, since SetNumbering would reset the number to 1 and might
    // replace the indents. The setters below then bring over the source's own values.
    FNumbering = s.FNumbering;
    SetLeftIndent(s.FLeftIndent);
    SetFirstIndent(s.FFirstIndent);
    SetRightIndent(s.FRightIndent);
    SetAlignment(s.FAlignment);
    SetPageBreak(s.FPageBreak);
    SetNumber(s.FNumber);
    Changed();
    EndUpdate();
}

// -------------------------------------------------------------------- object

void TCustomEasyEditorObject::Assign(const TCustomEasyEditorObject &s)
{
    if (&s == this)
        return;
    FWidth = s.FWidth;
    FHeight = s.FHeight;
    FStretch = s.FStretch;
    FTransparent = s.FTransparent;
    FInternalObject = s.FInternalObject;
    FSource = s.FSource;
    FFileName = s.FFileName;
    // The fields were copied without their setters, so both notices are sent here: 0 is what
    // SetWidth sends, 1 is what the height, stretch and transparency setters send.
    Changed(0);
    Changed(1);
}

void TCustomEasyEditorObject::SetWidth(int v)
{
    if (FWidth == v)
        return;
    FWidth = v;
    Changed(0);
}
void TCustomEasyEditorObject::SetHeight(int v)
{
    if (FHeight == v)
        return;
    FHeight = v;
    Changed(1);
}
void TCustomEasyEditorObject::SetStretch(bool v)
{
    if (FStretch == v)
        return;
    FStretch = v;
    Changed(1);
}
void TCustomEasyEditorObject::SetTransparent(bool v)
{
    if (FTransparent == v)
        return;
    FTransparent = v;
    Changed(1);
}

namespace {

// Reads a little-endian 16-bit value on any host. The quint8 casts matter because char may be
// signed, and a byte such as 0xCD would then smear ones over the high half. There is no bounds
// check; callers test the size first.
quint16 le16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

// Joins two 16-bit halves, low half first. The shift is done on an unsigned value so that a set
// top bit does not land in the sign bit of an int; the cast to signed comes last.
qint32 le32(const QByteArray &b, int at)
{
    return qint32(quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16);
}

// Limits a computed dimension to 0..1048576. Inverted bounds, which give a negative extent, become
// 0, and the narrowing to int cannot overflow.
int clampDim(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, 1 << 20));
}

} // namespace

// Recognises an enhanced metafile by its header and derives its size; the records are kept as raw
// bytes and not parsed. On failure it returns false and leaves out untouched, so a caller can try
// another format with the same object.
bool TEasyGraphic::loadEmf(const QByteArray &b, TEasyGraphic &out)
{
    // EMR_HEADER: type 1, then bounds, frame (0.01 mm), and " EMF" at 40.
    if (b.size() < 88 || le32(b, 0) != 1 || b.mid(40, 4) != QByteArray(" EMF", 4))
        return false;
    // Held as 64-bit values so that subtracting two extreme 32-bit coordinates cannot overflow.
    const qint64 fl = le32(b, 24), ft = le32(b, 28), fr = le32(b, 32), fb = le32(b, 36);
    out = TEasyGraphic();
    out.kind = Emf;
    out.data = b;
    out.mmWidth = clampDim(fr - fl);
    out.mmHeight = clampDim(fb - ft);
    // Converts hundredths of a millimetre to pixels at 96 per inch, an inch being 2540 units. A
    // frame 21000 wide gives 21000 * 96 / 2540 = 793 pixels, rounded down. The product fits in an
    // int because mmWidth has already been clamped.
    out.width = clampDim(out.mmWidth * 96 / 2540);
    out.height = clampDim(out.mmHeight * 96 / 2540);
    return true;
}

// Same contract as loadEmf: out is written only after the checks have passed. The size test covers
// both headers, so the fixed offsets read below lie inside the data.
bool TEasyGraphic::loadWmf(const QByteArray &b, TEasyGraphic &out)
{
    // Placeable header (22 bytes), then the metafile header: type 1 or 2,
    // header size 9 words.
    if (b.size() < 22 + 18 || quint32(le32(b, 0)) != 0x9AC6CDD7u)
        return false;
    const int type = le16(b, 22);
    if ((type != 1 && type != 2) || le16(b, 24) != 9)
        return false;
    // Units per inch, used as a divisor below. A stored zero is replaced by 96, which makes one
    // unit one pixel.
    const qint64 inch = le16(b, 14) ? le16(b, 14) : 96;
    // Bounds are signed 16-bit numbers, hence the qint16 casts: a left edge stored as 0xFFF6 is
    // -10, not 65526.
    const qint64 w = qint16(le16(b, 10)) - qint16(le16(b, 6));
    const qint64 h = qint16(le16(b, 12)) - qint16(le16(b, 8));
    out = TEasyGraphic();
    out.kind = Wmf;
    out.data = b;
    // With 1440 units per inch, a width of 2880 gives 192 pixels here and 5080 hundredths of a
    // millimetre below.
    out.width = clampDim(w * 96 / inch);
    out.height = clampDim(h * 96 / inch);
    out.mmWidth = clampDim(w * 2540 / inch);
    out.mmHeight = clampDim(h * 2540 / inch);
    return true;
}

// --------------------------------------------------------------------- table

TEasyTableFrames EasyFrameFromBorders(TEasyTableBorders b, bool firstRow, bool lastRow,
                                      bool firstCell, bool lastCell)
{
    // The two summary flags are decided first, and tbNoBorders wins over whatever else is in the
    // set.
    if (b.contains(tbNoBorders))
        return {};
    if (b.contains(tbAllBorders))
        return AllFrames;
    TEasyTableFrames f;
    const bool inside = b.contains(tbInsideBorders);
    const bool outside = b.contains(tbOutsideBorders);
    // A cell gets its upper edge from an explicit top border, from the outside border in the first
    // row, or from inside borders in any later row.
    if (b.contains(tbTopBorder) || (outside && firstRow) ||
        (!firstRow && (inside || b.contains(tbInsideHorzBorders))))
        f += tfAbove;
    // Inside borders add a lower edge to middle rows only. In a table of two rows the first gets
    // no tfBelow here; the second gets tfAbove, and ApplyFrame copies that shared edge back to the
    // first row.
    if (b.contains(tbBottomBorder) || (outside && lastRow) ||
        (!firstRow && !lastRow && (inside || b.contains(tbInsideHorzBorders))))
        f += tfBelow;
    if (b.contains(tbLeftBorder) || (outside && firstCell) ||
        (!firstCell && (inside || b.contains(tbInsideVertBorders))))
        f += tfLeftSide;
    if (b.contains(tbRightBorder) || (outside && lastCell) ||
        (!firstCell && !lastCell && (inside || b.contains(tbInsideVertBorders))))
        f += tfRightSide;
    return f;
}

TCustomEasyTableDataCell *TEasyTableDataCells::Items(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return FItems[size_t(i)].get();
}

// Creates a cell through the table's CellClass and keeps ownership of it; the returned pointer is
// only borrowed. An index outside the list is clamped, so -1 inserts at the front and a large
// value appends. No change notice is sent from here.
TCustomEasyTableDataCell *TEasyTableDataCells::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    auto cell = FRow->Table()->CellClass(FRow);
    // Taken before the move, which leaves the unique_ptr empty. The pointer stays good when the
    // vector grows, since only the owning pointers are relocated.
    auto *p = cell.get();
    FItems.insert(FItems.begin() + index, std::move(cell));
    return p;
}

TCustomEasyTableDataCell *TEasyTableDataCells::Add()
{
    return Insert(Count());
}

// Destroys the cell, so pointers to it become invalid. An index out of range does nothing, which
// lets DeleteColumn run over rows of unequal length.
void TEasyTableDataCells::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

int TEasyTableDataCells::IndexOf(const TCustomEasyTableDataCell *cell) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == cell)
            return int(i);
    return -1;
}

TCustomEasyTableRow *TEasyTableRows::Items(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return FItems[size_t(i)].get();
}

// Works like the cell list's Insert, with RowClass as the factory. The new row has the table's
// current properties and no cells.
TCustomEasyTableRow *TEasyTableRows::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    auto row = FTable->RowClass();
    auto *p = row.get();
    FItems.insert(FItems.begin() + index, std::move(row));
    return p;
}

void TEasyTableRows::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

// Linear search by address, giving -1 for a row that is not in the list. Row positions are not
// stored, so each GetIndex call pays for this scan.
int TEasyTableRows::IndexOf(const TCustomEasyTableRow *row) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == row)
            return int(i);
    return -1;
}

TCustomEasyTable::TCustomEasyTable(void *owner) : FOwner(owner), FRows(this) {}

TCustomEasyTable::~TCustomEasyTable()
{
    // Rows reach back into the table while they go; empty the list first.
    FRows.Clear();
}

std::unique_ptr<TCustomEasyTableDataCell> TCustomEasyTable::CellClass(TCustomEasyTableRow *row)
{
    return std::make_unique<TCustomEasyTableDataCell>(row);
}

std::unique_ptr<TCustomEasyTableRow> TCustomEasyTable::RowClass()
{
    return std::make_unique<TCustomEasyTableRow>(this);
}

// Only the outermost call reports the change; a surplus call is ignored.
void TCustomEasyTable::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        Changed();
}

void TCustomEasyTable::Assign(const TCustomEasyTable &s)
{
    // Without this test, assigning a table to itself would clear the very rows it is about to
    // copy.
    if (&s == this)
        return;
    BeginUpdate();
    FRows.Clear();
    // The fields are set directly, not through the spreading setters. The rows copied below bring
    // their own values and parent flags.
    FAlignment = s.FAlignment;
    FVertAlignment = s.FVertAlignment;
    FBackColor = s.FBackColor;
    FBorderColor = s.FBorderColor;
    FInActiveBorderColor = s.FInActiveBorderColor;
    FLeftMargin = s.FLeftMargin;
    FRightMargin = s.FRightMargin;
    FTopMargin = s.FTopMargin;
    FBottomMargin = s.FBottomMargin;
    FFrame = s.FFrame;
    FListIndex = s.FListIndex;
    for (int i = 0; i < s.RowCount(); ++i)
        FRows.Insert(i)->Assign(*s.Row(i));
    EndUpdate();
}

// Shared body of the inherited-property setters: stores the table's value, then offers it to each
// row. The update bracket holds back the notices that rows and cells raise on the way, so a large
// table reports once.
template <typename T, typename F> void TCustomEasyTable::spread(T &field, T v, F apply)
{
    if (field == v)
        return;
    BeginUpdate();
    field = v;
    for (int i = 0; i < RowCount(); ++i)
        apply(Row(i), v);
    EndUpdate();
}

// Rows whose parent flag is off keep their own value. The others take the new one and pass it on
// to those of their cells that still inherit.
#define EASY_TABLE_SETTER(T, N)                                                                    \
    void TCustomEasyTable::Set##N(T v)                                                             \
    {                                                                                              \
        spread(F##N, v, [](TCustomEasyTableRow *row, T value) {                                    \
            if (row->Parent##N())                                                                  \
                row->Inherit##N(value);                                                            \
        });                                                                                        \
    }
EASY_TABLE_INHERITED(EASY_TABLE_SETTER)
#undef EASY_TABLE_SETTER

void TCustomEasyTable::SetInActiveBorderColor(int v)
{
    if (FInActiveBorderColor == v)
        return;
    FInActiveBorderColor = v;
    Changed();
}

void TCustomEasyTable::SetRow(int i, const TCustomEasyTableRow &row)
{
    if (auto *r = Row(i))
        r->Assign(row);
}

// Taken from the first row alone; rows may hold different numbers of cells.
int TCustomEasyTable::ColumnCount() const
{
    return RowCount() ? Row(0)->GetCellCount() : 0;
}

int TCustomEasyTable::Width() const
{
    int w = 0;
    for (int i = 0; i < RowCount(); ++i)
        w = std::max(w, Row(i)->Width());
    return w;
}

int TCustomEasyTable::Height() const
{
    int h = 0;
    for (int i = 0; i < RowCount(); ++i)
        h += Row(i)->Height();
    return h;
}

// Adds a row shaped like its neighbour, cells included, and returns it while the table keeps
// ownership. The index is clamped to 0..RowCount().
TCustomEasyTableRow *TCustomEasyTable::InsertRow(int index, int)
{
    BeginUpdate();
    FRows.BeginUpdate();
    index = std::clamp(index, 0, RowCount());
    auto *row = FRows.Insert(index);
    // The row above serves as the model. At index 0 that is the former first row, which the
    // insertion has just pushed to index 1. A table that was empty offers no model, and the new
    // row stays without cells.
    const TCustomEasyTableRow *model = index > 0 ? Row(index - 1) : Row(index + 1);
    if (model)
        row->Assign(*model);
    FRows.EndUpdate();
    EndUpdate();
    return row;
}

void TCustomEasyTable::DeleteRow(int index, int)
{
    BeginUpdate();
    FRows.Delete(index);
    EndUpdate();
}

// Each row clamps the index for itself: inserting at 3 puts the cell at position 3 in a row of
// five and at the end of a row of two. The cell lists send no notice, so the closing EndUpdate
// does.
void TCustomEasyTable::InsertColumn(int index, int)
{
    BeginUpdate();
    for (int i = 0; i < RowCount(); ++i)
        Row(i)->Cells().Insert(index);
    EndUpdate();
}

void TCustomEasyTable::DeleteColumn(int index, int)
{
    BeginUpdate();
    for (int i = 0; i < RowCount(); ++i)
        Row(i)->Cells().Delete(index);
    EndUpdate();
}

void TCustomEasyTable::AddColumn(int line)
{
    if (RowCount())
        InsertColumn(Row(0)->GetCellCount(), line);
}

// Applies a border choice cell by cell, from top left to bottom right. Since ApplyFrame also
// adjusts the neighbours, where two cells disagree about a shared edge the one visited later
// decides.
void TCustomEasyTable::SetBorders(TEasyTableBorders borders)
{
    BeginUpdate();
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r) {
        auto *row = Row(r);
        const int cells = row->GetCellCount();
        for (int c = 0; c < cells; ++c)
            row->Cell(c)->ApplyFrame(
                EasyFrameFromBorders(borders, r == 0, r == rows - 1, c == 0, c == cells - 1));
    }
    EndUpdate();
}

// Derives the border set from the cell frames. It starts with every flag raised and strikes those
// that some cell contradicts, so a flag survives only if no cell lacks the edge it stands for.
TEasyTableBorders TCustomEasyTable::Borders() const
{
    TEasyTableBorders b{tbLeftBorder,        tbTopBorder,         tbRightBorder,
                        tbBottomBorder,      tbInsideBorders,     tbOutsideBorders,
                        tbInsideVertBorders, tbInsideHorzBorders, tbAllBorders};
    bool anySide = false;
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r) {
        const auto *row = Row(r);
        const int cells = row->GetCellCount();
        for (int c = 0; c < cells; ++c) {
            const TEasyTableFrames f = row->Cell(c)->Frame();
            if (!f.isEmpty())
                anySide = true;
            // A missing upper edge in the first row disproves the top and outside flags; in a
            // later row it disproves the inside horizontal ones. Either way tbAllBorders goes. The
            // other three sides follow the same scheme.
            if (!f.contains(tfAbove))
                b -= r == 0 ? TEasyTableBorders{tbTopBorder, tbOutsideBorders, tbAllBorders}
                            : TEasyTableBorders{tbInsideBorders, tbInsideHorzBorders, tbAllBorders};
            if (!f.contains(tfBelow))
                b -= r == rows - 1
                         ? TEasyTableBorders{tbBottomBorder, tbOutsideBorders, tbAllBorders}
                         : TEasyTableBorders{tbInsideBorders, tbInsideHorzBorders, tbAllBorders};
            if (!f.contains(tfLeftSide))
                b -= c == 0 ? TEasyTableBorders{tbLeftBorder, tbOutsideBorders, tbAllBorders}
                            : TEasyTableBorders{tbInsideBorders, tbInsideVertBorders, tbAllBorders};
            if (!f.contains(tfRightSide))
                b -= c == cells - 1
                         ? TEasyTableBorders{tbRightBorder, tbOutsideBorders, tbAllBorders}
                         : TEasyTableBorders{tbInsideBorders, tbInsideVertBorders, tbAllBorders};
        }
    }
    // With a single row there is no edge between rows to judge by, so the flag would otherwise
    // survive unchallenged.
    if (rows <= 1)
        b -= tbInsideHorzBorders;
    // tbNoBorders is reported only when not one cell has an edge. If some have edges but no flag
    // holds throughout, the result is an empty set, meaning mixed.
    if (b.isEmpty() && !anySide)
        return {tbNoBorders};
    return b;
}

// ----------------------------------------------------------------------- row

TCustomEasyTableRow::TCustomEasyTableRow(TCustomEasyTable *table) : FTable(table), FCells(this)
{
// Starting values are copied straight into the fields, so building a row sends no notices. The
// frame then starts with all four sides, whatever the table holds.
#define EASY_ROW_INIT(T, N) F##N = table->N();
    EASY_TABLE_INHERITED(EASY_ROW_INIT)
#undef EASY_ROW_INIT
    FFrame = AllFrames;
}

// Cells keep a pointer to their row, so they are destroyed while the row's members are still
// intact.
TCustomEasyTableRow::~TCustomEasyTableRow()
{
    FCells.Clear();
}

// Passes a change up to the table unless the table or its row list is inside an update bracket; in
// that case closing the bracket is what reports it.
void TCustomEasyTableRow::RowChanged()
{
    if (FTable && FTable->Rows().UpdateCount() == 0 && FTable->UpdateCount() == 0)
        FTable->Changed();
}

int TCustomEasyTableRow::GetIndex() const
{
    return FTable ? FTable->Rows().IndexOf(this) : -1;
}

// Three ways to change an inherited property. Inherit stores a value, hands it to the cells that
// still follow the row, and leaves the row's own flag alone. Set makes the value the row's own, so
// later table changes pass it by; it returns early only if the value is equal and already
// detached. SetParent(true) takes up the table's current value again, while SetParent(false) keeps
// the present one and sends no notice.
#define EASY_ROW_IMPL(T, N)                                                                        \
    void TCustomEasyTableRow::Inherit##N(T v)                                                      \
    {                                                                                              \
        F##N = v;                                                                                  \
        for (int i = 0; i < FCells.Count(); ++i)                                                   \
            if (FCells.Items(i)->Parent##N())                                                      \
                FCells.Items(i)->Inherit##N(v);                                                    \
        RowChanged();                                                                              \
    }                                                                                              \
    void TCustomEasyTableRow::Set##N(T v)                                                          \
    {                                                                                              \
        if (F##N == v && !FParent##N)                                                              \
            return;                                                                                \
        FParent##N = false;                                                                        \
        Inherit##N(v);                                                                             \
    }                                                                                              \
    void TCustomEasyTableRow::SetParent##N(bool v)                                                 \
    {                                                                                              \
        FParent##N = v;                                                                            \
        if (v && FTable)                                                                           \
            Inherit##N(FTable->N());                                                               \
    }
EASY_TABLE_INHERITED(EASY_ROW_IMPL)
#undef EASY_ROW_IMPL

void TCustomEasyTableRow::Assign(const TCustomEasyParagraph &source)
{
    // Guards the cell copy below, which clears this row's cells before reading those of the
    // source.
    if (&source == this)
        return;
    BeginUpdate();
    TCustomEasyParagraph::Assign(source);
    // The source may be an ordinary paragraph. Then only the paragraph properties are taken over,
    // and this row keeps its cells and table properties.
    if (const auto *s =
            dynamic_cast<const TCustomEasyTableRow *>(source.IsTable() ? &source : nullptr)) {
#define EASY_ROW_COPY(T, N)                                                                        \
    F##N = s->F##N;                                                                                \
    FParent##N = s->FParent##N;
        EASY_TABLE_INHERITED(EASY_ROW_COPY)
#undef EASY_ROW_COPY
        FRealHeight = s->FRealHeight;
        // The cells are rebuilt, so earlier pointers to them become invalid. Each new cell starts
        // with the row's values and is then overwritten with the source cell's values and flags.
        FCells.Clear();
        for (int i = 0; i < s->GetCellCount(); ++i)
            FCells.Add()->Assign(*s->Cell(i));
    }
    EndUpdate();
    RowChanged();
}

int TCustomEasyTableRow::Width() const
{
    int w = 0;
    for (int i = 0; i < FCells.Count(); ++i)
        w += FCells.Items(i)->Width();
    return w;
}

bool TCustomEasyTableRow::IsLastRow() const
{
    return FTable && GetIndex() == FTable->RowCount() - 1;
}

TCustomEasyTableRow *TCustomEasyTableRow::NextRow() const
{
    return FTable ? FTable->Row(GetIndex() + 1) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::PrevRow() const
{
    const int i = GetIndex();
    return FTable && i > 0 ? FTable->Row(i - 1) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::FirstRow() const
{
    return FTable ? FTable->Row(0) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::LastRow() const
{
    return FTable ? FTable->Row(FTable->RowCount() - 1) : nullptr;
}

// Finds the cell holding a character position. With cells at 0 (length 5) and 6 (length 4),
// position 3 gives the first, 5 falls in the gap and gives null, and 10 gives the last.
TCustomEasyTableDataCell *TCustomEasyTableRow::GetCellAt(int ch) const
{
    const int n = FCells.Count();
    for (int i = 0; i < n; ++i) {
        auto *c = FCells.Items(i);
        // The range is half open, so an empty cell never matches here.
        if (ch >= c->TextPosition() && ch < c->TextPosition() + c->TextLength())
            return c;
    }
    // Positions at or beyond the end of the last cell still belong to it, which also makes an
    // empty last cell reachable.
    if (n && ch >= FCells.Items(n - 1)->TextPosition())
        return FCells.Items(n - 1);
    return nullptr;
}

// ---------------------------------------------------------------------- cell

TCustomEasyTableDataCell::TCustomEasyTableDataCell(TCustomEasyTableRow *row) : FRow(row)
{
// Reads the row's current values, so the row must exist and be initialised before its cells are
// made. As with a new row, the frame starts with all sides.
#define EASY_CELL_INIT(T, N) F##N = row->N();
    EASY_TABLE_INHERITED(EASY_CELL_INIT)
#undef EASY_CELL_INIT
    FFrame = AllFrames;
}

void TCustomEasyTableDataCell::CellChanged()
{
    FRow->RowChanged();
}

// Same rules as the row version, except that nothing lies below a cell to pass the value on to.
// Setting the value a cell already inherits still detaches it from the row.
#define EASY_CELL_IMPL(T, N)                                                                       \
    void TCustomEasyTableDataCell::Inherit##N(T v)                                                 \
    {                                                                                              \
        F##N = v;                                                                                  \
        CellChanged();                                                                             \
    }                                                                                              \
    void TCustomEasyTableDataCell::Set##N(T v)                                                     \
    {                                                                                              \
        if (F##N == v && !FParent##N)                                                              \
            return;                                                                                \
        F##N = v;                                                                                  \
        FParent##N = false;                                                                        \
        CellChanged();                                                                             \
    }                                                                                              \
    void TCustomEasyTableDataCell::SetParent##N(bool v)                                            \
    {                                                                                              \
        FParent##N = v;                                                                            \
        if (v)                                                                                     \
            Inherit##N(FRow->N());                                                                 \
    }
EASY_TABLE_INHERITED(EASY_CELL_IMPL)
#undef EASY_CELL_IMPL

void TCustomEasyTableDataCell::SetColSpan(int v)
{
    // A span of one column is stored as 0, so the unmerged state has a single form and switching
    // between 0 and 1 raises no notice.
    if (v == 1)
        v = 0;
    if (FColSpan == v)
        return;
    FColSpan = v;
    CellChanged();
}

void TCustomEasyTableDataCell::SetRowSpan(int v)
{
    if (FRowSpan == v)
        return;
    FRowSpan = v;
    CellChanged();
}

void TCustomEasyTableDataCell::SetWidth(int v)
{
    if (FWidth == v)
        return;
    FWidth = v;
    CellChanged();
}

// Copies content position, spans, widths and inherited properties together with their parent
// flags. FRow is left alone: the cell stays in its own row even when the source belongs to another
// table.
void TCustomEasyTableDataCell::Assign(const TCustomEasyTableDataCell &s)
{
    if (&s == this)
        return;
    FRow->BeginUpdate();
#define EASY_CELL_COPY(T, N)                                                                       \
    F##N = s.F##N;                                                                                 \
    FParent##N = s.FParent##N;
    EASY_TABLE_INHERITED(EASY_CELL_COPY)
#undef EASY_CELL_COPY
    FWidth = s.FWidth;
    FColSpan = s.FColSpan;
    FRowSpan = s.FRowSpan;
    FRealWidth = s.FRealWidth;
    FTextPosition = s.FTextPosition;
    FTextLength = s.FTextLength;
    FRealTextLength = s.FRealTextLength;
    FRow->EndUpdate();
    CellChanged();
}

// Adds the widths of the cells before this one to the row's left edge: after cells of 100 and 80,
// the third starts at Left() + 180.
int TCustomEasyTableDataCell::Left() const
{
    int x = FRow->Left();
    const int me = Index();
    for (int i = 0; i < me; ++i)
        x += FRow->Cell(i)->Width();
    return x;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::NextCell() const
{
    return FRow->Cell(Index() + 1);
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::PrevCell() const
{
    const int i = Index();
    return i > 0 ? FRow->Cell(i - 1) : nullptr;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::FirstCell() const
{
    return FRow->Cell(0);
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::LastCell() const
{
    return FRow->Cell(FRow->GetCellCount() - 1);
}

// Describes this cell's frame alone. tbOutsideBorders appears only when all four sides are set,
// and a frame with no side gives tbNoBorders rather than an empty set.
TEasyTableBorders TCustomEasyTableDataCell::Border() const
{
    if (FFrame == AllFrames)
        return {tbLeftBorder, tbTopBorder, tbRightBorder, tbBottomBorder, tbOutsideBorders};
    TEasyTableBorders b;
    if (FFrame.contains(tfAbove))
        b += tbTopBorder;
    if (FFrame.contains(tfBelow))
        b += tbBottomBorder;
    if (FFrame.contains(tfLeftSide))
        b += tbLeftBorder;
    if (FFrame.contains(tfRightSide))
        b += tbRightBorder;
    if (b.isEmpty())
        b += tbNoBorders;
    return b;
}

void TCustomEasyTableDataCell::SetBorder(TEasyTableBorders borders)
{
    // The cell is treated as a table of one row and one column. Outside borders therefore give all
    // four sides, and the inside flags add nothing.
    ApplyFrame(EasyFrameFromBorders(borders, true, true, true, true));
}

// Sets the frame and updates the touching side of up to four neighbours, both adding and removing
// it. Neighbours above and below are found by cell index, not by horizontal position or span.
void TCustomEasyTableDataCell::ApplyFrame(TEasyTableFrames f)
{
    SetFrame(f);
    // Shared edges must agree with the neighbours.
    const int i = Index();
    // Changes one side of the neighbour and keeps its other three. It calls SetFrame instead of
    // ApplyFrame, since the latter would sync back and spread from cell to cell. A null neighbour,
    // as at the table's edge, is skipped.
    auto sync = [](TCustomEasyTableDataCell *c, TEasyTableFrame side, bool on) {
        if (!c)
            return;
        TEasyTableFrames g = c->Frame();
        if (on)
            g += side;
        else
            g -= side;
        c->SetFrame(g);
    };
    if (auto *up = FRow->PrevRow())
        sync(up->Cell(i), tfBelow, f.contains(tfAbove));
    if (auto *down = FRow->NextRow())
        sync(down->Cell(i), tfAbove, f.contains(tfBelow));
    sync(PrevCell(), tfRightSide, f.contains(tfLeftSide));
    sync(NextCell(), tfLeftSide, f.contains(tfRightSide));
}

} // namespace editor

/*
 * Turns a series of paragraph and text calls into one RTF document. NewLine() opens a paragraph or
 * table row and WriteString() adds runs and pictures to it, both collecting text in FStrings. An
 * RTF file has its font and colour tables at the head, yet their contents are known only when the
 * body is done, so the body stays in memory while ColorIndex() and FontIndex() hand out numbers.
 * FAttributes holds the formatting last written, which lets a run name only what differs. Flush()
 * comes last: it closes an open row, assembles everything and writes it to the stream.
 */
#include "editor/EasyRtfExport.h"

#include <QBuffer>
#include <QStringEncoder>

namespace editor {

using W = TEasyRtfWord;

TCustomEasyExporter::TCustomEasyExporter(QIODevice *stream, const TEasyFont *defaultFont)
    : FStream(stream)
{
    // The font is copied, so the pointer need not outlive the constructor.
    if (defaultFont)
        FDefaultFont = *defaultFont;
}

void TCustomEasyExporter::DoProgress(int position, int size)
{
    if (OnProgress)
        OnProgress(this, position, size);
}

TEasyRtfExporter::TEasyRtfExporter(QIODevice *stream, const TEasyFont *defaultFont)
    : TCustomEasyExporter(stream, defaultFont),
      FAttributes(std::make_unique<TCustomEasyEditorAttributes>()),
      FDefaultAttrs(std::make_unique<TCustomEasyEditorAttributes>())
{
    // Word() and Raw() append to the last entry, so there has to be one before the first call.
    FStrings.append(QString());
    const TEasyFont &f = DefaultFont();
    // Registering the default colour and font before anything else gives each of them number 0 in
    // its table.
    ColorIndex(f.Color);
    FontIndex(f.Name, f.Charset, f.Pitch);
    FDefaultAttrs->Assign(f);
    FDefaultAttrs->SetBkColor(clNone);
    FDefaultAttrs->SetScriptStyle(ssNormal);
    FAttributes->Assign(*FDefaultAttrs);
}

void TEasyRtfExporter::Word(TEasyRtfWord word)
{
    FStrings.last() += QLatin1Char('\\') + EasyRtfWordName(word);
    // A control word runs on until something ends it: \b followed directly by "old" would be read
    // as \bold. The flag tells WriteString() that a space is due.
    FWordPending = true;
}

void TEasyRtfExporter::Word(TEasyRtfWord word, qint64 number)
{
    FStrings.last() += QLatin1Char('\\') + EasyRtfWordName(word) + QString::number(number);
    FWordPending = true;
}

// Takes text that is already valid RTF and escapes nothing. It clears the flag, so a caller whose
// text follows a control word must see to the delimiter itself.
void TEasyRtfExporter::Raw(const QString &s)
{
    FStrings.last() += s;
    FWordPending = false;
}

int TEasyRtfExporter::ColorIndex(int color)
{
    // The key is the unresolved integer, so a system colour and a plain colour that look the same
    // get separate entries. Document() turns both into RGB.
    const QString key = QString::number(color);
    auto it = FIntColorTable.constFind(key);
    if (it != FIntColorTable.constEnd())
        return *it;
    // The position in the list is the number used in the body, so entries may only be appended;
    // removing or sorting them would recolour text already written.
    const int index = int(FColorTable.size());
    FColorTable.append(key);
    FIntColorTable.insert(key, index);
    return index;
}

int TEasyRtfExporter::FontIndex(const QString &name, quint8 charset, TFontPitch pitch)
{
    QString entry = QLatin1Char('\\') + EasyRtfWordName(W::fcharset) + QString::number(charset) +
                    QLatin1Char('\\') + EasyRtfWordName(W::fnil);
    // RTF numbers the pitches fixed 1, variable 2.
    if (pitch != fpDefault)
        entry += QLatin1Char('\\') + EasyRtfWordName(W::fprq) +
                 QString::number(pitch == fpFixed ? 1 : 2);
    entry += QLatin1Char(' ') + EscapeRtfText(name);
    // Lower case makes "arial" find the entry of "Arial", in line with the case-blind comparison
    // in WriteAttributes(). The table keeps the spelling that came first.
    const QString key = entry.toLower();
    auto it = FIntFontTable.constFind(key);
    if (it != FIntFontTable.constEnd())
        return *it;
    const int index = int(FFontTable.size());
    FFontTable.append(entry);
    FIntFontTable.insert(key, index);
    return index;
}

void TEasyRtfExporter::WriteAttributes(const TCustomEasyEditorAttributes &a)
{
    const bool first = FFirstTime;
    // This refers to the live object, so FAttributes may be updated only after the last comparison
    // below.
    const TCustomEasyEditorAttributes &was = *FAttributes;
    // "No colour" is the default font's colour.
    const int color = a.Color() == clNone ? FDefaultAttrs->Color() : a.Color();
    if (first || color != was.Color())
        Word(W::cf, ColorIndex(color));
    if (first || a.Name().compare(was.Name(), Qt::CaseInsensitive) != 0 ||
        a.Charset() != was.Charset() || a.Pitch() != was.Pitch())
        Word(W::f, FontIndex(a.Name(), a.Charset(), a.Pitch()));
    // RTF counts font sizes in half-points, so size 10 is written as 20. Widening first keeps the
    // doubling from overflowing.
    if (first || a.Size() != was.Size())
        Word(W::fs, qint64(a.Size()) * 2);
    const TFontStyles before = first ? FDefaultAttrs->Style() : was.Style();
    const struct {
        TFontStyle style;
        W word;
    } styles[] = {{fsBold, W::b}, {fsItalic, W::i}, {fsUnderline, W::ul}, {fsStrikeOut, W::strike}};
    for (const auto &s : styles) {
        const bool on = a.Style().contains(s.style);
        if (on == before.contains(s.style))
            continue;
        if (on)
            Word(s.word);
        else if (s.style == fsUnderline)
            Word(W::ulnone);
        else
            Word(s.word, 0);
    }
    if (first || a.ScriptStyle() != was.ScriptStyle())
        Word(a.ScriptStyle() == ssSubScript     ? W::sub
             : a.ScriptStyle() == ssSuperScript ? W::super
                                                : W::nosupersub);
    FAttributes->Assign(a);
    // Assign() has just copied a possible clNone. Storing the resolved colour over it lets the
    // next run be compared by the colour that is really in force.
    FAttributes->SetColor(color);
    FFirstTime = false;
}

QString TEasyRtfExporter::Escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 128) {
            out += QLatin1String("\\u") + QString::number(u) + QLatin1Char('?');
        } else if (u == '\t') {
            // Within a table row a tab marks the end of a cell. Counting these tells CloseRow()
            // how many cells are still to be ended.
            if (FWasTableRow) {
                out += QLatin1Char('\\') + EasyRtfWordName(W::cell) + QLatin1Char(' ');
                ++FCurCell;
            } else {
                out += QLatin1Char('\\') + EasyRtfWordName(W::tab) + QLatin1Char(' ');
            }
        } else if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

void TEasyRtfExporter::WriteString(const QString &text,
                                   const TCustomEasyEditorAttributes *attributes,
                                   const TCustomEasyEditorObject *object)
{
    // A picture takes precedence: any text passed along with it is not written.
    if (object && object->InternalObject()) {
        WritePicture(*object);
        FNewLine = false;
        return;
    }
    if (text.isEmpty())
        return;
    const TCustomEasyEditorAttributes &a = attributes ? *attributes : *FDefaultAttrs;
    // Escape() counts cells as it goes, so it must run just once for each text.
    const QString escaped = Escape(text);
    // Formatting goes before a link's field group, so that it still holds
    // when the group closes.
    WriteAttributes(a);
    const QString url = a.Url();
    if (!url.isEmpty())
        Raw(QStringLiteral("{\\field{\\*\\fldinst {HYPERLINK \"%1\"}}{\\fldrslt ")
                .arg(EscapeRtfText(url)));
    if (a.BkColor() == clNone) {
        // The reader swallows one space after a control word. Written without a word pending, the
        // space would show up in the text.
        if (FWordPending)
            Raw(QStringLiteral(" "));
        Raw(escaped);
    } else {
        // The closing brace ends the highlight, so FAttributes need not keep track of it and the
        // next run starts without one.
        Raw(QStringLiteral("{"));
        Word(W::highlight, ColorIndex(a.BkColor()));
        Raw(QLatin1Char(' ') + escaped + QLatin1Char('}'));
    }
    if (!url.isEmpty())
        Raw(QStringLiteral("}}"));
    FNewLine = false;
}

void TEasyRtfExporter::WritePicture(const TCustomEasyEditorObject &object)
{
    const TEasyGraphic &g = *object.InternalObject();
    // A handler can store the picture elsewhere, adjust source and set handled; then only a
    // reference is written. Otherwise the bytes are embedded below.
    if (OnWriteImage) {
        QString source = object.Source();
        bool handled = false;
        OnWriteImage(this, g, source, handled);
        if (handled) {
            // The source is filled in last, so a "%1" inside it is not taken for a place still to
            // be filled.
            Raw(QStringLiteral("{\\pict\\picw%1\\pich%2 {\\*\\pictsrc {PICTSOURCE \"%3\"}}}")
                    .arg(object.Width())
                    .arg(object.Height())
                    .arg(EscapeRtfText(source)));
            return;
        }
    }
    QString form;
    int w = 0, h = 0;
    QByteArray data;
    int skip = 0;
    switch (g.kind) {
    case TEasyGraphic::Emf:
        form = EasyRtfPicWordName(TEasyRtfPicWord::emfblip);
        w = g.mmWidth;
        h = g.mmHeight;
        data = g.data;
        break;
    case TEasyGraphic::Wmf:
        form = EasyRtfPicWordName(TEasyRtfPicWord::wmetafile) + QLatin1Char('8');
        // Pixels at 96 to the inch become hundredths of a millimetre: 96 pixels give 2540.
        w = EasyMulDiv(object.Width(), 2540, 96);
        h = EasyMulDiv(object.Height(), 2540, 96);
        data = g.data;
        skip = 22;
        break;
    case TEasyGraphic::Bitmap: {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        g.image.save(&buffer, "BMP");
        // Cuts off the BMP file header of 14 bytes, since \dibitmap data begins with the info
        // header that follows it.
        skip = 14;
        int rowBytes = 0;
        // The width sits at offset 18 and the bits per pixel at 28, low byte first, so 30 bytes
        // are needed to read both. If saving gave less, rowBytes stays 0.
        if (data.size() >= 30) {
            const int width = quint8(data[18]) | quint8(data[19]) << 8 | quint8(data[20]) << 16 |
                              quint8(data[21]) << 24;
            const int bpp = quint8(data[28]) | quint8(data[29]) << 8;
            // Bitmap rows are padded to a multiple of 32 bits. Ten pixels of 24 bits are 240 bits:
            // (240 + 31) / 32 is 8, times 4 gives 32 bytes.
            rowBytes = int((qint64(width) * bpp + 31) / 32 * 4);
        }
        form = EasyRtfPicWordName(TEasyRtfPicWord::dibitmap) + QStringLiteral("0\\wbmwidthbytes") +
               QString::number(rowBytes);
        w = object.Width();
        h = object.Height();
        break;
    }
    }
    const QByteArray hex = data.mid(std::min<qsizetype>(skip, data.size())).toHex().toUpper();
    // The hex data gets a fresh entry and so a line of its own in the file; text that follows goes
    // on in the same entry.
    FStrings.append(QString());
    Raw(QStringLiteral("{\\pict\\%1\\picw%2\\pich%3 %4}")
            .arg(form)
            .arg(w)
            .arg(h)
            .arg(QString::fromLatin1(hex)));
}

void TEasyRtfExporter::NewLine(TCustomEasyParagraph *paragraph, bool startNewLine)
{
    // Kept because CloseRow() clears the flag. \row already ends the line, so a \par after it
    // would add an empty paragraph.
    const bool rowWasOpen = FWasTableRow;
    if (FWasTableRow)
        CloseRow();
    FStrings.append(QString());
    // The line break that Document() puts between entries ends a control word just as a space
    // does.
    FWordPending = false;
    FNewLine = startNewLine || paragraph;
    if (startNewLine && !rowWasOpen)
        Word(W::par);
    if (paragraph) {
        if (paragraph->IsTable()) {
            // The cast rests on IsTable() alone.
            WriteRowDefinition(static_cast<const TCustomEasyTableRow &>(*paragraph));
        } else {
            WriteParagraph(*paragraph);
            FWasParagraph = true;
        }
    } else if (FWasParagraph) {
        // Clears what the last formatted paragraph left behind. The flag makes this happen once,
        // not again for each plain line that follows.
        Word(W::pard);
        FWasParagraph = false;
    }
    if (startNewLine)
        ++FIndex;
    DoProgress(FIndex, LineCount);
}

void TEasyRtfExporter::WriteParagraph(const TCustomEasyParagraph &p)
{
    const bool bullets = p.Numbering() == nbsBullet;
    // Between two bullets in succession \pard is left out, as it would drop the list properties
    // set by the first. The second then needs only its \pntext marker.
    if (!(bullets && FParNumbering == nbsBullet))
        Word(W::pard);
    switch (p.Alignment()) {
    case algLeft:
        Word(W::ql);
        break;
    case algCenter:
        Word(W::qc);
        break;
    case algRight:
        Word(W::qr);
        break;
    case algJustify:
        Word(W::qj);
        break;
    }
    if (p.FirstIndent() != 0)
        Word(W::fi, EasyPixelsToTwips(p.FirstIndent()));
    if (p.LeftIndent() != 0)
        Word(W::li, EasyPixelsToTwips(p.LeftIndent()));
    if (p.RightIndent() != 0)
        Word(W::ri, EasyPixelsToTwips(p.RightIndent()));
    if (bullets) {
        // A negative value means that Symbol is not registered yet. It enters the font table only
        // when a bullet first needs it.
        if (FSymbolFont < 0)
            FSymbolFont = FontIndex(QStringLiteral("Symbol"), FDefaultAttrs->Charset(),
                                    FDefaultAttrs->Pitch());
        if (FParNumbering == nbsBullet)
            Raw(QStringLiteral("{\\pntext\\f%1\\'B7\\tab}").arg(FSymbolFont));
        else
            Raw(QStringLiteral("{\\pntext\\f%1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf%1\\pnindent360"
                               "{\\pntxtb\\'B7}}")
                    .arg(FSymbolFont));
        FNewLine = false;
    } else if (p.Numbering() == nbsNumber) {
        Raw(QStringLiteral("{\\listtext %1.\\tab}{\\*\\pn\\pnlvlbody\\pnindent360\\pntxta %1.}")
                .arg(p.Number()));
        FNewLine = false;
    }
    // Set last, because the tests above need the numbering of the paragraph before.
    FParNumbering = p.Numbering();
}

void TEasyRtfExporter::WriteRowDefinition(const TCustomEasyTableRow &row)
{
    FWasTableRow = true;
    FCurCell = 0;
    // Kept for CloseRow(), which is not given the row. The definition has to be complete before
    // any cell text, which is why it is written as the row is opened.
    FCellCount = row.GetCellCount();
    if (row.IsFirstRow())
        Word(W::pard);
    Word(W::trowd);
    Word(W::trgaph, EasyPixelsToTwips(row.LeftMargin()));
    // The row starts one cell margin further left, so that the text rather than the border lines
    // up with the indent.
    Word(W::trleft, EasyPixelsToTwips(row.LeftIndent() - row.LeftMargin()));
    switch (row.Alignment()) {
    case algLeft:
        Word(W::trql);
        break;
    case algCenter:
        Word(W::trqc);
        break;
    case algRight:
        Word(W::trqr);
        break;
    // RTF has no justified rows, so no alignment word is written.
    case algJustify:
        break;
    }
    Word(W::trautofit, 1);
    Word(W::trpaddl, EasyPixelsToTwips(row.LeftMargin()));
    Word(W::trpaddr, EasyPixelsToTwips(row.RightMargin()));
    Word(W::trpaddt, EasyPixelsToTwips(row.TopMargin()));
    Word(W::trpaddb, EasyPixelsToTwips(row.BottomMargin()));
    auto border = [this](W word, bool on) {
        Word(word);
        if (on) {
            Word(W::brdrs);
            Word(W::brdrw, 10);
        } else {
            Word(W::brdrnone);
        }
    };
    const TEasyTableFrames rf = row.Frame();
    border(W::trbrdrt, rf.contains(tfAbove));
    border(W::trbrdrb, rf.contains(tfBelow));
    border(W::trbrdrl, rf.contains(tfLeftSide));
    border(W::trbrdrr, rf.contains(tfRightSide));
    // \cellx names a cell's right edge, not its width: cells of 60 and 40 pixels end at 60 and
    // 100. Converting the running sum rather than each width keeps rounding errors from adding up.
    qint64 right = 0;
    for (int i = 0; i < row.GetCellCount(); ++i) {
        const TCustomEasyTableDataCell &c = *row.Cell(i);
        Word(W::clNoWrap);
        // The row's padding above already covers inherited margins, so only a cell that has its
        // own is written out. The frame further down is written for each cell.
        if (!c.ParentLeftMargin())
            Word(W::clpaddl, EasyPixelsToTwips(c.LeftMargin()));
        if (!c.ParentRightMargin())
            Word(W::clpaddr, EasyPixelsToTwips(c.RightMargin()));
        if (!c.ParentTopMargin())
            Word(W::clpaddt, EasyPixelsToTwips(c.TopMargin()));
        if (!c.ParentBottomMargin())
            Word(W::clpaddb, EasyPixelsToTwips(c.BottomMargin()));
        const TEasyTableFrames cf = c.Frame();
        border(W::clbrdrt, cf.contains(tfAbove));
        border(W::clbrdrb, cf.contains(tfBelow));
        border(W::clbrdrl, cf.contains(tfLeftSide));
        border(W::clbrdrr, cf.contains(tfRightSide));
        if (c.BackColor() != clWindow)
            Word(W::clcbpat, ColorIndex(c.BackColor()));
        if (c.BorderColor() != clWindowText)
            Word(W::clcfpat, ColorIndex(c.BorderColor()));
        right += c.Width();
        Word(W::cellx, EasyPixelsToTwips(right));
    }
}

void TEasyRtfExporter::CloseRow()
{
    // Each cell in the definition needs its \cell. A row of three whose text held one tab has had
    // one from Escape(), so two more follow here.
    for (int i = FCurCell; i < FCellCount; ++i)
        Word(W::cell);
    Word(W::row);
    Word(W::pard);
    FWasTableRow = false;
}

QByteArray TEasyRtfExporter::Document() const
{
    QString head = QStringLiteral("{\\rtf1\\ansi ");
    if (!FFontTable.isEmpty()) {
        head += QStringLiteral("{\\") + EasyRtfWordName(W::fonttbl) + QStringLiteral("\r\n");
        for (int n = 0; n < FFontTable.size(); ++n)
            head += QStringLiteral("{\\f%1%2;}").arg(n).arg(FFontTable[n]);
        head += QLatin1Char('}');
    }
    if (!FColorTable.isEmpty()) {
        head += QStringLiteral("{\\") + EasyRtfWordName(W::colortbl) + QStringLiteral("\r\n");
        for (const QString &c : FColorTable) {
            // The low byte is red: 0x00FF8000 gives red 0, green 128 and blue 255. System colours
            // take the palette in force at this moment, not the one at the time the text was
            // added.
            const int rgb = EasyColorToRGB(c.toInt());
            head += QStringLiteral("\\red%1\\green%2\\blue%3;")
                        .arg(rgb & 0xFF)
                        .arg((rgb >> 8) & 0xFF)
                        .arg((rgb >> 16) & 0xFF);
        }
        head += QLatin1Char('}');
    }
    // Opening a code-page converter is costly; one stateless encoder serves
    // every document written on this thread.
    static thread_local QStringEncoder ansi("windows-1252", QStringConverter::Flag::Stateless);
    QByteArray out = ansi.isValid() ? QByteArray(ansi.encode(head)) : head.toLatin1();
    // If nothing was added there is only the constructor's empty entry, and no blank line is
    // written for it.
    if (!(FStrings.size() == 1 && FStrings.first().isEmpty())) {
        for (const QString &line : FStrings) {
            out += line.toLatin1();
            out += "\r\n";
        }
    }
    out += '}';
    return out;
}

void TEasyRtfExporter::Flush()
{
    // This has to come before Document(), which only assembles what is there and would leave the
    // row open.
    if (FWasTableRow)
        CloseRow();
    const QByteArray doc = Document();
    // A short write counts as a failure, while having no stream does not. The collected text is
    // kept, so a second call would write the whole document again.
    if (Stream() && Stream()->write(doc) != doc.size())
        FWriteFailed = true;
}

} // namespace editor

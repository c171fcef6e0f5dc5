// The editor's side of the formatted export. This file sees the editor but not
// the rich-text classes; EasyExport.cpp sees those but not the editor.

#include "editor/EasyEditor.h"
#include "editor/EasyExportSource.h"

namespace editor {

namespace {

// Answers the export's questions straight from a live editor, keeping no copy of the text. It
// holds only a reference, so the editor must outlive it and its text should not change while an
// export is running.
class TEditExportSource : public TEasyExportSource {
public:
    explicit TEditExportSource(TCustomEasyEdit &edit) : FEdit(edit) {}

    QFont Font() const override { return FEdit.Font(); }
    int FontColor() const override { return FEdit.PaintFontColor(); }
    int Color() const override { return FEdit.Color(); }
    QString FileName() const override { return Source().FileName; }
    int LineCount() const override { return Source().Strings().Count(); }
    QString Line(int line) const override { return Source().Strings()[line]; }
    std::uint16_t Code(int line, int pos) const override
    {
        return Source().Strings().GetData(line, pos);
    }
    int RealChar(int line, int column) const override { return Source().GetRealChar(line, column); }
    bool StreamSelection(int &top, int &left, int &bottom, int &right) const override
    {
        // No selection and a column block are both refused here, with the four outputs left as the
        // caller set them.
        if (FEdit.SelType() != TEasySelType::slStream)
            return false;
        const TRect r = FEdit.SelRect();
        top = r.Top;
        left = r.Left;
        bottom = r.Bottom;
        right = r.Right;
        return true;
    }
    void ParseAll() override
    {
        TCustomEasyEditSource &s = Source();
        // ParseTo takes the index of the last line wanted. The count test keeps an empty text from
        // asking for line -1, and without a parser there is nothing to run.
        if (s.Parser() && s.Strings().Count() > 0)
            s.ParseTo(s.Strings().Count() - 1);
    }
    void StyleOf(std::uint16_t code, int &fontColor, int &styleBits, int &bkColor) const override
    {
        TEasyStyleAttr attr;
        FEdit.Painter().GetStyleAttributes(code, attr);
        fontColor = attr.FontColor;
        // Packs the flags into one integer so that the writer side needs no editor type: bold with
        // underline gives 1 | 4 = 5.
        styleBits = (attr.Bold ? stBold : 0) | (attr.Italic ? stItalic : 0) |
                    (attr.Underline ? stUnderline : 0) | (attr.StrikeOut ? stStrikeOut : 0);
        bkColor = attr.BkColor;
    }

private:
    // Looked up again on each call, so the adapter follows the editor's current source. The editor
    // must have one.
    TCustomEasyEditSource &Source() const { return *FEdit.EditSource(); }
    TCustomEasyEdit &FEdit;
};

} // namespace

std::unique_ptr<TEasyExportSource> EasyEditExportSource(TCustomEasyEdit &edit)
{
    return std::make_unique<TEditExportSource>(edit);
}

} // namespace editor

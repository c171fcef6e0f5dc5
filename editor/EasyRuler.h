#pragma once
// The page ruler shown above and beside the editor's pages: a scale from the page's left
// margin, the page margins as shaded indentations that can be dragged, and on the
// horizontal ruler four indent sliders. A finished drag is reported through OnChange.

#include "editor/EasyEditorSettings.h"
#include "editor/EasyEditorTypes.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace editor {

class TEasyRuler;

enum class TEasyRulerOrientation { roHorizontal, roVertical };
enum class TEasySliderOrientation { toUp, toDown };
enum class TEasyIndentOrientation { ioLeft, ioRight };
enum class TEasyRulerSliderType { rtFirst, rtLeft, rtRight, rtBottom, rtTable };

// Something on the ruler that can be dragged; OnChange names the one whose drag ended.
class TEasyRulerItem {
public:
    virtual ~TEasyRulerItem() = default;
    int Indent() const { return FIndent; }
    // Pixels; never below 0.
    void SetIndent(int value) { FIndent = value < 0 ? 0 : value; }
    int PrevIndent() const { return FPrevIndent; }
    void SetPrevIndent(int value) { FPrevIndent = value; }
    bool Dragging() const { return FDragging; }
    void SetDragging(bool value) { FDragging = value; }

protected:
    int FIndent = 0;
    int FPrevIndent = 0;
    bool FDragging = false;
};

class TEasyRulerIndentation : public TEasyRulerItem {
public:
    TEasyRulerIndentation() { FIndent = 36; }
    TEasyIndentOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyIndentOrientation value) { FOrientation = value; }

private:
    TEasyIndentOrientation FOrientation = TEasyIndentOrientation::ioLeft;
};

class TEasyRulerIndentations {
public:
    int Count() const { return int(FItems.size()); }
    TEasyRulerIndentation *Items(int i) const { return FItems.at(size_t(i)).get(); }
    TEasyRulerIndentation *Add();
    void Clear() { FItems.clear(); }
    void Assign(const TEasyRulerIndentations &source);

private:
    std::vector<std::unique_ptr<TEasyRulerIndentation>> FItems;
};

class TEasyRulerSlider : public TEasyRulerItem {
public:
    TEasyRulerSliderType SliderType() const { return FSliderType; }
    void SetSliderType(TEasyRulerSliderType value) { FSliderType = value; }
    int Top() const { return FTop; }
    void SetTop(int value) { FTop = value; }

    virtual int Height() const { return 8; }
    virtual int Width() const { return 10; }
    virtual void PaintToCanvas(QPainter &canvas, const QRect &rect,
                               TEasySliderOrientation orientation) const;
    virtual std::unique_ptr<TEasyRulerSlider> Clone() const = 0;

    TEasySliderOrientation FOrientation = TEasySliderOrientation::toUp;
    TEasyIndentOrientation FIndentOrientation = TEasyIndentOrientation::ioLeft;

protected:
    TEasyRulerSliderType FSliderType = TEasyRulerSliderType::rtFirst;
    int FTop = 0;
};

class TFirstRulerSlider : public TEasyRulerSlider {
public:
    void PaintToCanvas(QPainter &canvas, const QRect &rect,
                       TEasySliderOrientation orientation) const override;
    std::unique_ptr<TEasyRulerSlider> Clone() const override
    {
        return std::make_unique<TFirstRulerSlider>(*this);
    }
};
class TLeftRulerSlider : public TEasyRulerSlider {
public:
    std::unique_ptr<TEasyRulerSlider> Clone() const override
    {
        return std::make_unique<TLeftRulerSlider>(*this);
    }
};
class TRightRulerSlider : public TEasyRulerSlider {
public:
    std::unique_ptr<TEasyRulerSlider> Clone() const override
    {
        return std::make_unique<TRightRulerSlider>(*this);
    }
};
class TBottomRulerSlider : public TEasyRulerSlider {
public:
    void PaintToCanvas(QPainter &canvas, const QRect &rect,
                       TEasySliderOrientation orientation) const override;
    std::unique_ptr<TEasyRulerSlider> Clone() const override
    {
        return std::make_unique<TBottomRulerSlider>(*this);
    }
};
class TTableRulerSlider : public TEasyRulerSlider {
public:
    int Height() const override { return 14; }
    int Width() const override { return 16; }
    void PaintToCanvas(QPainter &canvas, const QRect &rect,
                       TEasySliderOrientation orientation) const override;
    std::unique_ptr<TEasyRulerSlider> Clone() const override
    {
        return std::make_unique<TTableRulerSlider>(*this);
    }
};

class TEasyRulerSliders {
public:
    int Count() const { return int(FItems.size()); }
    TEasyRulerSlider *Items(int i) const { return FItems.at(size_t(i)).get(); }
    TEasyRulerSlider *AddSlider(TEasyRulerSliderType type, TEasySliderOrientation orientation,
                                const TEasyRuler *ruler);
    void Clear() { FItems.clear(); }
    void Assign(const TEasyRulerSliders &source);

private:
    std::vector<std::unique_ptr<TEasyRulerSlider>> FItems;
};

class TEasyRuler : public QWidget {
public:
    // The ruler's own options; the editor's ruler settings have a set of the same name
    // for which rulers to show, hence the nesting.
    enum class TEasyRulerOption { roDiscrete, roShowSliders, roFixedIndents, roDrawMoveLine };
    using TEasyRulerOptions = TEasyFlags<TEasyRulerOption>;

    explicit TEasyRuler(QWidget *parent = nullptr);
    ~TEasyRuler() override;

    TEasyRulerSliders &Sliders() { return FSliders; }
    void SetSliders(const TEasyRulerSliders &value);
    TEasyRulerIndentations &Indentations() { return FIndentations; }
    void SetIndentations(const TEasyRulerIndentations &value);
    TEasyRulerOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyRulerOrientation value);
    int LeftPageIndent() const;
    void SetLeftPageIndent(int value);
    int RightPageIndent() const;
    void SetRightPageIndent(int value);
    int PageStart() const { return FPageStart; }
    void SetPageStart(int value);
    int PageEnd() const { return FPageEnd; }
    void SetPageEnd(int value);
    int PixelsPerMark() const { return FPixelsPerMark; }
    void SetPixelsPerMark(int value);
    TEasyRulerOptions Options() const { return FOptions; }
    void SetOptions(TEasyRulerOptions value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits value);

    // The screen's pixels per inch the scale is measured with; tests pin it.
    int Ppi() const;
    void SetPpi(int value) { FPpi = value; }

    // Geometry along the ruler.
    int ZeroPoint() const { return FPageStart + LeftPageIndent(); }
    int IndentationEdge(const TEasyRulerIndentation &item) const;
    QRect IndentationArea(const TEasyRulerIndentation &item) const;
    QRect IndentationGrip(const TEasyRulerIndentation &item) const;
    int SliderPosition(const TEasyRulerSlider &slider) const;
    QRect SliderRect(const TEasyRulerSlider &slider) const;
    // A distance in pixels snapped to the scale (unchanged without roDiscrete).
    int Snap(int distance) const;
    // One step of the scale in pixels.
    double UnitPixels() const;
    // The text written at mark n (1-based) of the scale.
    QString MarkText(int n) const;

    // Dragging, as the mouse drives it (also callable directly).
    void DragSliderTo(TEasyRulerSlider &slider, int x);
    void DragIndentationTo(TEasyRulerIndentation &item, QPoint p);
    // Position of the guide line that follows a drag, -1 when none is drawn.
    int DrawX() const { return FDrawX; }

    virtual void FontChanged();
    virtual void DoChange(TEasyRulerItem *item);

    std::function<void(TEasyRuler *, TEasyRulerItem *)> OnChange;

    // Renders the ruler as painted (tests).
    QImage Render();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupOrientation();
    void makeSliders();
    void paintTo(QPainter &p);
    void paintScale(QPainter &p);
    void drawMoveLine(int pos);
    void repaintSlider(const TEasyRulerSlider &slider);
    bool horizontal() const { return FOrientation == TEasyRulerOrientation::roHorizontal; }
    int length() const { return horizontal() ? width() : height(); }
    int across() const { return horizontal() ? height() : width(); }

    TEasyRulerSliders FSliders;
    TEasyRulerIndentations FIndentations;
    TEasyRulerOrientation FOrientation = TEasyRulerOrientation::roHorizontal;
    int FPageStart = 0;
    int FPageEnd = 400;
    int FPixelsPerMark = 8;
    TEasyRulerOptions FOptions;
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    int FPpi = 0;
    QImage FDrawBitmap;
    QFont FVertFont;
    int FDrawX = -1;
    QPointer<QWidget> FMoveLine; // overlay on the parent that shows the guide line
};

} // namespace editor

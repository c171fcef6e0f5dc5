#pragma once

// The parts of the colour picker that draw: the hue/saturation wheel, the
// lightness slider, the colour grids and the full-screen pixel picker.

#include <QDialog>
#include <QImage>
#include <QWidget>

namespace webtools {

// One colour of a grid: its integer and the text it came from.
struct TColorData {
    int Color = 0;
    QString Code;
};

// A square wheel of Size pixels: hue around (red to the right, 90 above),
// saturation from the centre out, all at value V (0-255).
QImage MakeHSVWheel(int Size, int V, const QColor &Background);
// Where a hue (0-360) and saturation (0-255) lie on a wheel of Size pixels.
QPoint HSVMarkerPoint(int Size, int H, int S);
// Hue and saturation at a point of a wheel of Size pixels (outside the
// circle: full saturation at the pointed hue).
void HueSaturationAt(int Size, QPoint At, int &H, int &S);

class THueSatWheel : public QWidget {
    Q_OBJECT
public:
    explicit THueSatWheel(QWidget *Parent = nullptr);
    // The colour shown: the wheel is drawn again for a new value, except
    // while the mouse drags the marker over it.
    void SetHSV(int H, int S, int V);
    bool Dragging() const { return FDragging; }
    QSize sizeHint() const override { return {275, 275}; }

signals:
    void picked(int H, int S);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void pickAt(QPoint At);
    QImage FCache;
    int FCacheV = -1;
    int FH = 0, FS = 0, FV = 255;
    bool FDragging = false;
};

class TLightnessSlider : public QWidget {
    Q_OBJECT
public:
    explicit TLightnessSlider(QWidget *Parent = nullptr);
    void SetHSL(int H, int S, int L);
    QSize sizeHint() const override { return {29, 149}; }
    // Lightness for a row: 100 at the top, 0 at the bottom.
    static int LightnessAt(int Y, int Height, bool Saturated);

signals:
    void lightnessPicked(int L);
    void released();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    int FH = 0, FS = 0, FL = 50;
};

class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *Parent = nullptr);
    void SetColors(const QList<TColorData> &Colors, int Columns, int CellSize);
    const QList<TColorData> &Colors() const { return FColors; }
    int Columns() const { return FColumns; }
    int Rows() const;
    int CellSize() const { return FCell; }
    void ClearSelection();
    int Selected() const { return FSelected; }
    int IndexAt(QPoint At) const;
    void Select(int Index);
    QSize sizeHint() const override;

signals:
    void colorSelected(const TColorData &Color);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private:
    QList<TColorData> FColors;
    int FColumns = 10;
    int FCell = 22;
    int FSelected = -1;
    QPoint FLastHint;
};

// Picks one pixel anywhere on the screens: a full-screen picture of the
// desktop with a magnified view of the pixels around the pointer.
class TfmColorPickerScreen : public QDialog {
    Q_OBJECT
public:
    // False with the reason where the desktop cannot be read (Wayland
    // allows no program to read other windows).
    static bool Available(QString *Why);
    explicit TfmColorPickerScreen(QWidget *Parent = nullptr);
    // The desktop to pick from (tests hand in a picture).
    void SetDesktop(const QImage &Image, const QRect &Geometry);
    void GrabDesktop();
    QColor Picked;
    QColor ColorAt(QPoint Local) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QImage FDesktop;
    QPoint FMouse{-1, -1};
};

} // namespace webtools

#pragma once

// The "Edit Box Properties" dialog: width and height, margin, border
// (widths, styles, colours, radii), padding and box-shadow of one rule on a
// box-model picture, with a live preview. In shadow-only mode it edits one
// box-shadow value.

#include "webtools/boxdialog/boxprops.h"

#include <QColor>
#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QToolButton;
class QWebEngineView;

namespace shell {
class TSwatchPanel;
}

namespace webtools {

class TfmCssBox : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssBox(QWidget *Owner, bool ShadowOnly = false);

    QString FCode;      // the input, then the output
    QString FStyleData; // the declarations of the last preview
    bool FShadowOnly;

    // Fills the fields from FCode (the form's showing).
    void FormShow();
    // What the fields hold now.
    TBoxValues Values() const;
    // The output OK writes into FCode.
    QString GenerateOutput() const;
    void GeneratePreview();

    QTabWidget *MainTabs;
    QLineEdit *edWidth, *edHeight;
    QLineEdit *edMargin[5], *edPadding[5], *edBorder[5], *edBorder2[5], *edRadius[5];
    QComboBox *cbxBorderStyle[5];
    shell::TSwatchPanel *pnBorderColor[5];
    QLineEdit *edX, *edY, *edBlur, *edSpread;
    QSlider *tbX, *tbY, *tbBlur, *tbSpread;
    shell::TSwatchPanel *pnlShadowColor;
    QCheckBox *cbInset, *cbShortHands;
    QWidget *pnlRadius;
    QWebEngineView *WebBrowser = nullptr;

    // The box picture: each part in its own colour and its fields with it;
    // the part under the mouse (Shape, or none) light blue with white fields.
    void ResetUI();
    void HoverShape(QWidget *Shape);
    QWidget *HoveredShape() const { return FHovered; }

protected:
    void done(int Result) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void setColour(int Slot, const QString &Text);
    QString colourText(int Slot) const;
    void Change();
    // Colour texts the swatches cannot show (var(), currentColor ...) are
    // kept as they were unless the user picks or resets the colour.
    QString FRawColour[5];
    QString FRawShadowColour;
    // What the dialog does not edit but writes back: the other shadows, and
    // the "!important" of a split margin and padding.
    QString FShadowValue;
    bool FImportant[2] = {false, false};
    bool FFilling = false;
    // The parts of the picture from the content outwards.
    struct TShape {
        QFrame *Frame;
        QColor Colour;
        bool Solid; // the content's outline is solid, the others dashed
        std::vector<QLineEdit *> Fields;
    };
    std::vector<TShape> FShapes;
    QWidget *FHovered = nullptr;
    void paintShape(const TShape &Shape, const QColor &Back, const QColor &Fields);
    QWidget *shapeOf(QObject *Object) const;
};

// Code holds name=value lines; on OK, the lines to apply in order.
bool EditCssBox(QWidget *Owner, QString &Code);
// Code holds a box-shadow value; on OK, the new one.
bool EditBoxShadow(QWidget *Owner, QString &Code);

} // namespace webtools

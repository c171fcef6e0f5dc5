#pragma once

// Colour swatches of the shell's dialogs: a panel whose colour shows the
// chosen colour ("Default" on button face when none is chosen), optionally
// with an image that draws a CSS colour with its alpha over a checkerboard,
// and a companion reset button named "btnDef" + the panel's name without its
// first three characters (panel pnlBgColor, button btnDefBgColor).

#include <QLabel>

class QToolButton;

namespace shell {

// Picks a CSS colour: Text is the colour going in and, on OK, the one chosen.
// The web tools' picker when installed, the toolkit's colour dialog until then.
bool PickColorText(QWidget *Owner, QString &Text);

// Shows a colour with its alpha over a checkerboard.
class TAlphaColorImage : public QLabel {
    Q_OBJECT
public:
    explicit TAlphaColorImage(QWidget *Parent = nullptr);

    int SelectedColor;           // colour integer; foundation::kNoColor for none
    int SelectedAlpha = 255;     // 0-255
    QString SelectedColorString; // the CSS text as the user gave it

    // Draws the picture again; without a text or a colour it is cleared.
    void GenerateDrawGrid();
    // The picture GenerateDrawGrid draws for a size.
    QImage DrawGrid(const QSize &Size) const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
};

// A colour swatch panel. Tag 1 (and the caption "Default") means no colour.
class TSwatchPanel : public QLabel {
    Q_OBJECT
public:
    explicit TSwatchPanel(QWidget *Parent = nullptr);

    int Tag = 0;
    // The panel's colour (a colour integer); shown while Tag is 0.
    int Color() const { return FColor; }
    void SetColor(int Color);

signals:
    // The panel's own click handler; an attached alpha image runs it too.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
    // Space or Enter clicks a swatch that has the focus (its label's letter
    // or Tab brings it there).
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    int FColor;
};

// foundation::kNoColor resets the swatch ("Default", button face, Tag 1,
// companion button hidden, alpha image cleared). Any other colour shows it
// (Tag 0, companion shown); an alpha image gets ColorText (its colour and
// alpha read from the text) or, without text, the colour's hex text with
// alpha 255.
void SetColorSwatch(TSwatchPanel *Panel, int Color, const QString &ColorText = QString());
int GetSwatchColor(const TSwatchPanel *Panel);
// The alpha image's text, else the colour as "#RRGGBB" (empty for none).
void GetSwatchColorText(const TSwatchPanel *Panel, QString &Text);
// Runs the colour picker on the swatch (the full one when it has an alpha
// image, the compact one otherwise) and takes the colour chosen.
void PickSwatchColor(TSwatchPanel *Panel);
// For an empty panel only: adds an alpha image over the whole panel whose
// click runs the panel's click handler.
void AttachAlphaColorImage(TSwatchPanel *Panel);
TAlphaColorImage *GetSwatchAlphaImage(const TSwatchPanel *Panel);
bool HasSwatchAlphaImage(const TSwatchPanel *Panel);
QToolButton *FindSwatchDefaultButton(const TSwatchPanel *Panel);

// The alpha part of a CSS colour text as 0-255: a number 0..1 (default 1;
// negative or not a number reads as 0, above 1 as 1) times 255, rounded.
int AlphaFromText(const QString &Alpha);

} // namespace shell

#pragma once

// The "Color Picker" dialog: a colour from the wheel and lightness slider, a
// palette, the document's, the project's or the recently chosen colours,
// typed numbers or text, or any pixel of the screen, written as CSS text in
// one of six formats.

#include "webtools/pickers/colorwidgets.h"
#include "webtools/pickers/csscolor.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace webtools {

class TfmColorPickerEx : public QDialog {
    Q_OBJECT
public:
    // Compact: the colour-number variant (no format list, no extra grids).
    explicit TfmColorPickerEx(QWidget *Owner, bool Compact = false);
    ~TfmColorPickerEx() override;

    // The incoming colour (any CSS text) and, after OK, the chosen one.
    QString CurrentColor;
    // Sets the incoming text and picks the format it is written in.
    void SetIncoming(const QString &Text);
    void LoadExtraColors(const QString &Colors, int Idx);
    void SetLayout();

    // The one place a colour becomes the new one. A text that is no colour
    // keeps the previous colour and says so.
    void UpdateGui(const QString &CCode, bool UpdateColorText);
    // The text OK would return now.
    QString ResultText() const;
    const TCssColor &NewColor() const { return FColor; }

    QComboBox *cbxPalette;
    QComboBox *cbxResultType;
    QLineEdit *edColor, *edName, *edA;
    QLineEdit *edR, *edG, *edB, *edH, *edS, *edL;
    QLabel *lbA, *lbStatus, *pnlNew, *pnlCurrent;
    QLabel *lbDocument, *lbProject, *lbRecent;
    THueSatWheel *ImageHS;
    TLightnessSlider *ImageL;
    TColorGrid *ColorGrid, *ColorGrid1, *ColorGrid2, *RecentGrid;
    QPushButton *btnSelect, *btnRefresh, *btnOK;
    QStackedWidget *pnlCircle;

    // The palettes file (data/colors.ini beside the program by default).
    static void SetPalettesFile(const QString &FileName);
    // The recently chosen colours, newest first.
    static QStringList RecentColors();
    static void AddRecentColor(const QString &Text);

    void btnSelectClick();
    // Scans the selected project's files for colours anew; while a scan
    // runs the button reads "Stop" and a second click ends it.
    void btnRefreshClick();
    bool ScanRunning() const { return FScanning; }
    void cbxPaletteChange();
    void cbxResultTypeChange();

protected:
    void done(int Result) override;
    void wheelEvent(QWheelEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void edHChange(QLineEdit *Field);
    void edRChange(QLineEdit *Field);
    void showColor(QLabel *Panel, const TCssColor &Color);
    void selectFromGrid(TColorGrid *Grid, const TColorData &Color);
    void stepField(QLineEdit *Field, int Delta);
    double currentAlpha() const;

    TCssColor FColor;
    QString FIncoming;
    bool FCompact;
    bool FlagFreezeChanges = false;
    bool LockHSFlag = false;
    bool LockHFlag = false;
    // Shared with a running scan, which may outlive a closed dialog's frame.
    std::shared_ptr<bool> FlagStopRefresh = std::make_shared<bool>(true);
    bool FScanning = false;
    QWidget *FExtra = nullptr;
};

// The entry points. Colour is CSS text; the lists hold one colour a line.
bool PickColor(QWidget *Owner, QString &Colour, const QString &DocumentColours,
               const QString &ProjectColours);
// The compact variant for a colour integer.
bool PickColorValue(QWidget *Owner, int &Color);

} // namespace webtools

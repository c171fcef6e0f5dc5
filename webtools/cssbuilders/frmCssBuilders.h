#pragma once

// The text shadow and gradient builders: each builds one CSS value from a
// few controls and shows it live on a sample page. The sample runs no
// script, so nothing taken from a document can act in it.

#include "webtools/cssbuilders/cssbuildervalues.h"
#include "webtools/pickers/kvimagecombo.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class QWebEngineView;

namespace shell {
class TSwatchPanel;
}

namespace webtools {

// The sample page's view: a browser with scripts off that takes no input.
QWebEngineView *CreatePreviewView(QWidget *Parent);

class TfmCssTextShadow : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssTextShadow(QWidget *Owner = nullptr);

    // Reads an incoming value and the rule's other declarations.
    void Load(const QString &Code, const QString &Css);
    QString Code() const { return FCode; }
    // The page the preview shows for the current state.
    QString PreviewPage() const;
    bool ReplacementNoteShown() const;
    void ChoosePreset(int Index); // 0 is "<none>"

    QLineEdit *edX, *edY, *edBlur;
    QSlider *tbX, *tbY, *tbBlur;
    shell::TSwatchPanel *pnlColor;
    QToolButton *btnDefColor, *btnBold, *btnWhite, *btnGray, *btnBlack;
    QComboBox *cbxPresets;
    QLabel *htmWarning;
    QWidget *pnlPreview;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void Change();
    void edChange();
    void tbChange();
    QString swatchText() const;
    TShadowBackground background() const;

    QString FCode;
    QString FCss;
    bool UpdateControls = false;
    bool CanPreview = false;
    QWebEngineView *WebkitBrowser = nullptr;
};

class TfmCssGradient : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssGradient(QWidget *Owner = nullptr);

    void Load(const QString &Code);
    QString Code() const { return FCode; }
    TGradientValue Value() const;
    bool ReplacementNoteShown() const;
    void Swap();

    shell::TSwatchPanel *pnlColor1, *pnlColor2;
    TKvImageCombo *cbxType;
    QLabel *htmWarning;
    QWidget *pnlPreview;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void Change();
    void setSwatch(shell::TSwatchPanel *Panel, const QString &Text);

    QString FCode;
    bool CanPreview = false;
    QWebEngineView *WebkitBrowser = nullptr;
};

bool EditTextShadow(QWidget *Owner, QString &Code, const QString &Css);
bool EditCssGradient(QWidget *Owner, QString &Code);

} // namespace webtools

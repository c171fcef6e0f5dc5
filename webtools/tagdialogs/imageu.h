#pragma once

// The image dialog: an img element (or a form image button) with the
// picture's own size, alternative text, layout in CSS and an optional link
// around it.

#include "webtools/tagdialogs/tagform.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace webtools {

class TImageForm : public TTagForm {
    Q_OBJECT
public:
    explicit TImageForm(QWidget *Parent = nullptr);

    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("img"); }

    // The size lookup of a source change; public for the Browse button and
    // tests.
    void LookUpSize();

    QTabWidget *PageControl;
    QWidget *FormTab, *GeneralTab;
    QLineEdit *edName, *edID;
    QLineEdit *edSource, *edAlt, *edWidth, *edHeight;
    QCheckBox *cbFix;
    QGroupBox *LinkBox;
    QLineEdit *edUrl;
    QComboBox *cbxTarget;
    QComboBox *cbxFloat, *cbxVerticalAlign;
    QCheckBox *cbNoBorder;
    // Why the size lookup failed; hidden when it did not.
    QLabel *lblSizeMessage;

    bool ResetGeneralTab = false;
    QString edgW, edgH;
    QString StyleValue;

private:
    bool formImage() const { return Data.iData == 1; }
    void generalTabShown();
};

// The registry key of the "No border" choice kept between calls.
inline constexpr char kImageDialogKey[] = "\\Software\\Vendrel\\Corvane\\7.0\\Image";

} // namespace webtools

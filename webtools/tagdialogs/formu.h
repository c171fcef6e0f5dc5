#pragma once

// The form and input control dialogs: the form element, the text-like,
// button, check box / radio and hidden input elements, and the text area with
// its content. Each writes one element and can edit the one at the caret.

#include "webtools/tagdialogs/tagform.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QToolButton;

namespace webtools {

// A Boolean attribute: its own name as the value when set, else named on
// the remove tag.
void AddBoolAttr(QString &Tag, QString &Removed, const QString &Name, bool Set);

class TFormForm : public TTagForm {
    Q_OBJECT
public:
    explicit TFormForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("form"); }

    QLineEdit *edName, *edID, *edAction;
    QComboBox *cbxTarget, *cbxMethod, *cbxEncod;
    QToolButton *EmlBtn;
};

class TTextBoxForm : public TTagForm {
    Q_OBJECT
public:
    explicit TTextBoxForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("input"); }

    QLineEdit *edName, *edID, *edValue, *edPlaceholder;
    QLineEdit *edWidth, *edMaxlength, *edTab, *edStep, *edMin, *edMax;
    QLabel *lbMaxlength, *lbStep, *lbMinMax;
    QComboBox *cbxType;
    QCheckBox *cbDisabled, *cbReadonly;

    // Max length only for types that limit typed text; step and range only
    // for numbers and dates.
    void ApplyTypeRules();
};

class TButtonForm : public TTagForm {
    Q_OBJECT
public:
    explicit TButtonForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("input"); }

    QLineEdit *edName, *edValue, *edID, *edTab;
    QComboBox *cbxType;
    QCheckBox *cbDisabled;
};

// A check box, or with iData 1 a radio button.
class TCheckRadioForm : public TTagForm {
    Q_OBJECT
public:
    explicit TCheckRadioForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("input"); }
    bool IsRadio() const { return Data.iData == 1; }

    QLineEdit *edName, *edValue, *edID, *edTab;
    QCheckBox *cbChecked, *cbDisabled;
};

class THiddenForm : public TTagForm {
    Q_OBJECT
public:
    explicit THiddenForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("input"); }

    QLineEdit *edName, *edValue, *edID;
};

class TTextAreaForm : public TTagForm {
    Q_OBJECT
public:
    explicit TTextAreaForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("textarea"); }

    QLineEdit *edName, *edID, *edPlaceholder, *edWidth, *edLines, *edTab;
    QPlainTextEdit *edValue;
    QCheckBox *cbDisabled, *cbReadonly;
};

} // namespace webtools

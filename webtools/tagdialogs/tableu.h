#pragma once

// The table, table cell and horizontal line dialogs. They write sizes,
// colours and alignment as CSS in the style attribute, and drop the matching
// legacy attributes of an element they edit.

#include "webtools/tagdialogs/tagform.h"

class QCheckBox;

namespace webtools {

class TTableForm : public TTagForm {
    Q_OBJECT
public:
    explicit TTableForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("table"); }

    QLineEdit *edRows, *edColumns;
    QLineEdit *edWidth, *edHeight;
    QComboBox *cbxWidth, *cbxHeight, *cbxFloat;
    shell::TSwatchPanel *pnlBgColor, *pnlBorderColor;
    QLineEdit *edBorder;
    QComboBox *cbxBorder;
    QCheckBox *cbCollapse;
    QLineEdit *edCellPad, *edCellSp;
    QString StyleValue;
};

class TCellForm : public TTagForm {
    Q_OBJECT
public:
    explicit TCellForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("td"); }

    QLineEdit *edColSpan, *edRowSpan;
    QLineEdit *edWidth, *edHeight;
    QComboBox *cbxWidth, *cbxHeight;
    QCheckBox *cbHCell;
    shell::TSwatchPanel *pnlBgColor, *pnlBorderColor;
    QComboBox *cbxTAlign, *cbxVAlign;
    QCheckBox *cbNowrap;
    QString StyleValue;
};

class TLineForm : public TTagForm {
    Q_OBJECT
public:
    explicit TLineForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("hr"); }

    QLineEdit *edWidth, *edHeight;
    QComboBox *cbxWidth, *cbxHeight;
    shell::TSwatchPanel *pnlColor;
    QCheckBox *cbNoshade;
    QString StyleValue;

private:
    void noShadeClicked();
};

} // namespace webtools

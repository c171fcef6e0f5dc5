#pragma once

// The list, meta, frame and base dialogs: an ordered or unordered list
// around the selected lines, the meta elements of the head, framesets,
// frames, inline frames and the base element.

#include "webtools/tagdialogs/tagform.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace webtools {

class TListForm : public TTagForm {
    Q_OBJECT
public:
    explicit TListForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("ul"); }

    QRadioButton *rbNumbered, *rbBulleted;
    QTabWidget *Pages;
    QWidget *tsNumbers, *tsStyle;
    QComboBox *Numberbox, *Stylebox;
    QLineEdit *Startvaled, *edImageS;
    QString aTypeNum, aStart, aStyle, aImgsrc;

    void ShowNumbersPage();
};

// A user (iData 0, name=) or system (iData 1, http-equiv=) meta variable.
class TMetaForm : public TTagForm {
    Q_OBJECT
public:
    explicit TMetaForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("meta"); }

    QComboBox *Named;
    QLineEdit *Contented;
};

class TMetaRefForm : public TTagForm {
    Q_OBJECT
public:
    explicit TMetaRefForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("meta"); }

    QLineEdit *edUrl, *edSec;
};

class TfmMetaViewport : public QDialog {
    Q_OBJECT
public:
    explicit TfmMetaViewport(QWidget *Parent = nullptr);
    QComboBox *edWidth;
    QLineEdit *edInitialScale, *edMaximumScale, *edMinimumScale;
    QCheckBox *cbUserScalable;
    QPushButton *btnTypical;
    void TypicalMobileOptimized();
    QString Element(bool IsXHTML) const;
};

// Shows the meta viewport dialog; on OK Code becomes the new element.
bool EditMetaViewport(QString &Code, bool IsXHTML);
// Tests and scripted runs put this in place of the modal loop.
using TViewportRunner = std::function<bool(TfmMetaViewport &Form)>;
TViewportRunner SetViewportRunner(TViewportRunner Runner);

class TFramesetForm : public TTagForm {
    Q_OBJECT
public:
    explicit TFramesetForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("frameset"); }

    QComboBox *cbType, *cbF1, *cbF2;
    QLineEdit *edSpacing, *edFrame1, *edFrame2, *edWidth;
    QCheckBox *cbBorder;
};

class TFrameForm : public TTagForm {
    Q_OBJECT
public:
    explicit TFrameForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("frame"); }

    QLineEdit *edName, *edSource, *edWidth, *edHeight;
    QCheckBox *cbResizable;
    QComboBox *cbxScrollbars;
};

class TIframeForm : public TTagForm {
    Q_OBJECT
public:
    explicit TIframeForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("iframe"); }

    QLineEdit *edName, *edSource, *edWidth, *edHeight;
    QComboBox *cbxScrollbars, *cbxVAlign;
    QCheckBox *cbSeamless;
    QString StyleValue;
};

class TBaseForm : public TTagForm {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("base"); }

    QLineEdit *edURL;
    QComboBox *edTarget;
};

} // namespace webtools

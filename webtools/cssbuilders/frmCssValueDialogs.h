#pragma once

// Three small CSS dialogs: one number with its unit, the paragraph
// declarations of a rule, and a media query.

#include "webtools/cssbuilders/cssbuildervalues.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace webtools {

class TfmEditNum : public QDialog {
    Q_OBJECT
public:
    explicit TfmEditNum(QWidget *Owner = nullptr);

    // Mode 0 a bare number, 1 a number with one of Units ("|"-separated),
    // 2 a percentage.
    void Load(const QString &Value, int Mode, const QString &Units, bool MatchUnit);
    void LoadUnits(const QString &Units);
    // What OK hands back.
    QString Result() const;

    QDoubleSpinBox *edValue;
    QComboBox *cbxUnits;
    QLabel *lbUnits, *lbPercent;

private:
    void edValueChange();
    int FMode = 0;
};

class TfmCssParagraph : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssParagraph(QWidget *Owner = nullptr);

    // Code: the rule's declarations as name=value lines.
    void Load(const QString &Code);
    // The lines OK hands back.
    QString Result() const;

    QComboBox *edTextAlign, *edLineHeight;
    QLineEdit *Numbers[6];
    QComboBox *Units[6];

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

class TfmCssMediaType : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssMediaType(QWidget *Owner = nullptr);

    QString Result() const;

    QListWidget *cbxMediaTypes;
    QLabel *lbInfoTitle, *lbInfo;
    QLineEdit *edMaxWidth, *edMinWidth, *edMaxDeviceWidth, *edMinDeviceWidth;
    QComboBox *cbxOrientation;

private:
    void cbxMediaTypesClick();
};

// The address the media query dialog's Help button opens.
QString MediaQueryHelpUrl();

bool EditNumberValue(QWidget *Owner, QString &Value, int Mode, const QString &Units,
                     bool MatchUnit);
bool EditCssParagraph(QWidget *Owner, QString &Code);
bool EditMediaQuery(QWidget *Owner, QString &Code);

} // namespace webtools

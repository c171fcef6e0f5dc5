#pragma once

// What the text shadow, gradient, number, paragraph and media query dialogs
// read and write, apart from their widgets: the dialogs and the tests share
// these routines, so a value round trip is checked without a window.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace webtools {

// ---- Text shadow ----

enum class TShadowBackground { White, Gray, Black };

struct TTextShadowValue {
    QString X = QStringLiteral("1");
    QString Y = QStringLiteral("1");
    QString Blur = QStringLiteral("3");
    // The swatch: its colour as CSS text; empty for the default swatch.
    QString ColorText;
    // More than one shadow came in: only the first one is kept.
    bool Replaced = false;
};

struct TTextShadowPreset {
    QString Name;
    int X, Y, Blur;
    QString Color;
    TShadowBackground Background;
};
const QList<TTextShadowPreset> &TextShadowPresets();

// Reads an incoming text-shadow value; an empty one gives the defaults.
TTextShadowValue ReadTextShadow(const QString &Code);
// X, Y and Blur in px and the colour text, as the fields stand.
QString ComposeTextShadow(const TTextShadowValue &Value);
// The sample page: the rule's other declarations (Css) applied to its body,
// the shadow on its text. Nothing from the document can leave the style
// element or the attribute it is written into.
QString TextShadowPreviewPage(const QString &Code, const QString &Css, bool Bold,
                              TShadowBackground Background);

// ---- Gradient ----

struct TGradientValue {
    int Type = 0; // Vertical, Horizontal, Diagonal 1, Diagonal 2
    QString Color1 = QStringLiteral("#5CC3FF");
    QString Color2 = QStringLiteral("#0060BF");
    // A value came in: the dialog says it will be replaced.
    bool Replaced = false;
};

QStringList GradientTypeNames();
// The picture beside each type of the list: the dialog's two starting colours
// running the way the type writes them, from colour 1 to colour 2.
QList<QPixmap> GradientTypeImages();
TGradientValue ReadGradient(const QString &Code);
QString ComposeGradient(const TGradientValue &Value);
QString GradientPreviewPage(const QString &Code);

// ---- Number ----

struct TNumberParts {
    QString Number; // "0" when the value starts with no number
    QString Unit;   // what follows, trimmed
    int Decimals = 0;
};
TNumberParts SplitNumberValue(const QString &Value);
// The spin step for a value being edited, and its decimal places.
void NumberStepFor(double Value, double &Step, int &Decimals);
// The step for the number as it came in (by its count of decimals).
void NumberStepForDecimals(int Decimals, double &Step, int &DecimalPlaces);
// Mode 1: the unit entry to select for Unit among Units; -1 to show Unit as
// typed (MatchUnit false). An empty unit selects the first entry.
int UnitIndex(const QStringList &Units, const QString &Unit, bool MatchUnit);

// ---- Paragraph ----

struct TParagraphValues {
    QString TextAlign;
    // margin-left, margin-right, margin-top, margin-bottom, word-spacing,
    // text-indent: number and unit each.
    QString Numbers[6];
    QString Units[6] = {"px", "px", "px", "px", "px", "px"};
    QString LineHeight;
};
const QStringList &ParagraphNumberNames();
TParagraphValues ReadParagraph(const QStringList &Lines);
QStringList WriteParagraph(const TParagraphValues &Values);

// ---- Media query ----

struct TMediaTypeInfo {
    QString Name;
    QString Description;
};
const QList<TMediaTypeInfo> &MediaTypes();

struct TMediaQueryValues {
    QStringList Types; // checked, in list order
    QString MaxWidth, MinWidth, MaxDeviceWidth, MinDeviceWidth, Orientation;
};
QString ComposeMediaQuery(const TMediaQueryValues &Values);

// Text for a style element of a generated page: "<" cannot close it.
QString StyleElementText(const QString &Css);
// Text for a double-quoted attribute.
QString AttributeText(const QString &Text);

} // namespace webtools

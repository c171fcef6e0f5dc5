#pragma once

// The box-model declarations of one rule as the box dialog edits them: read
// from name=value lines into fields, and written back as name=value lines in
// a fixed order, where an empty value asks for the declaration's removal.
// Declarations the dialog does not manage never appear in its output, so
// the rule keeps them.

#include <QString>
#include <QStringList>

namespace webtools {

// Value conventions of the fields.
QString ExtractCssUnit(const QString &Value);
QString StripPxUnit(const QString &Value);
QString WithPxUnit(const QString &Value);
bool IsBorderWidth(const QString &Word);
bool IsBorderStyle(const QString &Word);
bool IsSingleValue(const QString &Value);
// Top, right, bottom, left; false when the value has fewer than two pieces.
bool SplitFourSides(const QString &Value, QString Sides[4]);
QString CompressFourSides(const QString &Top, const QString &Right, const QString &Bottom,
                          const QString &Left);
QString ComposeBorder(const QString &Width, const QString &Style, const QString &Colour);

struct TBoxShadow {
    bool Inset = false;
    QString X, Y, Blur, Spread, Colour;
};
// The first shadow of a box-shadow value.
TBoxShadow ParseBoxShadow(const QString &Value);
// Empty when the shadow has no offset, blur or spread.
QString ComposeBoxShadow(const TBoxShadow &Shadow);
// The whole box-shadow value: the edited first shadow, then the others of
// Original (the value as read), which the dialog does not edit.
QString ComposeBoxShadowValue(const TBoxShadow &Shadow, const QString &Original);

// Sides and corners are indexed top, right, bottom, left (corners top-left,
// top-right, bottom-right, bottom-left); index 4 is the all-sides field.
enum { bsTop = 0, bsRight, bsBottom, bsLeft, bsAll };

struct TBoxValues {
    QString Width, Height;
    QString Margin[5], Padding[5];
    // A two-to-four value shorthand split into the sides had "!important".
    bool MarginImportant = false, PaddingImportant = false;
    QString BorderWidth[5], BorderStyle[5];
    // Colour texts as given (any CSS colour form); empty for the default.
    QString BorderColour[5];
    QString Radius[5];
    bool RadiusShown = true;
    TBoxShadow Shadow;
    QString ShadowValue; // box-shadow as read
};

// Reads declarations given as name=value lines (the first line of a name
// counts; names compare without regard to case).
TBoxValues ReadBoxCode(const QString &Code);
// The output lines, in order.
QStringList WriteBoxCode(const TBoxValues &Values, bool ShortHands);
// The preview's declarations (name=value lines; empty values dropped).
QStringList PreviewDeclarations(const TBoxValues &Values, bool WithShadow);
// The preview page.
QString PreviewPage(const TBoxValues &Values, bool ShadowPage);

} // namespace webtools

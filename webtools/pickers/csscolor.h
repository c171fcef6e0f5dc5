#pragma once

// CSS colour text read into numbers and written back in the picker's six
// formats. Reading is strict about syntax (a text that is no colour says so)
// and lenient about range: channels, percentages and alpha outside their
// range are clamped, hues wrap, as browsers do.

#include <QString>

namespace webtools {

struct TCssColor {
    int R = 0, G = 0, B = 0;
    double Alpha = 1;  // 0..1
    int Color() const; // the colour integer 0x00BBGGRR
    static TCssColor FromColor(int Color, double Alpha = 1);
    bool operator==(const TCssColor &O) const
    {
        return R == O.R && G == O.G && B == O.B && qRound(Alpha * 1000) == qRound(O.Alpha * 1000);
    }
};

// Hex with 3, 4, 6 or 8 digits (the "#" may be left out of 6 and 8),
// rgb()/rgba() with commas or blanks and "/ alpha", numbers or percentages,
// hsl()/hsla() likewise, the colour names of data/colors.ini and
// "transparent". False when Text is none of these; Out is then untouched.
bool ParseCssColor(const QString &Text, TCssColor &Out);

// The output formats, in the order of the picker's list.
enum TColorFormat { cfHex = 0, cfHexNames, cfRgb, cfRgba, cfHsl, cfHsla };

// Alpha written the CSS way: up to three decimals, no trailing zeros, "." as
// separator ("0.5", "1", "0").
QString AlphaToText(double Alpha);

// Writes Color in Format. AlphaText, when given and a number, is written as
// it stands in the alpha formats (the user typed "1.0"); otherwise Alpha is
// formatted. HEX of a colour that is not opaque is written with eight digits
// so that its alpha is not lost; names are used only for opaque colours.
QString FormatCssColor(const TCssColor &Color, int Format, const QString &AlphaText = QString());

// The format a colour text is written in: 2 for rgb(), 3 rgba(), 4 hsl(),
// 5 hsla(), 0 for any other text; an empty text gives Saved.
int DetectColorFormat(const QString &Text, int Saved);

// Hue/saturation/value on the wheel's integer scales (H 0-360, S and V
// 0-255), with the truncating arithmetic the wheel is drawn with.
void HSVToRGB(int H, int S, int V, int &R, int &G, int &B);
void RGBToHSV(int R, int G, int B, int &H, int &S, int &V);

} // namespace webtools

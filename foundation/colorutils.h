#pragma once

// Colour integers (0x00BBGGRR) and the colour notations of CSS: hex colours,
// rgb(), rgba(), hsl(), hsla() and colour names. Numbers in CSS text are always
// read and written in CSS form ("0.5"), whatever the user's locale.

#include <QString>
#include <QStringList>

#include <functional>

namespace foundation {

constexpr int kNoColor = 0x1FFFFFFF;
constexpr int kHueScale = 360;
constexpr int kSaturationScale = 100;
constexpr int kLightnessScale = 100;

inline bool IsSystemColor(int Color)
{
    return quint32(Color) >= 0xFF000000u;
}

int SwapRedBlue(int Color);
void SplitColorRGB(int Color, int &R, int &G, int &B);
int MakeColorRGB(int R, int G, int B);
int HSLToColor(int H, int S, int L);
void ColorToHSL(int Color, int &H, int &S, int &L);

int HexToColor(const QString &Text);
QString ColorToHex(int Color);
QString ColorToHexResolved(int Color);
bool IsHexColor(const QString &Text);
bool IsColorValue(const QString &Text);

// Colour names come from data/colors.ini beside the program unless another
// file is named here (read once, on first use after the call).
void SetColorNamesFile(const QString &FileName);
QString HexToColorName(const QString &Hex);
QString ColorNameToHex(const QString &Name);
// The colour names as the file writes them, in its order.
QStringList CssColorNames();

void ColorValueToHexEx(const QString &Value, QString &Alpha, QString &Hex);
QString ColorValueToHex(const QString &Value);
QString FormatColorValue(int Color, int Format, const QString &Alpha);

// Turns a system colour (FF0000nn) into its current colour integer. Without
// a resolver (the program never installs one) the platform's palette
// answers, so the theme's colours show; tests install fixed ones.
void SetSystemColorResolver(std::function<int(int Index)> Resolver);

} // namespace foundation

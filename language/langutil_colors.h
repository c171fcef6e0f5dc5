#pragma once

// CSS colours in one canonical form, "#RRGGBB" in upper case (eight digits
// when the colour has them): the colour at a text position and the colours of
// a style sheet's colour declarations.

#include <QString>
#include <QStringList>

namespace language {

bool NormaliseCssColor(const QString &text, QString &color, int &used);
int ScaleColorComponent(const QString &text, int max);
int AngleToDegrees(const QString &text);
void GetCssColorAt(const QString &text, int pos, QString &color);
void CollectCssColors(const QString &text, QStringList &colors);

} // namespace language

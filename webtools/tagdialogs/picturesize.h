#pragma once

// The pixel size of a picture file, read from its header: the whole picture
// is never decoded, so a big photo costs a few hundred bytes.

#include <QString>

namespace webtools {

struct TPictureSize {
    bool Ok = false;
    int Width = 0;
    int Height = 0;
    // Why the size could not be read, for the user; empty when Ok.
    QString Error;
};

// PNG, GIF, JPEG, BMP and WebP by their headers; SVG by the width and height
// (or the view box) of its root element.
TPictureSize ReadPictureSize(const QString &FileName);

} // namespace webtools

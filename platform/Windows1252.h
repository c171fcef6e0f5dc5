#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// The single-byte code page that stands for "ANSI" in files from Windows.
// Decoding maps the five unassigned bytes to the C1 controls, as Windows
// does, so decoding and encoding again gives back the same bytes.
QString decodeWindows1252(QByteArrayView bytes);

// Characters the code page cannot hold become "?"; Lossless (when given)
// tells whether that happened.
QByteArray encodeWindows1252(QStringView text, bool *Lossless = nullptr);

} // namespace platform

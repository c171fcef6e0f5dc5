#pragma once

#include <QString>

namespace foundation {

// Percent-encodes URL text: the unreserved characters A-Z a-z 0-9 - . _ ~
// stay, every other character is written as the "%XX" form of each of its
// UTF-8 bytes (so "€" gives "%E2%82%AC"), as URLs expect.
QString URLEncode(const QString &S);

} // namespace foundation

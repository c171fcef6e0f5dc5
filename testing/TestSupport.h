#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testing_support {

// The source tree's data/ folder (rule scripts, definition files).
QString dataDir();

// Writes bytes to a file, creating its folders; returns the full path.
QString writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Runs a callback with LC_NUMERIC (and Qt's default locale) switched to a
// locale that writes decimal commas, restoring both afterwards. Returns false
// when no such locale is installed, so the caller can skip.
bool withCommaDecimalLocale(const std::function<void()> &fn);

} // namespace testing_support

#pragma once

// The local files a page brings along when it is published on its own:
// its pictures, style sheets and scripts that lie in the page's folder or
// below it.

#include <QString>
#include <QStringList>

namespace publishing {

// Paths relative to the folder of DocumentFile, "/"-separated, in the order
// the page names them, each once. Links that begin with "/", addresses,
// missing files and files outside the page's folder (symbolic links
// resolved) are left out. Letter case is kept: the file system tells
// "Logo.png" from "logo.png".
QStringList CollectLinkedFiles(const QString &Text, const QString &DocumentFile);

} // namespace publishing

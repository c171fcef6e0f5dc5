#pragma once

// The HTML commands that run the form, list, meta and frame dialogs, and the
// markup commands that need a file, a picture or the entity table: style
// sheet and script links, stamps, picture sizes, style blocks moved into a
// style sheet, entity conversion and the Special Characters window.

#include <QString>

#include <functional>

namespace webtools {

// What the commands ask the user for a file: an open or (Save) a save
// dialog starting in Folder; empty when cancelled. Tests put a scripted
// chooser in place. Returns the previous chooser.
using TFileChooser = std::function<QString(const QString &Caption, const QString &Folder,
                                           const QString &Filter, bool Save)>;
TFileChooser SetHtmlFileChooser(TFileChooser Chooser);

// The root folder of a project, for picture paths that start at the site's
// root ("/img/a.png"); the projects module installs it. Without it, or for
// an unknown project (empty answer), such paths resolve against the
// document.
std::function<QString(const QString &Project)> &ProjectRootResolver();

// The style elements of a page: their contents, cleaned of comment and
// CDATA markers, each after a line break; and the page without them (each
// with a line break that follows it directly).
QString CollectStyleBlocks(const QString &Text);
QString RemoveStyleBlocks(const QString &Text);

// The attribute text a text area's content is handed over as: "value="
// lines, one per content line, without the first and last line break.
QString TextAreaContentLines(const QString &Content);

void InstallHtmlCommands();

} // namespace webtools

#pragma once

// The desktop's applications for a file, as freedesktop.org describes them:
// the MIME type of the file (the shared MIME database), the applications
// installed as ".desktop" files in the "applications" folders of the XDG data
// folders, and the user's and the system's choices in "mimeapps.list" (the
// default application and the added and removed associations). What a
// file manager's "Open With" menu offers.

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

struct TDesktopApp {
    QString Id;   // the desktop file ID ("org.gnome.gedit.desktop")
    QString File; // the .desktop file
    QString Name; // in the user's language where the file has it
    QString Icon; // a theme icon name or a path; may be empty
    QString Exec; // the command line with its field codes
    QStringList MimeTypes;
    bool NoDisplay = false;
    bool Terminal = false; // runs in a terminal window (vim, mc ...)
};

// The applications that open files of a file's type (its MIME type, then the
// types it is a kind of, "text/css" then "text/plain"), the default one first;
// applications hidden from menus appear only when chosen for the type, and
// ones that run in a terminal only when the desktop has a terminal to run them.
// Default tells whether the first is the desktop's default for the file.
QList<TDesktopApp> ApplicationsForFile(const QString &Path, bool *Default = nullptr);
// The MIME type name of a file, from its name and its content.
QString MimeTypeOfFile(const QString &Path);

// The arguments of App's command line for Files (local paths), its field
// codes expanded as the desktop entry format gives them: %f and %u a single file (the
// command runs once per file then), %F and %U all of them, %i the icon, %c
// the name, %k the desktop file, %% a percent sign. One command line per run;
// an application that runs in a terminal runs in the desktop's terminal
// emulator (TerminalCommand), none without one.
QList<QStringList> DesktopCommandLines(const TDesktopApp &App, const QStringList &Files);

// The start of the command line that runs a program in a terminal window:
// the desktop's chosen emulator (Debian's "x-terminal-emulator") or a known
// one found on the PATH, with its option for the command ("-e", "--").
// Empty when there is none.
QStringList TerminalCommand();

// Starts App on Files (StartDetachedProcess for each of its command lines,
// in the files' folder); 0 when all started, else the system's error of the
// first that could not, ENOENT when the command line is empty.
int LaunchDesktopApp(const TDesktopApp &App, const QStringList &Files);

} // namespace platform

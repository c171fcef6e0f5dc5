#pragma once

// Crash recovery: while the CrashRecovery option is on, copies of modified
// documents and the list of open tabs are kept in the private recovery
// folder (AppFolders.RecoveryFolder), so that after a crash the next start
// can offer them back. The shell runs SaveRecoveryState from a timer,
// RestoreRecoveryState once when the main window is first shown, and deletes
// the folder at a normal shutdown.

#include "platform/CrashReporter.h"
#include <QString>

namespace foundation {

class TChildFormAccess;

// The path of a document's recovery copy below the recovery folder (created
// when missing): the mirrored folder of FileName, then the file's own name,
// or "@" + Caption for an untitled document (a name beginning with "*").
// "tabs.dat" and "layout.dat" lie directly in the folder. Empty when the
// name would lead outside the recovery folder.
QString GetRecoveryFileName(const QString &FileName, const QString &Caption);
// The files of the session beside the copies, which the shell writes and
// reads back: the project, the active document and the panels.
inline constexpr char kRecoverySessionFile[] = "session.dat";
inline constexpr char kRecoveryPanelsFile[] = "panels.dat";

// One recovery step. Does nothing while CrashRecovery is off. The copy of a big
// document is written a slice at a time between the program's events, and only
// stands once complete with no change of the text in between (it is begun again at
// the next step otherwise); AllAtOnce writes every copy before it returns, as when
// the program must end now. A copy that cannot be written, at once or in slices, is
// tried again at the next step, and so is the list of open documents (tabs.dat), without
// which a restore offers nothing. The user is told which unsaved documents are not
// protected, whichever of these failed first, and not again about the same document until
// nothing is failing any more.
void SaveRecoveryState(bool AllAtOnce = false);
// Waits for the copies still being made durable on a thread of their own and takes them
// in: before the recovery folder is deleted, so that none lands in it afterwards.
void FinishRecoveryCopies();
inline constexpr char kRecoveryWriter[] = "crash recovery";
// The user pressed a key, a mouse button or turned the wheel (the shell tells for every
// such event). The slices of a big copy wait for a pause in the input: a slice run while
// the user types delays the next key by its milliseconds, and a copy of a text that
// changes meanwhile is dropped anyway.
void NoteUserInput();
inline constexpr qint64 kRecoveryInputPauseMs = 150;
// Documents whose text is longer than this are copied in slices: a whole copy of a few
// million characters already holds the window for tens of milliseconds.
inline constexpr qint64 kSlicedRecoveryChars = 1 << 20;

// Offers the recovery data at start-up and reopens the documents when the
// user accepts. False when CrashRecovery is off or nothing was restored.
// A question cut short because the program is being ended from outside
// (EndingFromOutside) answers nothing: the folder stays for the next start.
bool RestoreRecoveryState();

// Set once the program is being ended from outside (a logout, a kill): what
// a question answers then was not the user's answer.
bool &EndingFromOutside();

// The document windows call this when a document is saved or closed: its
// copy must not outlive the saved text, or a later restore would bring back
// older text than the file holds.
void RemoveRecoveryCopy(const QString &FileName, const QString &Caption);
void RemoveRecoveryCopy(const TChildFormAccess &Form);

// Where copies of documents that could not be reopened after an accepted
// restore are kept (below the user data folder), so a failed reopen loses
// nothing when the recovery folder is deleted.
QString KeptRecoveryFolder();

// Crash reports while the desktop session ends: the shell registers this
// filter with the crash reporter when the session asks to end and removes it
// when the end is cancelled.
using TCrashReport = platform::CrashReport;
void ShutdownReportFilter(TCrashReport &Report);

} // namespace foundation

#pragma once

// memory.ini: where the user left each file (caret, first row, bookmarks,
// folds, preview file), one section per file, in the settings folder.
//
// Sections are named by the file's path with the characters that could break
// the file or be read as something else escaped, and compare exactly (two paths
// that differ in letter case are two files). The file is kept in memory between
// calls and read again only when another program changed it; a write that
// changes nothing is skipped, and the writes of one crash-recovery step are
// joined into one. Sections of files deleted from a folder that still exists
// are dropped when the file is first read.

#include "documents/folding/foldstate.h"

#include <QString>

namespace documents {

struct TFileState {
    int Cursor = 0;  // linear caret offset, every line break counting 2
    int TopLine = 0; // first display row shown
    int Bookmarks[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool HasCursor = false;
    bool HasFolds = false; // the five fold keys are present (maybe empty)
    TFoldState Folds;
    QString PreviewFile;
};

// The section name of a file, and back.
QString MemorySectionName(const QString &FileName);
QString MemorySectionFileName(const QString &Section);

// The state file: memory.ini in the settings folder; empty when no settings
// folder is known (nothing is then remembered).
QString MemoryIniFile();

// False when the file has no section (or the state file cannot be read).
bool ReadFileState(const QString &FileName, TFileState &State);
// Replaces the file's section. Not Immediate: written with the other changes of
// this turn of the event loop (the crash-recovery step). A write that fails
// is tried again with the next change; the user is told once
// (ReportWriteFailure of kFileStateWriter) until a write succeeds again.
void WriteFileState(const QString &FileName, const TFileState &State, bool Immediate);
// Writes pending changes now (at exit).
void FlushFileStates();
inline constexpr char kFileStateWriter[] = "memory.ini";
// Forgets the copy kept in memory (tests, and a changed settings folder).
void ResetFileStates();

} // namespace documents

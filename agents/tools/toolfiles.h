#pragma once

// The files of a project as the AI chat and the coding agents reach them:
// every read, write, listing and removal goes through the platform's confined
// file access beneath the folder the caller works in (the tool root, a Codex
// session's folder), so no link inside the project can lead one out of it.
// This is the one place in the agents that opens a project file.
//
// Any thread.

#include "platform/ConfinedFile.h"

#include <QString>

#include <functional>

namespace foundation {
class TEncoding;
}

namespace agents {

// The outcome of one access: Done, Refused (with the reason, for the model
// and the status line) or Failed.
using TFileAccess = platform::ConfinedResult;

// What FullPath is, reached beneath Root; a path that is not beneath Root
// is refused.
platform::EntryKind ProjectFileKind(const QString &Root, const QString &FullPath,
                                    TFileAccess *Access = nullptr);
// The bytes of a file beneath Root (MaxSize as for ConfinedFolder::readFile).
TFileAccess ReadProjectBytes(const QString &Root, const QString &FullPath, QByteArray &Bytes,
                             qint64 MaxSize = -1);
// The decoded text of a file beneath Root, with the encoding it was read in.
TFileAccess ReadProjectText(const QString &Root, const QString &FullPath, QString &Text,
                            const foundation::TEncoding **Encoding = nullptr, qint64 MaxSize = -1);
// Writes Text in Encoding (UTF-8 without BOM when null) beneath Root.
TFileAccess WriteProjectText(const QString &Root, const QString &FullPath, const QString &Text,
                             const foundation::TEncoding *Encoding, bool MakeFolders);
TFileAccess MakeProjectFolders(const QString &Root, const QString &FullPath);
// Runs Work (the program's own loading or saving of FullPath, which reads
// through openRegularForReading and writes through the checked save
// routine) so that whatever it reads or writes beneath Root goes through
// the confined access; the answer is Refused when a link stopped it, or
// when FullPath does not lie beneath Root, and Failed when Work answered
// false for another reason.
TFileAccess RunConfined(const QString &Root, const QString &FullPath,
                        const std::function<bool()> &Work);
// The program's own files beside the project (settings, lock files, logs,
// pasted pictures) go the same way, beneath their own folder: the name
// itself is never followed as a link, and a pipe in its place is refused
// rather than waited on.
TFileAccess ReadOwnFile(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize = -1);
TFileAccess WriteOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode = 0600);
TFileAccess AppendOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode = 0600);
TFileAccess RemoveOwnFile(const QString &FullPath);

// A path for status lines: relative to Root when beneath it, else in full.
QString StatusPathOf(const QString &Root, const QString &FullPath);

} // namespace agents

#pragma once

// Small path and permission routines of remote connections. Remote paths
// always use "/"; local paths are the platform's.

#include <QString>

namespace publishing {

// Name made absolute against the current remote folder: a name beginning
// with "/" stays as it is.
QString AbsoluteRemotePath(const QString &CurrentDir, const QString &Name);
// Path cut before its last "/" (a "/" in the first position does not
// count); "/" when nothing is left.
QString ParentRemoteDir(const QString &Path);
// The extension with its dot, after a leading dot of the whole name is
// dropped; empty when none (".htaccess" has none).
QString ExtractRemoteExt(const QString &Name);
// Whether Ext (with or without its dot) is one of the comma-separated
// entries, compared without regard to case; false for an empty extension.
bool IsAsciiExtension(const QString &AsciiExts, const QString &Ext);
// 64-bit size of a local file, 0 when it cannot be found.
qint64 GetLocalFileSize(const QString &FileName);
// "drwxr-x---" -> 750: the decimal number whose digits are the octal
// permission digits; 0 for a text shorter than 10 characters.
int PermissionsToOctal(const QString &Text);
// 750 -> 0750: the nine permission bits of a value whose decimal digits are
// the octal ones. A digit 8 or 9 grants read (and execute for 9).
unsigned ChmodValueToMode(int ChmodValue);
// 0644 with a type letter -> "-rw-r--r--".
QString ModeToPermissionText(unsigned Mode, QChar TypeLetter);
// True for an IPv6 address literal, with or without brackets.
bool IsIPv6Literal(const QString &Host);
// The name of one remote entry that may become one local file or folder
// name: not empty, not "." or "..", no "/" or "\", no control characters and
// no leading "-". A server can send any text as a name; these never reach
// the local disk.
bool IsSafeLocalName(const QString &Name);
// Folder joined with Relative ("\" or "/" separated) when every component is
// a safe local name and the result stays inside Folder; empty otherwise.
QString SafeLocalPath(const QString &Folder, const QString &Relative);
// True when a name can be sent in an FTP command: no CR, LF or NUL.
bool IsSafeCommandText(const QString &Text);

} // namespace publishing

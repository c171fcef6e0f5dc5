#pragma once

// Directory listings as FTP servers send them: machine listings (MLSD) and
// the detailed LIST output in its Unix ("ls -l") and DOS (IIS) forms.

#include "publishing/ftp/ftptypes.h"

#include <QByteArray>
#include <QDateTime>

namespace publishing {

// One MLSD line ("type=file;size=12;modify=20240101120000; name"). The
// current and parent folder entries come back as "." and "..". False for a
// line that is not one.
bool ParseMlsdLine(const QString &Line, TRemoteFileItem &Item);

// One line of a detailed LIST in Unix or DOS form. Now decides the year of
// dates given without one (the most recent such date not more than a day
// ahead). False for "total" lines and anything unrecognised.
bool ParseListLine(const QString &Line, TRemoteFileItem &Item,
                   const QDateTime &Now = QDateTime::currentDateTime());

// A whole listing, line by line, as UTF-8 (names that are not fall back to
// Windows-1252 so they stay readable).
TRemoteFileList ParseListing(const QByteArray &Data, bool Mlsd,
                             const QDateTime &Now = QDateTime::currentDateTime());

// The type of a "ls -l" line's mode text and its ten-character permission
// text; used for SFTP long names too.
bool SplitUnixListLine(const QString &Line, QString &Owner, QString &Group);

} // namespace publishing

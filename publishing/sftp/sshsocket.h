#pragma once

// The TCP connection under an SSH session: resolved, connected with a
// time-out that a cancel request cuts short, and led through a SOCKS 4 or
// SOCKS 5 proxy when the settings name one (FTP proxies do not apply).

#include "publishing/ftp/ftptypes.h"

#include <QString>

#include <functional>

namespace publishing {

// A connected, blocking socket; throws EFtpFailure on failure.
int OpenTcpConnection(const QString &Host, int Port, const TFtpConnectionSettings &Settings,
                      int TimeoutMs, const std::function<bool()> &Cancelled);

} // namespace publishing

#pragma once

// What the agent servers share: the token a client must present, compared
// in constant time, the random port choice on the loopback interface, and
// the JSON text of request ids.

#include <nlohmann/json.hpp>

#include <QString>

class QTcpServer;

namespace agents {

// 128 bits from the system's cryptographic source, written as a GUID
// without braces (8-4-4-4-12 hexadecimal digits).
QString NewAuthToken();
// Constant time in the length of Expected; IgnoreCase folds ASCII letters.
bool SameToken(const QString &Given, const QString &Expected, bool IgnoreCase);
// Up to 20 random ports from 30000 to 59999 on 127.0.0.1; 0 when none.
// LogPrefix empty: failed attempts are not logged.
quint16 ListenOnRandomPort(QTcpServer &Server, const QString &LogPrefix);

// The most a JSON-RPC message may weigh before it is refused.
inline constexpr qint64 kMaxRpcBody = 16777216;

} // namespace agents

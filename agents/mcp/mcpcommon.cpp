/*
 * Draws the secret a client must present, checks a presented one against it and binds a server to
 * a loopback port, keeping no state between calls.
 */
#include "agents/mcp/mcpcommon.h"

#include "agents/log/agentlog.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace agents {

QString NewAuthToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    const QString h = QString::fromLatin1(hex);
    return h.mid(0, 8) + u'-' + h.mid(8, 4) + u'-' + h.mid(12, 4) + u'-' + h.mid(16, 4) + u'-' +
           h.mid(20, 12);
}

bool SameToken(const QString &Given, const QString &Expected, bool IgnoreCase)
{
    // Without this, an unset token would match a request that sends none.
    if (Expected.isEmpty())
        return false;
    auto fold = [IgnoreCase](char16_t c) -> char16_t {
        return IgnoreCase && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    // Differing lengths seed the result, so "abc" against "abcd" starts at 3 ^ 4 = 7 and stays
    // nonzero. The loop then runs to the end whatever it finds, as an early exit would tell how
    // many characters matched.
    unsigned diff = unsigned(Given.size() ^ Expected.size());
    for (qsizetype i = 0; i < Expected.size(); ++i) {
        const char16_t g = i < Given.size() ? Given[i].unicode() : 0;
        diff |= unsigned(fold(g) ^ fold(Expected[i].unicode()));
    }
    return diff == 0;
}

quint16 ListenOnRandomPort(QTcpServer &Server, const QString &LogPrefix)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = quint16(30000 + QRandomGenerator::global()->bounded(30000));
        if (Server.listen(QHostAddress::LocalHost, port))
            return Server.serverPort();
        if (!LogPrefix.isEmpty())
            AgentLog(LogPrefix + QString::number(port) + QStringLiteral(": ") +
                     Server.errorString());
    }
    return 0;
}

} // namespace agents

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace foundation {

// Which known commands the user ran during this run, one bit per command,
// handed out as a short text for the ActionStat setting. Each run starts
// with nothing recorded.
class TActionUse {
public:
    // Records ActionName once; unknown names and repeats change nothing.
    static void IncUsage(const QString &ActionName);
    // Empty when nothing was recorded; otherwise the bits deflated in a zlib
    // stream and written as MIME Base64 (76-character lines, CR LF between).
    static QString GetUsageString();

    // The known-command table: a name's position is its bit number, so the
    // order is part of the stored form. Reserved positions hold empty names.
    static const QStringList &KnownActions();
    static QByteArray UsageBits();
    // Forgets every recording (a new run, and tests).
    static void Reset();
};

} // namespace foundation

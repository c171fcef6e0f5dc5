#include "platform/SessionEndBlock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kPath = QStringLiteral("/org/gnome/SessionManager");
const QString kInterface = QStringLiteral("org.gnome.SessionManager");
// What the hold covers: logging out, which every end of the session goes
// through (a shutdown or restart from the desktop logs out first).
constexpr quint32 kInhibitLogout = 1;
// The session is ending: a session manager that does not answer soon must
// not keep the close from going on.
constexpr int kCallTimeoutMs = 1000;

} // namespace

TSessionEndBlock::TSessionEndBlock() = default;

TSessionEndBlock::TSessionEndBlock(const QDBusConnection &Bus)
    : FBus(std::make_unique<QDBusConnection>(Bus))
{
}

TSessionEndBlock::~TSessionEndBlock()
{
    release();
}

bool TSessionEndBlock::SetReason(const QString &Reason, quint32 Window)
{
    if (Reason == FReason && (Reason.isEmpty() || FCookie != 0))
        return FCookie != 0;
    release();
    FReason = Reason;
    if (Reason.isEmpty())
        return false;
    if (!FBus)
        FBus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
    if (!FBus->isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("corvane") << Window << Reason << kInhibitLogout;
    const QDBusReply<quint32> reply = FBus->call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.isValid())
        FCookie = reply.value();
    return FCookie != 0;
}

void TSessionEndBlock::release()
{
    if (FCookie == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Uninhibit"));
    call << FCookie;
    FCookie = 0;
    // Not waited for: the hold also ends with the program's connection.
    FBus->send(call);
}

} // namespace platform

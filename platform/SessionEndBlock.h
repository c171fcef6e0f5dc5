#pragma once

// While the desktop ends the session and the program is still waiting for
// the user (unsaved documents, a transfer), tells the session manager why,
// so that its log-out screen names what holds the session up and the user
// can still end it. It speaks the GNOME session manager's interface, which
// GNOME, Cinnamon and MATE offer; elsewhere nothing is said and the close
// asks its questions as usual.

#include <QString>

#include <memory>

class QDBusConnection;

namespace platform {

class TSessionEndBlock {
public:
    // The session bus, reached only once there is a reason to give.
    TSessionEndBlock();
    // A bus of the caller's (tests).
    explicit TSessionEndBlock(const QDBusConnection &Bus);
    ~TSessionEndBlock();
    TSessionEndBlock(const TSessionEndBlock &) = delete;
    TSessionEndBlock &operator=(const TSessionEndBlock &) = delete;

    // Gives the reason (replacing one given before); an empty reason lets the
    // session go on. Window is the top-level window's X id, or 0.
    // True when a session manager holds the reason now.
    bool SetReason(const QString &Reason, quint32 Window);
    const QString &Reason() const { return FReason; }
    bool Held() const { return FCookie != 0; }

private:
    void release();

    std::unique_ptr<QDBusConnection> FBus;
    QString FReason;
    quint32 FCookie = 0;
};

} // namespace platform

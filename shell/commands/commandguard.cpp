#include "shell/commands/commandguard.h"

#include "foundation/prompts.h"
#include "platform/Seams.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#include <exception>

namespace shell {

namespace {

Q_LOGGING_CATEGORY(lcGuard, "corvane.commands")

TUnhandledErrorReporter &reporter()
{
    static TUnhandledErrorReporter r;
    return r;
}

TCaughtErrorObserver &observer()
{
    static TCaughtErrorObserver o;
    return o;
}

void defaultReport(const QString &Where, const QString &What)
{
    // One box at a time: a handler that fails on every repaint must not
    // stack them up.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    foundation::ShowMessage(
        QStringLiteral("%1 could not be completed:\r\n\r\n%2\r\n\r\nThe program goes on; your "
                       "documents are as they were. Save your work if in doubt.")
            .arg(Where, What),
        foundation::MessageKind::Error);
    showing = false;
}

void report(const QString &Where, const QString &What, std::exception_ptr Error)
{
    qCWarning(lcGuard).noquote() << Where << "failed:" << What;
    if (const TCaughtErrorObserver &o = observer(); o && !o(Error, Where))
        return;
    // Reported after the failing handler has unwound: a message box inside
    // a paint or a key event of the failed widget is no safe place.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Where, What] {
            if (const TUnhandledErrorReporter &r = reporter())
                r(Where, What);
            else
                defaultReport(Where, What);
        },
        Qt::QueuedConnection);
}

QString describe(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? QStringLiteral("An unexpected error occurred.") : what;
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

} // namespace

TCaughtErrorObserver SetCaughtErrorObserver(TCaughtErrorObserver Observer)
{
    TCaughtErrorObserver old = std::move(observer());
    observer() = std::move(Observer);
    return old;
}

TUnhandledErrorReporter SetUnhandledErrorReporter(TUnhandledErrorReporter Reporter)
{
    TUnhandledErrorReporter old = std::move(reporter());
    reporter() = std::move(Reporter);
    return old;
}
CORVANE_SEAM(SetUnhandledErrorReporter, [] { return bool(reporter()); });

bool RunGuarded(const QString &Where, const std::function<void()> &Run)
{
    try {
        Run();
        return true;
    } catch (...) {
        report(Where, describe(std::current_exception()), std::current_exception());
        return false;
    }
}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        const QString where = Receiver && !Receiver->objectName().isEmpty()
                                  ? QStringLiteral("\"%1\"").arg(Receiver->objectName())
                                  : QStringLiteral("An operation");
        report(where, describe(std::current_exception()), std::current_exception());
        return false;
    }
}

} // namespace shell

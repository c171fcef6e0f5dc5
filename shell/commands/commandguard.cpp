/*
 * Catches exceptions that escape commands and Qt event handlers, puts them into words and reports
 * them while the program goes on. Failures come in through RunGuarded for a named command or
 * through TGuardedApplication::notify for an event, and both end in report. That logs the failure,
 * lets the observer stop it, and queues the message for the event loop, where the installed
 * reporter or the default box shows it. DescribeEvent supplies the place and action, DescribeError
 * the cause. Observer and reporter are process-wide and can be exchanged at run time.
 */
#include "shell/commands/commandguard.h"

#include "editor/EasyParser.h"
#include "editor/EasyRegExpr.h"
#include "foundation/XMLWorks2.h"
#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringprocs.h"
#include "language/index/externalLibraryAPI_sqlite.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "platform/Seams.h"

#include <QDockWidget>
#include <QEvent>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace shell {

namespace {

Q_LOGGING_CATEGORY(lcGuard, "corvane.commands")

TUnhandledErrorReporter &reporter()
{
    // Built on first use, so it exists even when it is asked for during the program's static
    // initialisation.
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
    // A report that arrives while the box is open is dropped, not kept for later; its log line has
    // already been written.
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
    // Logged before the observer is asked, so a failure that the observer holds back still leaves
    // a trace.
    qCWarning(lcGuard).noquote() << Where << "failed:" << What;
    // An observer that returns false ends the report here; with no observer it goes on.
    if (const TCaughtErrorObserver &o = observer(); o && !o(Error, Where))
        return;
    // Reported after the failing handler has unwound: a message box inside
    // a paint or a key event of the failed widget is no safe place.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Where, What] {
            // The reporter is looked up when the queued call runs, so one exchanged in the
            // meantime is respected. Both strings are captured by value because the failing call
            // is long over by then.
            if (const TUnhandledErrorReporter &r = reporter())
                r(Where, What);
            else
                defaultReport(Where, What);
        },
        Qt::QueuedConnection);
}

// "Kind: what was said", or the kind alone when nothing was said.
QString inWords(const QString &Kind, const char *What)
{
    // An empty message gives "The system refused it." and the message "Access denied" gives "The
    // system refused it: Access denied".
    const QString said = QString::fromUtf8(What).trimmed();
    return said.isEmpty() ? Kind + u'.' : Kind + QStringLiteral(": ") + said;
}

// The verb of what the user was doing, by the kind of event; empty for events no
// user action stands behind (timers, queued calls).
QString attempt(QEvent::Type Type)
{
    // Each phrase has to read well both alone and before a place, since DescribeEvent joins them
    // and the default box goes on with "could not be completed", as in: Typing in the main window
    // could not be completed.
    switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        return QStringLiteral("Typing");
    case QEvent::Shortcut:
        return QStringLiteral("A shortcut key");
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return QStringLiteral("A click");
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
        return QStringLiteral("Moving the mouse");
    case QEvent::Wheel:
        return QStringLiteral("Scrolling");
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
        return QStringLiteral("Dragging");
    case QEvent::Drop:
        return QStringLiteral("Dropping");
    case QEvent::ContextMenu:
        return QStringLiteral("Opening a context menu");
    case QEvent::Paint:
        return QStringLiteral("Drawing");
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
        return QStringLiteral("Arranging");
    case QEvent::Show:
        return QStringLiteral("Showing");
    case QEvent::Close:
        return QStringLiteral("Closing");
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return QStringLiteral("Moving the focus");
    default:
        return QString();
    }
}

// Where it happened, as the user sees it: a panel by its title, a window by its
// title, the main window as such.
QString placeOf(const QObject *Receiver)
{
    // Receivers that are not widgets, and a null receiver, have no place to name.
    const auto *widget = qobject_cast<const QWidget *>(Receiver);
    if (!widget)
        return QString();
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Tested before isWindow, so a floating dock panel, which is a window itself, is still
        // named as a panel.
        if (qobject_cast<const QDockWidget *>(w) && !w->windowTitle().isEmpty())
            return QStringLiteral("the \"%1\" panel").arg(w->windowTitle());
        // Stops at the window's edge: a dialog whose parent lies inside a panel must not be named
        // after that panel.
        if (w->isWindow())
            break;
    }
    const QWidget *window = widget->window();
    // Tested before any title is read, so the main window has the same name whatever its title
    // says.
    if (qobject_cast<const QMainWindow *>(window))
        return QStringLiteral("the main window");
    QString title = window->windowTitle();
    // This is Qt's placeholder for the modified mark, which windowTitle returns as it stands:
    // "notes[*]" becomes the "notes" window.
    title.remove(QLatin1String("[*]"));
    title = title.trimmed();
    return title.isEmpty() ? QString() : QStringLiteral("the \"%1\" window").arg(title);
}

} // namespace

// Throws the error again to sort it by type, and the first matching clause wins. Clauses for
// derived types must therefore stand before those for their bases, with std::exception behind all
// the named ones. Error must hold an exception, as rethrowing a null pointer is undefined.
QString DescribeError(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("There was not enough memory for it.");
    } catch (const language::ELibraryDatabaseError &e) {
        return inWords(QStringLiteral("The database of code-completion libraries could not be "
                                      "read or written"),
                       e.what());
    } catch (const language::ELibraryDefinitionError &e) {
        return inWords(QStringLiteral("A code-completion library could not be read"), e.what());
    } catch (const foundation::ERegistryException &e) {
        return inWords(QStringLiteral("The settings could not be read or written"), e.what());
    } catch (const foundation::EEncodingError &e) {
        return inWords(QStringLiteral("The text could not be converted to or from its encoding"),
                       e.what());
    } catch (const foundation::EFileError &e) {
        return inWords(QStringLiteral("A file could not be read or written"), e.what());
    } catch (const foundation::EDataFileError &e) {
        return inWords(QStringLiteral("A file could not be read or written"), e.what());
    } catch (const foundation::EXMLException &e) {
        return inWords(QStringLiteral("A file could not be read or written"), e.what());
    } catch (const foundation::ERegexError &e) {
        return inWords(QStringLiteral("A regular expression is not valid"), e.what());
    } catch (const editor::EEasyRegExprError &e) {
        return inWords(QStringLiteral("A regular expression is not valid"), e.what());
    } catch (const editor::EEasyParserScriptError &e) {
        return inWords(QStringLiteral("A highlighter rule script is not valid"), e.what());
    } catch (const std::system_error &e) {
        return inWords(QStringLiteral("The system refused it"), e.what());
    } catch (const std::logic_error &e) {
        // A fault of the program's own (an index past the end ...), not of the user's files.
        return inWords(QStringLiteral("The program met a fault of its own"), e.what());
    } catch (const std::exception &e) {
        // For a type without a clause of its own the message stands alone, with no kind in front.
        const QString said = QString::fromUtf8(e.what()).trimmed();
        return said.isEmpty() ? QStringLiteral("An unexpected error occurred.") : said;
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

QString DescribeEvent(const QObject *Receiver, const QEvent *Event)
{
    // A null event, or one with no user action behind it, leaves this empty. A timer event in the
    // main window then reads "An operation in the main window", and without a place just "An
    // operation".
    const QString tried = Event ? attempt(Event->type()) : QString();
    const QString place = placeOf(Receiver);
    if (tried.isEmpty())
        return place.isEmpty() ? QStringLiteral("An operation")
                               : QStringLiteral("An operation in ") + place;
    return place.isEmpty() ? tried : tried + QStringLiteral(" in ") + place;
}

void ReportFailedEvent(const QObject *Receiver, const QEvent *Event)
{
    // Call this only from inside a catch block; elsewhere there is no current exception and the
    // pointer would be null.
    const std::exception_ptr error = std::current_exception();
    report(DescribeEvent(Receiver, Event), DescribeError(error), error);
}

TCaughtErrorObserver SetCaughtErrorObserver(TCaughtErrorObserver Observer)
{
    // The former observer goes back to the caller, who can restore it later; passing an empty one
    // removes the observer.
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

// False means that Run threw and the failure was handed to report. Whatever Run had done before it
// threw stays done.
bool RunGuarded(const QString &Where, const std::function<void()> &Run)
{
    try {
        Run();
        return true;
    } catch (...) {
        report(Where, DescribeError(std::current_exception()), std::current_exception());
        return false;
    }
}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Noted before the event is delivered, so it counts even when the handler throws.
        foundation::NoteUserInput();
        break;
    default:
        break;
    }
    try {
        // Qt does not support exceptions passing through its event loop, so they must stop here.
        // Events sent from within a handler come through notify too, so the innermost failing
        // event is the one reported.
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ReportFailedEvent(Receiver, Event);
        // The failed event counts as not handled.
        return false;
    }
}

} // namespace shell

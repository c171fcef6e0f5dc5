/*
 * Helpers for the test programs. They find folders of the source tree, read and write files,
 * switch locale and environment and put both back, rerun the current test binary as a child
 * limited to a test filter, and hold a port that refuses connections. The folder lookups build on
 * sourceDir(), whose path is compiled in. usePrivateUserFolders() works through ScopedEnvironment,
 * so its settings last as long as the object the caller passes. Both child runners mark the child
 * through a variable in its environment.
 */
#include "testing/TestSupport.h"

#include "testing/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <clocale>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

QString sourceDir()
{
    return QStringLiteral(CORVANE_SOURCE_DIR);
}

QString dataDir()
{
    return sourceDir() + QStringLiteral("/data");
}

QString testDir()
{
    // Asked from static initialisers too, before any QCoreApplication exists.
    static const QString dir = [] {
        // The link names the running binary however it was started, without needing argv or an
        // application object.
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        QString name = QFileInfo(program).fileName();
        // A program rebuilt while it runs reads as "... (deleted)".
        name.remove(QStringLiteral(" (deleted)"));
        const QString prefix = QStringLiteral("corvane_");
        const QString suffix = QStringLiteral("_tests");
        if (!name.startsWith(prefix) || !name.endsWith(suffix)) {
            // qFatal() ends the program, so the cached folder is never built from a name of
            // another form.
            qFatal("testDir(): %s is not a test program corvane_<subsystem>_tests",
                   qPrintable(program));
        }
        // "corvane_language_tests" has 22 characters; taking off 8 in front and 6 behind leaves
        // mid(8, 8), "language".
        name = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        return sourceDir() + QLatin1Char('/') + name + QStringLiteral("/tests");
    }();
    return dir;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile::open() creates the file but not its parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file look the same to the caller.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool withCommaDecimalLocale(const std::function<void()> &fn)
{
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    // Copied into a string because a later setlocale() call may overwrite the text it returned
    // before.
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char *chosen = nullptr;
    for (const char *c : candidates) {
        // Being installed is not enough: C.UTF-8 can be set but writes a decimal point, so it is
        // not chosen.
        if (std::setlocale(LC_NUMERIC, c) && std::localeconv()->decimal_point[0] == ',') {
            chosen = c;
            break;
        }
    }
    // A default-constructed QLocale takes the current default, which is what has to come back at
    // the end.
    QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (chosen)
        fn();
    else
        fn(); // Qt's default locale is still German, which covers QLocale-based code
    std::setlocale(LC_NUMERIC, old.c_str());
    QLocale::setDefault(oldQt);
    // The callback has run in both cases; false says that the C library had no comma locale
    // meanwhile.
    return chosen != nullptr;
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (qsizetype i = FSaved.size() - 1; i >= 0; --i) {
        const Saved &s = FSaved.at(i);
        // qgetenv() returns an empty value for a variable set to nothing and for one not set, so
        // Had decides between restoring and removing.
        if (s.Had)
            qputenv(s.Name, s.Value);
        else
            qunsetenv(s.Name);
    }
}

void ScopedEnvironment::remember(const char *Name)
{
    // Only the first change saves the value: with x set to 1 and then to 2, the value from before
    // 1 comes back. Names are compared by text, as equal literals may have different addresses.
    for (const Saved &s : std::as_const(FSaved))
        if (qstrcmp(s.Name, Name) == 0)
            return;
    // Name is kept as a pointer, not copied, so it must outlive this object, as a string literal
    // does.
    FSaved.append({Name, qgetenv(Name), qEnvironmentVariableIsSet(Name)});
}

void ScopedEnvironment::set(const char *Name, const QByteArray &Value)
{
    remember(Name);
    qputenv(Name, Value);
}

void ScopedEnvironment::unset(const char *Name)
{
    remember(Name);
    qunsetenv(Name);
}

void usePrivateUserFolders(ScopedEnvironment &Env, const QString &Base)
{
    // Secrets go to the file in the private config folder, never into a
    // keyring of the user running the tests.
    Env.unset("DBUS_SESSION_BUS_ADDRESS");
    QDir().mkpath(Base + QStringLiteral("/run"));
    // A runtime folder is expected to be open to its owner alone (mode 0700).
    QFile::setPermissions(Base + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Env.set("XDG_RUNTIME_DIR", QFile::encodeName(Base + QStringLiteral("/run")));
    // These three folders are only named here; just the runtime folder is created above.
    Env.set("XDG_CONFIG_HOME", QFile::encodeName(Base + QStringLiteral("/config")));
    Env.set("XDG_DATA_HOME", QFile::encodeName(Base + QStringLiteral("/data")));
    Env.set("XDG_CACHE_HOME", QFile::encodeName(Base + QStringLiteral("/cache")));
}

QByteArray startChildTest(QProcess &Child, const QString &Filter, const char *Variable,
                          const QString &Value)
{
    // Starting from this process's environment hands the child the private folders set up in
    // main().
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(Variable), Value);
    Child.setProcessEnvironment(env);
    Child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + Filter});
    QByteArray out;
    if (!Child.waitForStarted(10000))
        return out;
    // Output is gathered over several reads, since READY may arrive in pieces. The 30 seconds
    // start again with each piece. The child is left running for the caller, who owns the
    // QProcess.
    while (!out.contains("READY\n") && Child.state() == QProcess::Running) {
        if (!Child.waitForReadyRead(30000))
            break;
        out += Child.readAllStandardOutput();
    }
    return out;
}

ChildRun runChildTestOnX11(const QString &Filter, const char *Variable, int TimeoutMs,
                           bool WindowManager)
{
    ChildRun run;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || (WindowManager && openbox.isEmpty()))
        return run;
    QProcess server;
    // Standard output carries only the display number; the server's messages on standard error
    // must not mix with it.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // The server names a free display itself and writes it to us.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return run;
    QByteArray display;
    // The line end shows that the number is complete: "1" could still become "12". The waits add
    // up to about ten seconds at most.
    for (int i = 0; i < 100 && !display.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    if (display.trimmed().isEmpty()) {
        server.kill();
        server.waitForFinished(5000);
        return run;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A server that wrote "99" gives DISPLAY ":99".
    env.insert(QStringLiteral("DISPLAY"),
               QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    QProcess manager;
    if (WindowManager) {
        manager.setProcessEnvironment(env);
        manager.setProcessChannelMode(QProcess::MergedChannels);
        manager.start(openbox, {"--sm-disable"});
        // Ready once it announces itself on the root window.
        bool ready = false;
        // waitForStarted() returns true at once when openbox runs already, and ends the loop when
        // it could not be started.
        for (int i = 0; i < 100 && !ready && manager.waitForStarted(5000); ++i) {
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            probe.waitForFinished(5000);
            // xprop prints a window id only once the window manager has set the property.
            ready = probe.readAllStandardOutput().contains("window id");
            if (!ready)
                QThread::msleep(100);
        }
        if (!ready) {
            manager.kill();
            manager.waitForFinished(5000);
            server.kill();
            server.waitForFinished(5000);
            return run;
        }
    }
    run.Started = true;
    QProcess child;
    // The sanitizer run names a library that keeps every library loaded to the end
    // (tools/sanitize/keep-loaded.c says why): a program shown on X11 loads the
    // display's graphics driver, whose blocks read as leaks once closing the display
    // has unloaded it. ASan then no longer comes first among the preloaded libraries,
    // which matters only for a library that replaces malloc.
    if (const QString keep = qEnvironmentVariable("CORVANE_X11_PRELOAD"); !keep.isEmpty()) {
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        // The library goes in front of those already preloaded: "a.so" and "b.so" become
        // "a.so:b.so".
        env.insert(QStringLiteral("LD_PRELOAD"),
                   preload.isEmpty() ? keep : keep + QLatin1Char(':') + preload);
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("verify_asan_link_order=0:") +
                       env.value(QStringLiteral("ASAN_OPTIONS")));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(Variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + Filter});
    run.Finished = child.waitForFinished(TimeoutMs);
    // After a timeout the child is killed and waited for, so that its output so far can still be
    // read. Finished stays false, and Passed() then ignores the exit code.
    if (!run.Finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.ExitCode = child.exitCode();
    run.Output = QString::fromUtf8(child.readAll());
    // The window manager ends first, while its display still exists.
    if (WindowManager) {
        manager.terminate();
        manager.waitForFinished(5000);
    }
    server.terminate();
    server.waitForFinished(5000);
    return run;
}

RefusingPort::RefusingPort()
{
    // Bound without SO_REUSEADDR and never listening: the kernel refuses
    // connections, and no other socket may bind the port meanwhile.
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return;
    // The port is left 0, so the kernel picks a free one, and getsockname() then tells which. If
    // either call fails, FPort stays 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        FPort = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    // Closing the socket gives the port back to the system.
    if (FSocket >= 0)
        ::close(FSocket);
}

} // namespace testing_support

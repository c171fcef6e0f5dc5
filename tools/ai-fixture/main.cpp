// corvane-ai-fixture: the test stand-in for the AI and account services, to
// try the AI assistant by hand. It prints the address to put into
// Preferences > General and the authority it made, then serves until it is
// stopped (Ctrl+C).

#include "AIServiceFixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sets up one fixture from the command line, starts it, prints how to reach it and then runs the
// Qt event loop until a signal ends it. The demo account, the scenario and the poll count are put
// in before Start, so that the first request already meets them. SIGINT and SIGTERM reach the loop
// through signalPipe: onSignal writes to one end, and a notifier on the other quits the
// application. A scenario that does not load ends the program with 2, a failed start with 1.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls such as quit are not allowed but write is, so it only
// passes one byte on to the event loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-ai-fixture"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local stand-in for the AI service and the account service."));
    parser.addHelpOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port on 127.0.0.1 (default: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption http(QStringLiteral("http"),
                                  QStringLiteral("Plain HTTP instead of HTTPS."));
    const QCommandLineOption folder(
        {QStringLiteral("d"), QStringLiteral("dir")},
        QStringLiteral("Folder for the certificates (default: a temporary one)."),
        QStringLiteral("folder"));
    const QCommandLineOption scenario({QStringLiteral("s"), QStringLiteral("scenario")},
                                      QStringLiteral("Scenario file (JSON)."),
                                      QStringLiteral("file"));
    const QCommandLineOption polls(QStringLiteral("polls"),
                                   QStringLiteral("Answer through the queue after N polls."),
                                   QStringLiteral("n"));
    parser.addOptions({port, http, folder, scenario, polls});
    parser.process(app);

    aifixture::TAIServiceFixture fixture;
    fixture.AddAccount({QStringLiteral("demo@example.com"), QStringLiteral("demo"), true, 100});
    QString error;
    if (parser.isSet(scenario) && !fixture.LoadScenario(parser.value(scenario), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(polls))
        fixture.SetQueuePolls(parser.value(polls).toInt());
    QString dir = parser.value(folder);
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    // Without --port the value is "0" and the system picks the port, so the address can only be
    // printed from BaseUrl after this call.
    if (!fixture.Start(!parser.isSet(http), quint16(parser.value(port).toUInt()), dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    fixture.SetEcho(true);
    std::printf("AI service and account service: %s\n", qPrintable(fixture.BaseUrl()));
    if (!fixture.CaFile().isEmpty())
        std::printf("Certificate authority: %s\n"
                    "  (the program trusts only the system's authorities: use --http for a\n"
                    "  quick try, or add this file to the system's authorities)\n",
                    qPrintable(fixture.CaFile()));
    std::printf("Account: demo@example.com / demo\n");
    // Output to a pipe or file is buffered in full; without the flush a script waiting for the
    // address would see nothing while exec runs.
    std::fflush(stdout);

    // The pair must exist before the handlers are installed, or onSignal would write to descriptor
    // -1. If it cannot be made, the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    const int rc = app.exec();
    fixture.Stop();
    return rc;
}

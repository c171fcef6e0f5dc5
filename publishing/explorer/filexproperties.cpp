// "Properties" of the File Explorer: the desktop's file manager shows its
// own properties window for the files, asked over the session bus as the
// freedesktop file manager interface offers it.

#include "foundation/prompts.h"
#include "publishing/explorer/panFilex.h"

#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace publishing {

namespace {

TFilePropertiesRunner &runner()
{
    static TFilePropertiesRunner run;
    return run;
}

const QString kNoPropertiesWindow =
    QStringLiteral("No file manager of this desktop can show the properties of files.");

} // namespace

void SetFilePropertiesRunner(TFilePropertiesRunner Runner)
{
    runner() = std::move(Runner);
}

QStringList FilePropertiesCall(const QStringList &Paths)
{
    QStringList uris;
    // dbus-send takes an array as one argument, its items after commas: a
    // comma in a name goes percent-encoded, which the address allows.
    for (const QString &p : Paths)
        uris << QString::fromUtf8(QUrl::fromLocalFile(p).toEncoded())
                    .replace(QLatin1Char(','), QLatin1String("%2C"));
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=5000"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItemProperties"),
            QStringLiteral("array:string:") + uris.join(QLatin1Char(',')),
            QStringLiteral("string:")};
}

void ShowFileProperties(const QStringList &Paths)
{
    if (Paths.isEmpty())
        return;
    const QStringList args = FilePropertiesCall(Paths);
    const auto told = [](bool Shown) {
        if (!Shown)
            foundation::ShowMessage(kNoPropertiesWindow, foundation::MessageKind::Information);
    };
    if (runner()) {
        told(runner()(QStringLiteral("dbus-send"), args));
        return;
    }
    // The window may take a moment to come: the answer is waited for off
    // the user's way.
    auto *process = new QProcess;
    QObject::connect(process, &QProcess::finished, process,
                     [process, told](int Code, QProcess::ExitStatus Status) {
                         told(Status == QProcess::NormalExit && Code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, told](QProcess::ProcessError Error) {
                         if (Error != QProcess::FailedToStart)
                             return;
                         told(false);
                         process->deleteLater();
                     });
    process->start(QStringLiteral("dbus-send"), args);
}

} // namespace publishing

#include "shell/startup/helpmode.h"

#include "foundation/global_folders.h"
#include "platform/LocalChannel.h"
#include "platform/NamedMutex.h"
#include "shell/startup/handoff.h"
#include "shell/startup/startup.h"
#include "shell/startup/startuplog.h"

#include <QCoreApplication>
#include <QThread>

namespace shell {

namespace {

void defaultShowHelp(const QString &HelpFile, const QString &Keyword)
{
    qCInfo(lcStartup).noquote() << "Help: showing" << Keyword << "in" << HelpFile;
    // The topic, or the index when no topic has the keyword.
    foundation::HtmlHelpKeyword(HelpFile, Keyword);
}

} // namespace

QByteArray EncodeHelpRequest(const QString &HelpFile, const QString &Keyword)
{
    return EncodeHandoff(HelpFile + QStringLiteral("\r\n") + Keyword + QChar(0));
}

bool DecodeHelpRequest(const QByteArray &Message, QString &HelpFile, QString &Keyword)
{
    QString text;
    for (qsizetype i = 0; i + 1 < Message.size(); i += 2) {
        const char16_t unit = char16_t(uchar(Message.at(i)) | (uchar(Message.at(i + 1)) << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    const QStringList parts = text.split(QStringLiteral("\r\n"));
    if (parts.size() < 2)
        return false;
    HelpFile = parts.at(0);
    Keyword = parts.at(1);
    return true;
}

THelpRole RunHelpMode(const QStringList &Arguments, const TInstanceNames &Names,
                      const THelpModeHooks &HelpHooks)
{
    // 1.
    if (Arguments.size() < 4 || Arguments.at(0) != QLatin1String("-cmd") ||
        Arguments.at(1) != QLatin1String("winhelp"))
        return THelpRole::Nothing;
    const QString helpFile = Arguments.at(2);
    const QString keyword = Arguments.at(3);
    const auto show = HelpHooks.ShowHelp ? HelpHooks.ShowHelp : defaultShowHelp;
    // 2. Nothing to do unless the program runs.
    platform::NamedMutex mirovel(Names.Folder, Names.MutexName(QStringLiteral("Mirovel")));
    if (!mirovel.create() || !mirovel.alreadyExisted())
        return THelpRole::Nothing;
    // 3. The first help process hosts the help windows.
    platform::NamedMutex host(Names.Folder, Names.MutexName(QStringLiteral("MirovelHH")));
    if (!host.create())
        return THelpRole::Nothing;
    if (!host.alreadyExisted()) {
        // Listen before showing: a client started right after our own help appears must
        // find the channel open, or its request is lost.
        platform::LocalChannelServer requests;
        requests.setHandler([&show](const QByteArray &Message) {
            QString file, word;
            if (DecodeHelpRequest(Message, file, word))
                show(file, word);
        });
        requests.listen(Names.HelpChannel());
        show(helpFile, keyword);
        // Until the program ends its message loop and lets the mutex go.
        while (!mirovel.tryAcquire(100))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        mirovel.release();
        return THelpRole::Host;
    }
    // 4. A client hands its request to the host.
    platform::sendChannelMessage(Names.HelpChannel(), EncodeHelpRequest(helpFile, keyword), 5000);
    QThread::msleep(HelpHooks.ClientLingerMs);
    return THelpRole::Client;
}

} // namespace shell

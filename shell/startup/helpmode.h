#pragma once

// The help mode ("-cmd winhelp <help file> <keyword>"): keeps help windows
// in a process of their own for as long as the program runs. The first such
// process hosts them; later ones hand their request to it and end.

#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

struct TInstanceNames;

struct THelpModeHooks {
    // Shows Keyword in HelpFile; the default looks the keyword up and falls
    // back to the file itself (its index).
    std::function<void(const QString &HelpFile, const QString &Keyword)> ShowHelp;
    // How long a help client waits after delivering its request.
    int ClientLingerMs = 300;
};

enum class THelpRole { Nothing, Host, Client };

// Runs the help mode for Arguments (the first being "-cmd"). Needs an
// application object; returns when this process is done with help.
THelpRole RunHelpMode(const QStringList &Arguments, const TInstanceNames &Names,
                      const THelpModeHooks &HelpHooks = {});

// The request a help client writes: help file, CR LF, keyword, NUL, as UTF-16.
QByteArray EncodeHelpRequest(const QString &HelpFile, const QString &Keyword);
// Help file and keyword of a request; false when it does not hold both.
bool DecodeHelpRequest(const QByteArray &Message, QString &HelpFile, QString &Keyword);

} // namespace shell

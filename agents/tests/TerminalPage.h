#pragma once

// Reading the terminal page of a panel in tests: a script's answer, and the
// text on the screen.

#include "AgentFixture.h"

#include "agents/terminal/panTerminal.h"
#include "documents/preview/pagehost.h"

#include <QVariant>
#include <QWebEnginePage>

namespace agenttest {

// Runs Script in the panel's page and waits for its answer.
inline QVariant evalInTerminal(agents::TpnTerminal *Panel, const QString &Script)
{
    QVariant result;
    bool done = false;
    Panel->Browser()->page()->runJavaScript(Script, [&](const QVariant &V) {
        result = V;
        done = true;
    });
    waitFor([&] { return done; }, 10000);
    return result;
}

inline QString terminalScreen(agents::TpnTerminal *Panel)
{
    return evalInTerminal(Panel,
                          QStringLiteral("window.Mirovel_TermText ? Mirovel_TermText() : ''"))
        .toString();
}

} // namespace agenttest

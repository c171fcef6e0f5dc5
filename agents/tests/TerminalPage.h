#pragma once

// Reading the terminal page of a panel in tests: a script's answer, and the
// text on the screen.

#include "AgentFixture.h"

#include "agents/terminal/panTerminal.h"
#include "documents/preview/pagehost.h"

#include <QVariant>
#include <QWebEnginePage>

#include <memory>

namespace agenttest {

// Runs Script in the panel's page and waits for its answer.
inline QVariant evalInTerminal(agents::TpnTerminal *Panel, const QString &Script)
{
    // Shared with the callback: an answer that comes after the wait gave up (a busy
    // machine) must not land in this frame, returned long before.
    struct TAnswer {
        QVariant Value;
        bool Done = false;
    };
    auto answer = std::make_shared<TAnswer>();
    Panel->Browser()->page()->runJavaScript(Script, [answer](const QVariant &V) {
        answer->Value = V;
        answer->Done = true;
    });
    waitFor([&] { return answer->Done; }, 10000);
    return answer->Value;
}

inline QString terminalScreen(agents::TpnTerminal *Panel)
{
    return evalInTerminal(Panel,
                          QStringLiteral("window.Mirovel_TermText ? Mirovel_TermText() : ''"))
        .toString();
}

} // namespace agenttest

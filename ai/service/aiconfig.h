#pragma once

// Where the AI assistant's requests go and how long they may take. Both
// services are settings, empty by default: without an address the AI
// commands and sign-in stay off and the program sends nothing anywhere.

#include <QList>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace ai {

// Debug lines of the requests (off unless QT_LOGGING_RULES asks for
// "corvane.ai.debug=true"). Bodies and tokens are never logged.
Q_DECLARE_LOGGING_CATEGORY(lcAI)

// The base addresses from the settings, trimmed and ending with "/"; empty
// when none is set or the address cannot be used (see the problems below).
QString AIServiceBase();
QString AccountServiceBase();

// Why an address cannot be used for a service, in a sentence that names
// the service; empty when it can. Plain http is accepted only for this
// computer: the token travels in the bodies.
QString ServiceAddressProblem(const QString &Address, const QString &ServiceName);
QString AIServiceProblem();
QString AccountServiceProblem();

// TLS for both services: certificates verified against the system's
// authorities (and any added below), TLS 1.2 or later.
QSslConfiguration ServiceSslConfiguration();
// Authorities trusted besides the system's: a private service's own, and
// the tests' fixture.
void SetExtraTrustedCertificates(const QList<QSslCertificate> &Certificates);

// Read time-outs, waits and limits of the requests. The defaults are the
// protocol's; tests shorten them.
struct TAITimings {
    int PromptReadTimeoutMs = 30000; // ai-prompt, ai-meta-analysis, remaining-credits
    int PollReadTimeoutMs = 20000;
    int CancelConnectTimeoutMs = 5000;
    int CancelReadTimeoutMs = 10000;
    int AccountReadTimeoutMs = 60000;
    // Multiplies every wait between polls and after a failed poll.
    double WaitScale = 1.0;
    // Answers larger than this are refused.
    qint64 MaxAnswerBytes = 64ll * 1024 * 1024;
    qint64 MaxAccountAnswerBytes = 1024ll * 1024;
};
TAITimings &Timings();

// The polling limits.
inline constexpr int kMaxPolls = 190;
inline constexpr int kMaxPollFailures = 5;
// The wait before poll number PollCount (0-based), before scaling.
int PollWaitMs(int PollCount);
// The wait after the Failures-th failed poll in a row, before scaling.
int PollFailureWaitMs(int Failures);
// A wait scaled by Timings().WaitScale.
int ScaledWait(int Ms);

} // namespace ai

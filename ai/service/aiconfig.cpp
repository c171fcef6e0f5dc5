/*
 * Turns the two service addresses in the settings into base URLs ready for an operation name, and
 * supplies the TLS set-up and waiting times of the requests. ServiceAddressProblem alone judges an
 * address: the base getters return an empty string for whatever it objects to, the problem getters
 * return its sentence. Settings are read at each call, so a changed address counts from the next
 * one. The extra certificates and the timings are shared by the whole process, but only the
 * certificates are guarded by a mutex.
 */
#include "ai/service/aiconfig.h"

#include "foundation/constants.h"

#include <QHostAddress>
#include <QMutex>
#include <QUrl>

#include <cmath>

namespace ai {

Q_LOGGING_CATEGORY(lcAI, "corvane.ai", QtInfoMsg)

namespace {

QMutex certificatesLock;

// Returns a reference to the shared list, so the caller must hold certificatesLock for as long as
// it uses it.
QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> list;
    return list;
}

// The closing slash lets an operation name be appended directly. Blank text stays empty instead of
// becoming "/", so it still counts as not configured.
QString normalized(const QString &Address)
{
    QString a = Address.trimmed();
    if (!a.isEmpty() && !a.endsWith(QLatin1Char('/')))
        a += QLatin1Char('/');
    return a;
}

// QHostAddress reads literal IP addresses and resolves no names, so any host name but "localhost"
// counts as remote, even one that points to this computer.
bool isLoopback(const QString &Host)
{
    if (Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(Host);
    return !address.isNull() && address.isLoopback();
}

QString usable(const QString &Address, const QString &ServiceName)
{
    const QString base = normalized(Address);
    return ServiceAddressProblem(base, ServiceName).isEmpty() ? base : QString();
}

} // namespace

QString ServiceAddressProblem(const QString &Address, const QString &ServiceName)
{
    const QString text = Address.trimmed();
    if (text.isEmpty())
        return QStringLiteral("No %1 is configured: set its address in Preferences, General.")
            .arg(ServiceName);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("The %1 address \"%2\" is not a valid https address.")
            .arg(ServiceName, text);
    // An operation name is appended to the base, and after a "?" or "#" it would no longer be part
    // of the path.
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("The %1 address \"%2\" must not hold a query or a fragment.")
            .arg(ServiceName, text);
    if (scheme == QLatin1String("http") && !isLoopback(url.host()))
        return QStringLiteral("The %1 address \"%2\" is not encrypted: only https addresses are "
                              "used, except for a service on this computer.")
            .arg(ServiceName, text);
    return QString();
}

QString AIServiceBase()
{
    return usable(foundation::Options.Settings.AIServiceURL, QStringLiteral("AI service"));
}

QString AccountServiceBase()
{
    return usable(foundation::Options.Settings.AccountServiceURL,
                  QStringLiteral("account service"));
}

QString AIServiceProblem()
{
    return ServiceAddressProblem(foundation::Options.Settings.AIServiceURL,
                                 QStringLiteral("AI service"));
}

QString AccountServiceProblem()
{
    return ServiceAddressProblem(foundation::Options.Settings.AccountServiceURL,
                                 QStringLiteral("account service"));
}

QSslConfiguration ServiceSslConfiguration()
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    // Held until the return, so the list cannot be replaced between the test and the copy.
    QMutexLocker lock(&certificatesLock);
    if (!extraCertificates().isEmpty())
        ssl.addCaCertificates(extraCertificates());
    return ssl;
}

void SetExtraTrustedCertificates(const QList<QSslCertificate> &Certificates)
{
    QMutexLocker lock(&certificatesLock);
    extraCertificates() = Certificates;
}

TAITimings &Timings()
{
    static TAITimings timings;
    return timings;
}

// Waits grow with the poll number: all kMaxPolls (190) polls together wait 10 + 20 + 60 + 300 +
// 900 = 1290 seconds.
int PollWaitMs(int PollCount)
{
    if (PollCount < 10)
        return 1000;
    if (PollCount < 20)
        return 2000;
    if (PollCount < 40)
        return 3000;
    if (PollCount < 100)
        return 5000;
    return 10000;
}

int PollFailureWaitMs(int Failures)
{
    return Failures * 5000;
}

int ScaledWait(int Ms)
{
    return int(std::lround(Ms * Timings().WaitScale));
}

} // namespace ai

/*
 * Keeps remembered server fingerprints in a text file and compares offered ones with them. Every
 * lookup or change takes the store's lock, turns host and port into one key and parses the whole
 * file afresh; Remember and Forget then write the whole list back. No entries are cached in
 * memory. The lock is not recursive, so the public methods must not call one another, while read
 * and write expect the caller to hold it.
 */
#include "publishing/sites/knownhosts.h"

#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace publishing {

TKnownHosts::TKnownHosts(const QString &FileName) : FFileName(FileName) {}

QString TKnownHosts::DefaultFileName()
{
    return platform::configFolder() + QStringLiteral("/Corvane/known_hosts");
}

TKnownHosts &TKnownHosts::Instance()
{
    // The folder follows the environment, as the other settings do. A store
    // once handed out stays alive: a connection may still hold it. So does
    // the list, which keeps them reachable to the end (not leaked).
    static auto *stores = new QList<TKnownHosts *>;
    static QMutex lock;
    QMutexLocker guard(&lock);
    const QString name = DefaultFileName();
    // One store per path means that callers of Instance using the same file also share its FLock.
    for (TKnownHosts *h : std::as_const(*stores))
        if (h->FFileName == name)
            return *h;
    stores->append(new TKnownHosts(name));
    return *stores->last();
}

QString TKnownHosts::hostPort(const QString &Host, int Port)
{
    // Brings spellings of a host to one key: " Example.ORG " with port 22 becomes
    // "example.org:22".
    const QString h = Host.trimmed().toLower();
    // A bare IPv6 address gets brackets to set its colons apart from the port: "::1" with 22 gives
    // "[::1]:22". "[::1]" is left as it is and gives the same key.
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + h + QStringLiteral("]:") + QString::number(Port);
    return h + QLatin1Char(':') + QString::number(Port);
}

QList<TKnownHosts::Entry> TKnownHosts::read() const
{
    QList<Entry> entries;
    QFile f(FFileName);
    // A file that cannot be opened, such as one not yet made, counts as an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines without exactly three fields are skipped, and since write puts out only parsed
        // entries, they and any added comments vanish at the next change.
        if (parts.size() != 3)
            continue;
        entries.append({parts[0], parts[1], parts[2]});
    }
    return entries;
}

bool TKnownHosts::write(const QList<Entry> &Entries, QString *Error)
{
    const QString folder = QFileInfo(FFileName).absolutePath();
    if (!platform::ensurePrivateFolder(folder, Error))
        return false;
    // The leading "#" makes read skip this line.
    QByteArray out =
        "# Servers trusted by their fingerprint. One line: host:port kind fingerprint\n";
    for (const Entry &e : Entries)
        out +=
            (e.HostPort + QLatin1Char(' ') + e.Kind + QLatin1Char(' ') + e.Fingerprint).toUtf8() +
            '\n';
    if (!platform::writeFileChecked(FFileName, out, Error, 0600))
        return false;
    // An older file may have been made readable by others.
    QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

TKnownHosts::TVerdict TKnownHosts::Check(const QString &Host, int Port, const QString &Kind,
                                         const QString &Fingerprint) const
{
    QMutexLocker guard(&FLock);
    const QString hp = hostPort(Host, Port);
    TVerdict verdict = Unknown;
    for (const Entry &e : read()) {
        if (e.HostPort != hp || e.Kind != Kind)
            continue;
        if (e.Fingerprint == Fingerprint)
            return Known;
        // The search goes on, as a later line may still match: with fingerprints A and B stored
        // under one key, checking B passes A and returns Known.
        verdict = Changed;
    }
    return verdict;
}

QString TKnownHosts::Fingerprint(const QString &Host, int Port, const QString &Kind) const
{
    QMutexLocker guard(&FLock);
    const QString hp = hostPort(Host, Port);
    for (const Entry &e : read())
        if (e.HostPort == hp && e.Kind == Kind)
            return e.Fingerprint;
    return QString();
}

QStringList TKnownHosts::KindsFor(const QString &Host, int Port) const
{
    QMutexLocker guard(&FLock);
    const QString hp = hostPort(Host, Port);
    QStringList kinds;
    for (const Entry &e : read())
        if (e.HostPort == hp && !kinds.contains(e.Kind))
            kinds << e.Kind;
    return kinds;
}

bool TKnownHosts::Remember(const QString &Host, int Port, const QString &Kind,
                           const QString &Fingerprint, QString *Error)
{
    QMutexLocker guard(&FLock);
    const QString hp = hostPort(Host, Port);
    QList<Entry> entries = read();
    // Removing before appending leaves one entry per host, port and kind, even if the file held
    // duplicates. Other kinds of the same host stay.
    entries.removeIf([&](const Entry &e) { return e.HostPort == hp && e.Kind == Kind; });
    entries.append({hp, Kind, Fingerprint});
    return write(entries, Error);
}

bool TKnownHosts::Forget(const QString &Host, int Port, const QString &Kind, QString *Error)
{
    QMutexLocker guard(&FLock);
    const QString hp = hostPort(Host, Port);
    QList<Entry> entries = read();
    entries.removeIf([&](const Entry &e) { return e.HostPort == hp && e.Kind == Kind; });
    // The file is written even when nothing matched, so true means the write worked, not that an
    // entry existed.
    return write(entries, Error);
}

QString Sha256Fingerprint(const QByteArray &Data)
{
    QByteArray b64 = QCryptographicHash::hash(Data, QCryptographicHash::Sha256).toBase64();
    // The 32-byte digest encodes to 44 characters ending in one "="; without it 43 remain, 50 with
    // the prefix. The text has no blanks, so it fits a single field of the file.
    while (b64.endsWith('='))
        b64.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(b64);
}

} // namespace publishing

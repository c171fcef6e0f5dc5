#include "foundation/sysprocs.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "platform/AppPaths.h"
#include "platform/Seams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace foundation {

namespace {

std::atomic<TDelayQueue *> TheQueue{nullptr};
TUnhandledExceptionHandler ExceptionHandler;

// Owner windows are the shell's business; the prompt handler picks one.
void showErrorBox(QWidget *, const QString &Text)
{
    ShowMessage(Text, MessageKind::Error, QStringLiteral("Error"));
}

} // namespace

// ---------------------------------------------------------------------------
// Delayed calls

TDelayQueue::TDelayQueue() : Receiver(new QObject)
{
    TDelayQueue *Expected = nullptr;
    TheQueue.compare_exchange_strong(Expected, this);
}

TDelayQueue::~TDelayQueue()
{
    TDelayQueue *Expected = this;
    TheQueue.compare_exchange_strong(Expected, nullptr);
    // Calls still queued for the receiver are dropped with it.
    delete Receiver;
}

void SetUnhandledExceptionHandler(TUnhandledExceptionHandler Handler)
{
    ExceptionHandler = std::move(Handler);
}
CORVANE_SEAM(SetUnhandledExceptionHandler, [] { return bool(ExceptionHandler); });

void RunDelayed(std::function<void()> Proc)
{
    TDelayQueue *Queue = TheQueue.load();
    QObject *Target = Queue ? Queue->Target() : QCoreApplication::instance();
    if (!Target || !Proc)
        return;
    QMetaObject::invokeMethod(
        Target,
        [Proc = std::move(Proc)] {
            try {
                Proc();
            } catch (...) {
                if (ExceptionHandler)
                    ExceptionHandler(std::current_exception());
                else
                    qWarning("Unhandled exception in a delayed call");
            }
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Console programs

namespace {

// Turns the stream of output bytes into text with CR LF line ends: a CR LF
// and a lone CR both end a line; a lone LF stays as it is. The decoder keeps
// a character split between two reads, and a CR at the end of one read waits
// for the next to see whether an LF follows.
class LineCollector {
public:
    explicit LineCollector(QString &Output) : Output(Output) {}

    void add(const QByteArray &Bytes)
    {
        const QString Text = Decoder.decode(Bytes);
        Output.reserve(Output.size() + Text.size());
        for (QChar C : Text) {
            if (AfterCR) {
                AfterCR = false;
                if (C == u'\n')
                    continue;
            }
            if (C == u'\r') {
                Output += QLatin1String("\r\n");
                AfterCR = true;
            } else {
                Output += C;
            }
        }
    }

private:
    QString &Output;
    QStringDecoder Decoder{QStringDecoder::Utf8};
    bool AfterCR = false;
};

// Whole output: byte-order mark, UTF-8 test, else the ANSI code page; no
// meta sniffing.
QString decodeWholeOutput(const QByteArray &Bytes)
{
    const TEncoding *Encoding = nullptr;
    bool Detected = false;
    return DecodeTextBytes(Bytes, Encoding, Detected, false, 0);
}

} // namespace

int RunAndCaptureOutput(const QString &Program, const QStringList &Arguments, QString &Output,
                        bool ShowErrors, bool WholeOutput, const TCaptureOptions &Options)
{
    Output.clear();
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.setStandardInputFile(QProcess::nullDevice());
    if (!Options.WorkingDirectory.isEmpty())
        P.setWorkingDirectory(Options.WorkingDirectory);
    P.start(Program, Arguments, QIODevice::ReadOnly);
    if (!P.waitForStarted(-1)) {
        if (ShowErrors)
            showErrorBox(nullptr, P.errorString());
        return crStartFailed;
    }

    QByteArray Whole;
    LineCollector Lines(Output);
    QElapsedTimer Clock;
    Clock.start();
    int Result = crOk;
    // Short waits so that the cancel test and the time-out are looked at
    // while a program runs silently.
    constexpr int Slice = 50;
    for (;;) {
        int Wait = Slice;
        if (Options.TimeoutMs >= 0)
            Wait = int(std::clamp<qint64>(Options.TimeoutMs - Clock.elapsed(), 0, Slice));
        if (P.bytesAvailable() == 0 && P.state() != QProcess::NotRunning)
            P.waitForReadyRead(Wait);
        const QByteArray Chunk = P.readAll();
        if (!Chunk.isEmpty()) {
            if (WholeOutput)
                Whole += Chunk;
            else
                Lines.add(Chunk);
        }
        if (P.state() == QProcess::NotRunning && P.bytesAvailable() == 0)
            break;
        if (Options.Cancelled && Options.Cancelled())
            Result = crCancelled;
        else if (Options.TimeoutMs >= 0 && Clock.elapsed() >= Options.TimeoutMs)
            Result = crTimedOut;
        if (Result != crOk) {
            P.kill();
            P.waitForFinished(-1);
            const QByteArray Rest = P.readAll();
            if (WholeOutput)
                Whole += Rest;
            else
                Lines.add(Rest);
            break;
        }
    }
    if (WholeOutput)
        Output = decodeWholeOutput(Whole);
    return Result;
}

// ---------------------------------------------------------------------------
// System version and folders

int GetWindowsVersionId()
{
    return 10;
}

QString GetTempDir()
{
    // Never a shared folder such as /tmp: what goes here (previews, recovery
    // copies, downloads) is the user's own, under names others could guess.
    return platform::privateCacheFolder() + u'/';
}

QString GetWindowsDir()
{
    return QStringLiteral("/usr");
}

QString GetSpecialFolderPath(int CSIDL)
{
    auto Loc = [](QStandardPaths::StandardLocation L) {
        return QStandardPaths::writableLocation(L);
    };
    switch (CSIDL) {
    case 26: // application data
    case 28: // local application data
        return Loc(QStandardPaths::GenericDataLocation);
    case 5: // documents
        return Loc(QStandardPaths::DocumentsLocation);
    case 0:  // desktop
    case 16: // desktop folder
        return Loc(QStandardPaths::DesktopLocation);
    case 39:
        return Loc(QStandardPaths::PicturesLocation);
    case 13:
        return Loc(QStandardPaths::MusicLocation);
    case 14:
        return Loc(QStandardPaths::MoviesLocation);
    case 20:
        return Loc(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    case 8: // recent documents: recently-used.xbel lives in the data folder
        return Loc(QStandardPaths::GenericDataLocation);
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------
// Proxy

namespace {

QString proxyVariable(const char *Name)
{
    QString V = qEnvironmentVariable(Name);
    if (V.isEmpty())
        V = qEnvironmentVariable(QByteArray(Name).toUpper().constData());
    V = V.trimmed();
    if (V.isEmpty())
        return V;
    const qsizetype Scheme = V.indexOf(QLatin1String("://"));
    if (Scheme >= 0)
        V = V.mid(Scheme + 3);
    // Credentials in the variable are not part of the host.
    const qsizetype Slash = V.indexOf(u'/');
    const qsizetype At = V.left(Slash < 0 ? V.size() : Slash).lastIndexOf(u'@');
    if (At >= 0)
        V = V.mid(At + 1);
    return V;
}

} // namespace

QString GetIEProxyList()
{
    QStringList Entries;
    const struct {
        const char *Var;
        const char *Scheme;
    } Vars[] = {{"http_proxy", "http"}, {"https_proxy", "https"}, {"ftp_proxy", "ftp"}};
    for (const auto &V : Vars) {
        const QString Value = proxyVariable(V.Var);
        if (!Value.isEmpty())
            Entries.append(QLatin1String(V.Scheme) + u'=' + Value);
    }
    // all_proxy is the plain fallback entry, unless it names a SOCKS proxy.
    const QString All = qEnvironmentVariable("all_proxy", qEnvironmentVariable("ALL_PROXY"));
    if (!All.isEmpty() && !All.trimmed().startsWith(QLatin1String("socks"), Qt::CaseInsensitive))
        Entries.append(proxyVariable("all_proxy"));
    return Entries.join(u';');
}

void ParseProxyForScheme(const QString &ProxyList, const QString &Scheme, QString &Host, int &Port)
{
    Host.clear();
    Port = 0;
    QString List = ProxyList;
    List.replace(u' ', u';');
    QString Candidate, Fallback;
    bool HaveFallback = false, Found = false;
    for (const QString &Raw : List.split(u';')) {
        const QString Entry = Raw.trimmed();
        if (Entry.isEmpty())
            continue;
        const qsizetype Eq = Entry.indexOf(u'=');
        if (Eq >= 0) {
            if (Entry.left(Eq).compare(Scheme, Qt::CaseInsensitive) == 0) {
                Candidate = Entry.mid(Eq + 1);
                Found = true;
                break;
            }
        } else if (!HaveFallback) {
            Fallback = Entry;
            HaveFallback = true;
        }
    }
    if (!Found)
        Candidate = Fallback;
    const qsizetype SchemeEnd = Candidate.indexOf(QLatin1String("://"));
    if (SchemeEnd >= 0)
        Candidate = Candidate.mid(SchemeEnd + 3);
    const qsizetype Slash = Candidate.indexOf(u'/');
    if (Slash >= 0)
        Candidate.truncate(Slash);
    if (Candidate.isEmpty())
        return;
    const qsizetype Colon = Candidate.lastIndexOf(u':');
    const qsizetype Bracket = Candidate.lastIndexOf(u']');
    if (Colon >= 0 && Colon > Bracket) {
        Host = Candidate.left(Colon);
        bool Ok = false;
        const int N = Candidate.mid(Colon + 1).toInt(&Ok);
        Port = Ok ? N : 0;
    } else {
        Host = Candidate;
        Port = 80;
    }
}

void GetIEProxy(const QString &Scheme, QString &Host, int &Port)
{
    ParseProxyForScheme(GetIEProxyList(), Scheme, Host, Port);
}

// ---------------------------------------------------------------------------
// Dialogs and messages

bool BrowseForFolder(QString &Folder, const QString &Title, bool AllowNewFolder)
{
    QFileDialog Dialog(QApplication::activeWindow(), Title, Folder);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!AllowNewFolder) {
        // Only our own dialog lets the new-folder button be taken away.
        Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        Dialog.setOption(QFileDialog::ReadOnly, true);
        if (auto *Button = Dialog.findChild<QWidget *>(QStringLiteral("newFolderButton")))
            Button->hide();
    }
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList Chosen = Dialog.selectedFiles();
    if (Chosen.isEmpty() || !QFileInfo(Chosen.first()).isDir())
        return false;
    Folder = QDir::toNativeSeparators(Chosen.first());
    return true;
}

bool DeleteFolder(const QString &Folder)
{
    QString Path = QString(Folder).replace(u'\\', u'/');
    if (Path.endsWith(u'/'))
        Path.chop(1);
    if (Path.isEmpty())
        return false;
    const QFileInfo Info(Path);
    if (Info.isSymLink())
        return Info.isDir() && QFile::remove(Path); // the link, never what it points to
    if (!Info.isDir())
        return false;
    try {
        return QDir(Path).removeRecursively();
    } catch (...) {
        return false;
    }
}

void ShowLastErrorMessage(QWidget *Owner)
{
    showErrorBox(Owner, QString::fromLocal8Bit(std::strerror(errno)));
}

bool AllowWindowMessage(QWidget *, unsigned)
{
    return false;
}

int SetIEFeatureEnabled(int, unsigned, bool)
{
    return 0;
}

} // namespace foundation

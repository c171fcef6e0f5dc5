#include "shell/startup/handoff.h"

#include "foundation/stringprocs.h"
#include "platform/LocalChannel.h"
#include "platform/Windows1252.h"
#include "shell/startup/startuplog.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace shell {

namespace {

// A command line is short; a message with more pieces than this is not one.
constexpr int kMaxNameTokens = 512;

// The list form: an empty text (two zero bytes), this tag, then every
// argument as UTF-16 (little-endian) followed by a zero unit. An argument of
// a command line never holds a NUL, so the zero unit ends it unambiguously.
constexpr char kListTag[] = "ARGV";
constexpr qsizetype kListHeader = 2 + 4;

bool isFile(const QString &Name)
{
    return !Name.isEmpty() && QFileInfo(Name).isFile();
}

// Names hold no control characters; a text that does is not a command line.
bool looksLikeNames(const QString &Text)
{
    for (const QChar c : Text)
        if (c.unicode() < 32)
            return false;
    return true;
}

} // namespace

QString BuildHandoffText(const QStringList &Arguments)
{
    QString text;
    for (const QString &arg : Arguments)
        text += arg + QLatin1Char(' ');
    text += QChar(0);
    return text;
}

QByteArray EncodeHandoff(const QString &Text)
{
    QByteArray bytes;
    bytes.reserve(Text.size() * 2 + 2);
    for (const QChar c : Text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append('\0');
    bytes.append('\0');
    return bytes;
}

QString DecodeHandoff(const QByteArray &Message)
{
    const qsizetype nul8 = Message.indexOf('\0');
    QString text = platform::decodeWindows1252(
        QByteArrayView(Message).first(nul8 < 0 ? Message.size() : nul8));
    if (text.size() == 1 || !isFile(foundation::TrimBlanksAndControls(text))) {
        text.clear();
        for (qsizetype i = 0; i + 1 < Message.size(); i += 2) {
            const char16_t unit = char16_t(uchar(Message.at(i)) | (uchar(Message.at(i + 1)) << 8));
            if (unit == 0)
                break;
            text += QChar(unit);
        }
        if (!text.isEmpty() && !QStringView(text).isValidUtf16())
            return QString();
    }
    text = foundation::TrimBlanksAndControls(text);
    if (!looksLikeNames(text))
        return QString();
    return text;
}

QByteArray EncodeHandoffList(const QStringList &Arguments)
{
    QByteArray bytes(2, '\0');
    bytes.append(kListTag, 4);
    for (const QString &arg : Arguments)
        bytes.append(EncodeHandoff(arg)); // its two zero bytes end it
    return bytes;
}

bool DecodeHandoffList(const QByteArray &Message, QStringList &Arguments)
{
    Arguments.clear();
    if (Message.size() < kListHeader || Message.at(0) != '\0' || Message.at(1) != '\0' ||
        Message.mid(2, 4) != QByteArrayView(kListTag, 4) || (Message.size() - kListHeader) % 2)
        return false;
    QString arg;
    for (qsizetype i = kListHeader; i < Message.size(); i += 2) {
        const char16_t unit = char16_t(uchar(Message.at(i)) | (uchar(Message.at(i + 1)) << 8));
        if (unit != 0) {
            arg += QChar(unit);
            continue;
        }
        if (!QStringView(arg).isValidUtf16() || Arguments.size() >= kMaxNameTokens) {
            Arguments.clear();
            return false;
        }
        Arguments << arg;
        arg.clear();
    }
    // Every argument ends with its zero unit: a message cut short is not taken.
    if (!arg.isEmpty()) {
        Arguments.clear();
        return false;
    }
    return true;
}

QStringList ResolveOpenNames(const QStringList &Arguments)
{
    // The open routine trims a name before anything else; a name padded with
    // blanks is trimmed here first, or it would be resolved with its blanks.
    QStringList tokens;
    for (const QString &arg : Arguments)
        if (const QString token = foundation::TrimBlanksAndControls(arg); !token.isEmpty())
            tokens << token;
    if (tokens.size() > kMaxNameTokens)
        tokens = tokens.mid(0, kMaxNameTokens);
    QStringList names;
    for (qsizetype i = 0; i < tokens.size();) {
        // The longest run of pieces from here that names a file.
        qsizetype best = -1;
        QString joined;
        for (qsizetype j = i; j < tokens.size(); ++j) {
            joined += (j > i ? QStringLiteral(" ") : QString()) + tokens.at(j);
            if (isFile(joined))
                best = j;
        }
        if (best >= 0) {
            names << tokens.mid(i, best - i + 1).join(QLatin1Char(' '));
            i = best + 1;
            continue;
        }
        if (!tokens.at(i).startsWith(QLatin1Char('-')))
            names << tokens.at(i);
        ++i;
    }
    return names;
}

QStringList AbsoluteArguments(const QStringList &Arguments)
{
    QStringList out;
    for (const QString &given : Arguments) {
        // Trimmed before it is joined to the folder: " style.css" is style.css
        // here, not a file named with a leading blank.
        const QString arg = foundation::TrimBlanksAndControls(given);
        if (arg.isEmpty() || arg.startsWith(QLatin1Char('-')) ||
            arg.startsWith(QLatin1String("FTP::")) || QDir::isAbsolutePath(arg))
            out << arg;
        else
            out << QDir::cleanPath(QDir::current().absoluteFilePath(arg));
    }
    return out;
}

THandoffResult HandOverCommandLine(const QString &ChannelPath, const QStringList &Arguments,
                                   int TimeoutMs)
{
    const QByteArray message = EncodeHandoffList(AbsoluteArguments(Arguments));
    switch (platform::sendChannelMessage(ChannelPath, message, TimeoutMs)) {
    case platform::ChannelSendResult::NoListener:
        return THandoffResult::NoInstance;
    case platform::ChannelSendResult::TimedOut:
        return THandoffResult::TimedOut;
    case platform::ChannelSendResult::Delivered:
    case platform::ChannelSendResult::Failed:
        break;
    }
    return THandoffResult::HandedOver;
}

// ---------------------------------------------------------------------------

TPendingFilesQueue::TPendingFilesQueue(QObject *parent)
    : QObject(parent), PendingFilesTimer(new QTimer(this))
{
    PendingFilesTimer->setObjectName(QStringLiteral("PendingFilesTimer"));
    PendingFilesTimer->setInterval(50);
    connect(PendingFilesTimer, &QTimer::timeout, this, &TPendingFilesQueue::PendingFilesTimerEvent);
}

bool TPendingFilesQueue::TimerActive() const
{
    return PendingFilesTimer->isActive();
}

void TPendingFilesQueue::Receive(const QByteArray &Message)
{
    QStringList arguments;
    if (DecodeHandoffList(Message, arguments)) {
        for (const QString &name : ResolveOpenNames(arguments))
            Enqueue(name);
        return;
    }
    const QString text = DecodeHandoff(Message);
    if (text.isEmpty())
        return;
    for (const QString &name : ResolveOpenNames(text.split(QLatin1Char(' '))))
        Enqueue(name);
}

void TPendingFilesQueue::Enqueue(const QString &Entry)
{
    if (Entry.isEmpty())
        return;
    PendingFilesToOpen << Entry;
    if (!PendingFilesTimer->isActive())
        PendingFilesTimer->start();
}

void TPendingFilesQueue::PendingFilesTimerEvent()
{
    if (FlagOpeningFile)
        return;
    if (PendingFilesToOpen.isEmpty()) {
        PendingFilesTimer->stop();
        return;
    }
    const QString entry = PendingFilesToOpen.takeFirst();
    FlagOpeningFile = true;
    struct Clear {
        TPendingFilesQueue *q;
        ~Clear()
        {
            q->FlagOpeningFile = false;
            if (q->AfterOpen)
                q->AfterOpen();
        }
    } clear{this};
    qCInfo(lcStartup).noquote() << "Opening handed-over name" << entry;
    if (QFileInfo(entry).suffix().toLower() == QLatin1String("flist")) {
        if (LoadFileList)
            LoadFileList(entry);
    } else if (OpenFile) {
        OpenFile(entry);
    }
}

} // namespace shell

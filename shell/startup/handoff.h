#pragma once

// Handing a second instance's command line to the running one, and the
// running one's queue of names to open.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace platform {
class LocalChannelServer;
}

namespace shell {

// How long the sender waits for the running instance to take the names.
inline constexpr int kHandoffTimeoutMs = 10000;

// The text the sender writes: every argument followed by one blank, then a
// NUL. With no arguments it is the NUL alone. Our sender writes the list form
// below, which keeps blanks inside names; this form is what the receiver
// still reads from other senders.
QString BuildHandoffText(const QStringList &Arguments);

// The bytes on the wire: the text as UTF-16 (little-endian), its NUL
// included, and two more zero bytes.
QByteArray EncodeHandoff(const QString &Text);

// The receiver's reading of a message: first as NUL-terminated 8-bit text;
// when that is one character long or names no existing file, as
// NUL-terminated UTF-16. Blanks and control characters are trimmed from
// both ends. An empty answer means there is nothing to open. A message that
// does not read as a list of names (odd length, a control character inside
// the names) reads as empty: it is dropped, never acted on.
QString DecodeHandoff(const QByteArray &Message);

// The message this program's sender writes: the arguments as a list that
// keeps every character of every name (runs of blanks, line breaks, quotes).
// It begins with an empty text, so a reader of the blank-joined form above
// finds nothing to open in it rather than a wrong name.
QByteArray EncodeHandoffList(const QStringList &Arguments);

// The arguments of a message in the list form; false for a message in the
// blank-joined form or one that is not well formed (nothing is then taken
// from it as a list).
bool DecodeHandoffList(const QByteArray &Message, QStringList &Arguments);

// The names a command line asks to open. Every argument is a name of its
// own; an argument that names no file is joined with the ones after it when
// together they name one (a path with blanks split into pieces). Switches
// (arguments beginning with "-" that name no file) are left out.
QStringList ResolveOpenNames(const QStringList &Arguments);

// The arguments as the sender hands them over: names made absolute against
// the sender's working folder, since the running instance has its own.
QStringList AbsoluteArguments(const QStringList &Arguments);

enum class THandoffResult { HandedOver, NoInstance, TimedOut };

// Sends Arguments to the instance listening at ChannelPath. Only a running
// instance that does not take the message in time answers TimedOut; a
// refused or failed send still counts as handed over, as the protocol has
// always treated it.
THandoffResult HandOverCommandLine(const QString &ChannelPath, const QStringList &Arguments,
                                   int TimeoutMs = kHandoffTimeoutMs);

// The running instance's side: the names handed over, opened one per tick
// of a 50 ms timer, each after the previous one returned.
class TPendingFilesQueue : public QObject {
    Q_OBJECT
public:
    explicit TPendingFilesQueue(QObject *parent = nullptr);

    // Opens one entry: a ".flist" entry as a file list, any other as a file.
    std::function<void(const QString &FileName)> OpenFile;
    std::function<void(const QString &FileName)> LoadFileList;
    // Runs after every entry, also when opening it failed.
    std::function<void()> AfterOpen;

    // The receiver (ParamStrCallback): queues the names of a message, in
    // the list form or the blank-joined one.
    void Receive(const QByteArray &Message);
    void Enqueue(const QString &Entry);

    const QStringList &Pending() const { return PendingFilesToOpen; }
    bool TimerActive() const;
    bool FlagOpeningFile = false;

    // One tick of PendingFilesTimer (public for tests).
    void PendingFilesTimerEvent();

private:
    QStringList PendingFilesToOpen;
    QTimer *PendingFilesTimer;
};

} // namespace shell

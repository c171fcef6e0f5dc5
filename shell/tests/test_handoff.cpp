#include "ShellFixture.h"

#include "platform/LocalChannel.h"
#include "shell/startup/handoff.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

using namespace shell;

namespace {

QByteArray utf16(const QString &Text)
{
    return EncodeHandoff(Text);
}

} // namespace

TEST(HandoffText, EveryArgumentIsFollowedByABlankThenANul)
{
    EXPECT_EQ(BuildHandoffText({}), QString(QChar(0)));
    EXPECT_EQ(BuildHandoffText({"a.css", "-ftplog"}), QString("a.css -ftplog ") + QChar(0));
    // The wire form: UTF-16 little-endian with the NUL, then two more zero bytes.
    const QByteArray bytes = EncodeHandoff(QString("é") + QChar(0));
    EXPECT_EQ(bytes, QByteArray("\xE9\x00\x00\x00\x00\x00", 6));
}

// The list form keeps every character of every name; what is not that form,
// or is cut short, is not read as a list.
TEST(HandoffList, KeepsEveryCharacterOfEveryName)
{
    const QStringList lists[] = {
        {},
        {"/site/d  e.css"},
        {"/site/line\nbreak.css", "/site/\"quoted\" 'and' \\ back.css", "-ftplog"},
        {" leading and trailing ", "é漢😀.css", ""},
    };
    for (const QStringList &names : lists) {
        QStringList back{"stale"};
        EXPECT_TRUE(DecodeHandoffList(EncodeHandoffList(names), back))
            << names.join('|').toStdString();
        EXPECT_EQ(back, names);
    }
    const QByteArray one = EncodeHandoffList({"/a.css"});
    QStringList out;
    for (const QByteArray &bad :
         {utf16(BuildHandoffText({"/a.css"})), one.first(one.size() - 2), one.first(one.size() - 1),
          QByteArray("\0\0ARGV\x00\xD8\0\0", 10), QByteArray("\0\0ARG", 5), QByteArray()})
        EXPECT_FALSE(DecodeHandoffList(bad, out)) << bad.toHex().constData();
    // A reader of the blank-joined form finds nothing to open in the list form.
    EXPECT_EQ(DecodeHandoff(one), QString());
}

class HandoffDecode : public ShellFixture {};

TEST_F(HandoffDecode, ReadsUtf16AndEightBitTextAsTheProtocolSays)
{
    const QString existing = writeFile("site/style.css");
    const QString withBlank = writeFile("my site/page.html");
    const struct {
        QByteArray Message;
        QString Expected;
    } cases[] = {
        // The NUL alone: nothing to open.
        {utf16(BuildHandoffText({})), QString()},
        {utf16(BuildHandoffText({existing})), existing},
        {utf16(BuildHandoffText({withBlank})), withBlank},
        {utf16(BuildHandoffText({"/no/such/file.css"})), "/no/such/file.css"},
        // Another sender's 8-bit text is kept when it names an existing file.
        {existing.toLatin1() + '\0', existing},
        // Blanks and control characters go at both ends.
        {utf16(QString("\t  ") + existing + "  \r\n" + QChar(0)), existing},
        // A control character inside the names: not a command line, dropped.
        {utf16(QString("a.css\nrm -rf b") + QChar(0)), QString()},
        // An unpaired surrogate is not text.
        {QByteArray("\x00\xD8\x41\x00\x00\x00", 6), QString()},
        {QByteArray(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeHandoff(c.Message), c.Expected) << c.Message.toHex().constData();
}

TEST_F(HandoffDecode, ResolvesEachNameAndRejoinsAPathSplitAtItsBlanks)
{
    const QString a = writeFile("a.css");
    const QString b = writeFile("b.css");
    const QString spaced = writeFile("my site/page one.html");
    const QStringList pieces = spaced.split(' ');
    const struct {
        QStringList Arguments;
        QStringList Expected;
    } cases[] = {
        {{a, b}, {a, b}},
        {pieces, {spaced}},
        {{"  " + a + " \t", "", " "}, {a}},
        {QStringList{"-ftplog"} + pieces + QStringList{b}, {spaced, b}},
        // A name that does not exist is still passed on, so opening it can
        // say what is wrong.
        {{"/missing.css", a}, {"/missing.css", a}},
        {{"-checkfreezes", "-nocheckfreezes"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveOpenNames(c.Arguments), c.Expected) << c.Arguments.join('|').toStdString();
}

TEST_F(HandoffDecode, TheSenderMakesNamesAbsoluteAgainstItsOwnFolder)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QStringList out =
        AbsoluteArguments({"rel/a.css", "/abs/b.css", "-ftplog", "FTP::site\\www|x.css",
                           "  style.css ", " /abs/c.css"});
    QDir::setCurrent(old);
    EXPECT_EQ(out, (QStringList{QDir(dir.path()).filePath("rel/a.css"), "/abs/b.css", "-ftplog",
                                "FTP::site\\www|x.css", QDir(dir.path()).filePath("style.css"),
                                "/abs/c.css"}));
}

// A name padded with blanks opens the file it names, from the command line
// and from a second instance alike.
TEST_F(HandoffDecode, APaddedRelativeNameReachesTheFileItNames)
{
    const QString css = writeFile("style.css");
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QStringList atStart = AbsoluteArguments(ResolveOpenNames({"  style.css "}));
    TPendingFilesQueue queue;
    queue.Receive(EncodeHandoffList(AbsoluteArguments({" style.css  "})));
    QDir::setCurrent(old);
    EXPECT_EQ(atStart, QStringList{css});
    EXPECT_EQ(queue.Pending(), QStringList{css});
}

// The receiver's queue: one entry per tick, each after the previous one returned.
class PendingQueue : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        queue.OpenFile = [this](const QString &Name) { opened << "file:" + Name; };
        queue.LoadFileList = [this](const QString &Name) { opened << "list:" + Name; };
    }
    TPendingFilesQueue queue;
    QStringList opened;
};

TEST_F(PendingQueue, OpensOneEntryPerTickAndRoutesFileLists)
{
    const QString css = writeFile("a.css");
    const QString list = writeFile("set.FList");
    queue.Receive(EncodeHandoff(BuildHandoffText({css})));
    queue.Receive(EncodeHandoff(BuildHandoffText({list})));
    EXPECT_TRUE(queue.TimerActive());
    queue.PendingFilesTimerEvent();
    EXPECT_EQ(opened, QStringList{"file:" + css});
    queue.PendingFilesTimerEvent();
    EXPECT_EQ(opened, (QStringList{"file:" + css, "list:" + list}));
    queue.PendingFilesTimerEvent();
    EXPECT_FALSE(queue.TimerActive());
}

TEST_F(PendingQueue, NamesHandedOverAsAListArriveWhole)
{
    const QString blanks = writeFile("d  e.css");
    const QString odd = writeFile("it's \"new\"\nline.css");
    queue.Receive(EncodeHandoffList({blanks, "-ftplog", odd}));
    EXPECT_EQ(queue.Pending(), (QStringList{blanks, odd})) << "switches are no names";
}

TEST_F(PendingQueue, WaitsWhileAnEntryIsBeingOpenedAndClearsTheFlagAfterAFailure)
{
    queue.Enqueue("/x/a.css");
    queue.Enqueue("/x/b.css");
    queue.FlagOpeningFile = true;
    queue.PendingFilesTimerEvent();
    EXPECT_TRUE(opened.isEmpty());
    queue.FlagOpeningFile = false;
    queue.OpenFile = [](const QString &) { throw std::runtime_error("cannot open"); };
    EXPECT_THROW(queue.PendingFilesTimerEvent(), std::runtime_error);
    EXPECT_FALSE(queue.FlagOpeningFile);
    EXPECT_EQ(queue.Pending(), QStringList{"/x/b.css"});
}

TEST_F(PendingQueue, ANameHandedOverWithoutArgumentsQueuesNothing)
{
    queue.Receive(EncodeHandoff(BuildHandoffText({})));
    EXPECT_TRUE(queue.Pending().isEmpty());
    EXPECT_FALSE(queue.TimerActive());
}

// The channel under the hand-off, with a real local socket.
class Channel : public ShellFixture {
protected:
    QString path() const { return dir.filePath("run/channel"); }
};

TEST_F(Channel, DeliversToTheListenerAndReportsWhenNobodyListens)
{
    EXPECT_EQ(HandOverCommandLine(path(), {"/a.css"}, 1000), THandoffResult::NoInstance);

    platform::LocalChannelServer server;
    QList<QByteArray> received;
    server.setHandler([&](const QByteArray &M) { received << M; });
    ASSERT_TRUE(server.listen(path()));
    // The sender blocks; the receiver needs its event loop meanwhile.
    THandoffResult result = THandoffResult::NoInstance;
    std::thread sender([&] { result = HandOverCommandLine(path(), {"/a.css"}, 5000); });
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    sender.join();
    EXPECT_EQ(result, THandoffResult::HandedOver);
    QStringList names;
    ASSERT_TRUE(DecodeHandoffList(received.first(), names));
    EXPECT_EQ(names, QStringList{"/a.css"});
}

TEST_F(Channel, AReceiverThatDoesNotAnswerInTimeIsATimeOut)
{
    // Takes the connection and never answers: a frozen instance.
    QLocalServer frozen;
    ASSERT_TRUE(frozen.listen(path()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(HandOverCommandLine(path(), {"/a.css"}, 400), THandoffResult::TimedOut);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(Channel, AMessageThatIsNotAFrameIsDroppedUnhandled)
{
    platform::LocalChannelServer server;
    int handled = 0;
    server.setHandler([&](const QByteArray &) { ++handled; });
    ASSERT_TRUE(server.listen(path()));
    QLocalSocket raw;
    raw.connectToServer(path());
    ASSERT_TRUE(raw.waitForConnected(2000));
    raw.write("GET / HTTP/1.1\r\n\r\n");
    raw.flush();
    QTRY_COMPARE_WITH_TIMEOUT(raw.state(), QLocalSocket::UnconnectedState, 3000);
    EXPECT_EQ(handled, 0);
}

TEST_F(Channel, ASocketLeftByACrashedInstanceIsReplaced)
{
    {
        // A socket file nobody answers on.
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(path()));
    }
    QFile(path()).open(QIODevice::WriteOnly); // the stale file stays behind
    platform::LocalChannelServer server;
    EXPECT_TRUE(server.listen(path()));
    // A second live listener is refused while the first answers.
    platform::LocalChannelServer second;
    EXPECT_FALSE(second.listen(path()));
}

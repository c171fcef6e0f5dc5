/*
 * Tests how an AI conversation is recorded, written to disk, indexed, searched and loaded again.
 * The recorder keeps display events and segments, while a companion file beside the conversation
 * file keeps the API messages and the sent files; a save writes the pair and a load puts both
 * back. An index file lists the conversations by file name, title and start time, and can be
 * rebuilt from the files. Most of this state is global (the recorder, the API messages, the sent
 * files, the program options), so the tests set or clear what they depend on before they act.
 * Several of them damage a file on purpose and check what is set aside, what is reported and what
 * stays unchanged.
 */
#include "AIFakes.h"

#include "ai/history/mz_ai_history.h"
#include "ai/prompt/aiprompt.h"
#include "foundation/prompts.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ai::json;

namespace {

// Fills only the role and the text; flags, tool data and attachments keep their defaults, so a
// test sets just those it is about.
ai::TAIMessage msg(const QString &Role, const QString &Content)
{
    ai::TAIMessage m;
    m.role = Role;
    m.content = Content;
    return m;
}

// Collects the damage reports in a list, so that a test can count them instead of meeting a
// message to the user.
class AIHistoryTest : public aitest::AIUserDataTest {
protected:
    void SetUp() override
    {
        aitest::AIUserDataTest::SetUp();
        // The reporter captures this fixture, so it must be removed in TearDown before the fixture
        // is destroyed.
        ai::SetHistoryDamageReporter([this](const QString &Text) { reports << Text; });
    }
    void TearDown() override
    {
        ai::SetHistoryDamageReporter({});
        aitest::AIUserDataTest::TearDown();
    }
    // A conversation with an answer, as a reply leaves it.
    void converse(const QString &Title, const QString &Answer)
    {
        // Clear comes before StartRecording because it wipes the start time but not the recording
        // state; starting again then stamps a new time.
        ai::ChatHistory().Clear();
        ai::ChatHistory().StartRecording();
        ai::ChatHistory().SetConversationTitle(Title);
        ai::ChatHistory().BeginSegment("user_question");
        ai::ChatHistory().RecordDisplayEvent("question", Title, 0);
        ai::ChatHistory().EndSegment();
        ai::TAIMessage a = msg("assistant", Answer);
        // The arguments are a string holding JSON, not a nested object, as in the API's function
        // calls.
        a.tool_use = json::parse(R"([{"id":"t1","function":{"name":"glob","arguments":"{}"}}])");
        a.thought = "hmm";
        ai::SetAIHistory({msg("system", "S"), msg("user", Title), a});
        ai::FilesSent() = QStringList{"/site/a.css"};
        // The counts match what was just set: three messages (system, user, assistant) and one
        // sent file.
        ai::ChatHistory().SyncWithAPIMessageCount(3, 1);
    }

    // Loads the current conversation with a chat panel present; true when
    // the panel was asked to replay it.
    bool loadCurrentConversation()
    {
        // A panel that only notes whether it was asked to replay the conversation.
        struct Replay : aitest::TFakePanel {
            bool Replayed = false;
            void RestoreConversationHistory() override { Replayed = true; }
        } replay;
        // The hook hands out the address of a local object, so the hooks are emptied again before
        // this method returns.
        ai::SetAIChatPanelHooks([&replay] { return &replay; }, [](bool) {});
        ai::LoadCurrentConversation();
        ai::SetAIChatPanelHooks({}, {});
        return replay.Replayed;
    }

    // One entry for each damage reported during the test.
    QStringList reports;
};

} // namespace

TEST_F(AIHistoryTest, RecorderSegmentsAndStartTime)
{
    // A recorder of its own, so the global one plays no part here.
    ai::TAIChatHistoryManager m;
    m.RecordDisplayEvent("question", "ignored while not recording", 0);
    EXPECT_FALSE(m.HasHistory());
    m.StartRecording();
    const QDateTime started = m.History().ConversationStartTime;
    EXPECT_TRUE(started.isValid());
    // A second start while recording must not move the start time of the conversation.
    m.StartRecording();
    EXPECT_EQ(m.History().ConversationStartTime, started);

    m.BeginSegment("user_question"); // nothing in it: no entry
    m.EndSegment();
    EXPECT_TRUE(m.History().Segments.isEmpty());
    m.BeginSegment("user_question");
    m.RecordDisplayEvent("question", "q", -1);
    m.BeginSegment("assistant_response"); // closes the question's segment
    // Synchronising while the segment is open gives it its message range: the count goes from 0 to
    // 2, so it covers indexes 0 to 1.
    m.SyncWithAPIMessageCount(2, 0);
    m.EndSegment();
    ASSERT_EQ(m.History().Segments.size(), 2);
    // End indexes are inclusive: a segment with a single event starts and ends at 0.
    EXPECT_EQ(m.History().Segments[0].DisplayEventStartIndex, 0);
    EXPECT_EQ(m.History().Segments[0].DisplayEventEndIndex, 0);
    EXPECT_EQ(m.History().Segments[1].APIMessageStartIndex, 0);
    EXPECT_EQ(m.History().Segments[1].APIMessageEndIndex, 1);
    EXPECT_TRUE(m.HasHistory());

    m.Clear();
    EXPECT_TRUE(m.Recording()); // clearing keeps recording as it was
    EXPECT_FALSE(m.History().ConversationStartTime.isValid());
    m.StartRecording();
    EXPECT_TRUE(m.History().ConversationStartTime.isValid());
}

TEST_F(AIHistoryTest, ConversationFilesRoundTripAsAsciiGzipWithCrLf)
{
    QDir().mkpath(folder);
    ai::TAIChatHistoryManager m;
    m.StartRecording();
    // The title has characters outside ASCII, and the event text below has a slash, quotes and a
    // line break, so the escaping is tested in both directions.
    m.SetConversationTitle(QString::fromUtf8("Farben für <nav> – 色"));
    m.BeginSegment("user_question");
    m.RecordDisplayEvent("question", "a/b \"quoted\"\nnext", 0);
    m.EndSegment();
    // One message and two files: different numbers, so that swapped counts would show.
    m.SyncWithAPIMessageCount(1, 2);
    // The file name decides the form: a name ending in .gz is compressed, and ReadHistoryText
    // returns plain text for both.
    for (const QString name : {"20250101_101010.json.gz", "plain.json"}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + name;
        ASSERT_TRUE(m.SaveToFile(path));
        QByteArray text;
        ASSERT_TRUE(ai::ReadHistoryText(path, text));
        if (name.endsWith(".gz")) {
            // The raw bytes are read here, past the unpacking, to see the two bytes that start a
            // gzip file.
            EXPECT_TRUE(testing_support::readFile(path).startsWith("\x1F\x8B"));
        }
        // The cast matters: where char is signed, a byte above 127 would be negative and pass the
        // comparison.
        for (const char c : text)
            ASSERT_LT(uchar(c), 128);
        // The last character of the title is U+8272, so it must appear in the file as an escape.
        EXPECT_TRUE(text.contains("\\u8272"));
        EXPECT_TRUE(text.contains("a\\/b"));
        EXPECT_TRUE(text.contains("\r\n  \"version\": \"1.0\",\r\n"));

        ai::TAIChatHistoryManager back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.GetConversationTitle(), m.GetConversationTitle());
        EXPECT_EQ(back.History().APIMessageCount, 1);
        EXPECT_EQ(back.History().FilesSentCount, 2);
        ASSERT_EQ(back.History().DisplayEvents.size(), 1);
        EXPECT_EQ(back.History().DisplayEvents[0].Data, "a/b \"quoted\"\nnext");
        // The times are compared as text down to the millisecond, so a file that kept only seconds
        // would fail.
        EXPECT_EQ(back.History().DisplayEvents[0].Timestamp.toString("yyyy-MM-dd HH:mm:ss.zzz"),
                  m.History().DisplayEvents[0].Timestamp.toString("yyyy-MM-dd HH:mm:ss.zzz"));
        ASSERT_EQ(back.History().Segments.size(), 1);
        EXPECT_EQ(back.History().Segments[0].SegmentType, "user_question");
    }
    // The companion's name gets ".api" before the whole ending, so ".json.gz" stays together.
    EXPECT_EQ(ai::GetApiHistoryFileName("20250101_101010.json.gz"), "20250101_101010.api.json.gz");
    EXPECT_EQ(ai::GetApiHistoryFileName("notes.json"), "notes.api.json");
}

TEST_F(AIHistoryTest, DamagedConversationFilesFailWhereTheyAreDamaged)
{
    QDir().mkpath(folder);
    const QString path = folder + "c.json";
    ai::TAIChatHistoryManager m;
    // Without a title it loads; without segments it fails after the events.
    testing_support::writeFile(
        path,
        R"({"api_message_count":2,"files_sent_count":0,"display_events":[{"command":"q","data":"d","api_message_index":0}]})");
    try {
        m.LoadFromFile(path);
        FAIL() << "a file without segments loaded";
    } catch (const ai::EHistoryError &e) {
        EXPECT_STREQ(e.what(), "Value 'segments' not found");
    }
    // Loading fills the recorder as it reads, so the event that came before the failure is still
    // there afterwards.
    EXPECT_EQ(m.History().DisplayEvents.size(), 1);
    EXPECT_TRUE(m.GetConversationTitle().isEmpty());
    // The first two bytes are right for gzip but the rest is not, so the failure comes from
    // unpacking.
    testing_support::writeFile(folder + "g.json.gz", "\x1F\x8B truncated");
    EXPECT_THROW(m.LoadFromFile(folder + "g.json.gz"), ai::EHistoryError);
    // A file that does not exist is not damage and does not throw.
    EXPECT_NO_THROW(m.LoadFromFile(folder + "missing.json"));
}

TEST_F(AIHistoryTest, IndexUpdatesRemovesAndSurvivesDamage)
{
    QDir().mkpath(folder);
    const QString index = folder + "index.json";
    const QDateTime t(QDate(2025, 1, 1), QTime(10, 10, 10));
    ASSERT_TRUE(ai::UpdateConversationInIndex(index, "a.json.gz", "A", t));
    ASSERT_TRUE(ai::UpdateConversationInIndex(index, "b.json.gz", "B", t));
    // The file name is the key: a known name changes its entry in place, so "a.json.gz" stays
    // first with the new title and time.
    ASSERT_TRUE(ai::UpdateConversationInIndex(index, "a.json.gz", "A2", t.addDays(1)));
    ai::TConversationIndex read;
    ai::LoadConversationIndex(index, read);
    ASSERT_EQ(read.Entries.size(), 2);
    EXPECT_EQ(read.Entries[0].Title, "A2");
    EXPECT_EQ(read.Entries[0].StartTime, t.addDays(1));
    // Removing a name that is not listed counts as success and leaves both entries alone.
    ASSERT_TRUE(ai::RemoveConversationFromIndex(index, "not-listed.json.gz"));
    ai::LoadConversationIndex(index, read);
    EXPECT_EQ(read.Entries.size(), 2);
    ASSERT_TRUE(ai::RemoveConversationFromIndex(index, "a.json.gz"));
    ai::LoadConversationIndex(index, read);
    ASSERT_EQ(read.Entries.size(), 1);
    EXPECT_EQ(read.Entries[0].FileName, "b.json.gz");

    // A damaged index goes aside, is reported and is rebuilt from the files.
    converse("kept one", "answer");
    ASSERT_TRUE(ai::SaveCurrentConversation("20250301_090000.json.gz"));
    // The text breaks off inside an entry, so it cannot be parsed as JSON.
    testing_support::writeFile(index, "{\"conversations\": [ {\"filename\": ");
    ai::LoadConversationIndex(index, read);
    // One entry, because "b.json.gz" stood only in the index and never existed as a file; the
    // companion of the saved conversation is not listed as a conversation either.
    ASSERT_EQ(read.Entries.size(), 1);
    EXPECT_EQ(read.Entries[0].FileName, "20250301_090000.json.gz");
    EXPECT_EQ(read.Entries[0].Title, "kept one");
    EXPECT_TRUE(QFile::exists(index + ".damaged"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("index.json")) << reports[0].toStdString();
    ai::LoadConversationIndex(index, read); // the rebuilt index is whole again
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(AIHistoryTest, SaveAndLoadTheCurrentConversation)
{
    // No answer yet: nothing saved, no name given.
    ai::ChatHistory().StartRecording();
    ai::ChatHistory().RecordDisplayEvent("question", "q", 0);
    ai::SetAIHistory({msg("system", "S"), msg("user", "q")});
    EXPECT_FALSE(ai::SaveCurrentConversation());
    EXPECT_TRUE(foundation::Options.Tools.AICurrentConversationFile.isEmpty());

    converse("First", "Answer one");
    ai::TAIMessage file = msg("user", "Included full content of file:");
    file.is_file_content = true;
    file.client_meta = json{{"is_file_content", true}};
    file.attached_files = {"/site/a.css"};
    // Inserted after the system message, so the order is system, file, question, answer; the
    // answer checked below is therefore at index 3.
    ai::AIHistory().insert(1, file);
    ASSERT_TRUE(ai::SaveCurrentConversation());
    const QString name = foundation::Options.Tools.AICurrentConversationFile;
    QDateTime stamp;
    // A save without a given name makes one that starts with a time, which DeleteOldConversations
    // needs later to tell the age.
    EXPECT_TRUE(ai::ParseConversationFileTime(name, stamp));
    EXPECT_TRUE(name.endsWith(".json.gz"));
    EXPECT_TRUE(QFile::exists(folder + ai::GetApiHistoryFileName(name)));
    // Neither the group nor others may read the folder, as conversations can hold the user's
    // files.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A copy, since the live history is emptied next; whatever is found after the load must then
    // come from the files.
    const ai::TAIMessagesHistory before = ai::AIHistory();
    ai::SetAIHistory({});
    ai::FilesSent().clear();
    ai::ChatHistory().Clear();
    EXPECT_TRUE(loadCurrentConversation()) << "replayed";
    ASSERT_EQ(ai::AIHistory().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ai::AIHistory()[i].role, before[i].role);
        EXPECT_EQ(ai::AIHistory()[i].content, before[i].content);
        EXPECT_EQ(ai::AIHistory()[i].is_file_content, before[i].is_file_content);
        EXPECT_TRUE(ai::AIHistory()[i].attached_files.isEmpty()); // attachments are not kept
    }
    EXPECT_EQ(ai::AIHistory()[3].tool_use, before[3].tool_use);
    EXPECT_EQ(ai::AIHistory()[3].thought, "hmm");
    EXPECT_EQ(ai::FilesSent(), QStringList{"/site/a.css"});
    EXPECT_EQ(ai::ChatHistory().GetConversationTitle(), "First");

    // A missing file only forgets the name.
    foundation::Options.Tools.AICurrentConversationFile = "20240101_000000.json.gz";
    ai::LoadCurrentConversation();
    EXPECT_TRUE(foundation::Options.Tools.AICurrentConversationFile.isEmpty());
}

TEST_F(AIHistoryTest, ADamagedCompanionIsKeptAsideAndTheRestStillLoads)
{
    converse("Good", "fine");
    ASSERT_TRUE(ai::SaveCurrentConversation("20250301_090000.json.gz"));
    foundation::Options.Tools.AICurrentConversationFile.clear();
    converse("Broken", "soon damaged");
    ASSERT_TRUE(ai::SaveCurrentConversation("20250302_090000.json.gz"));
    const QString companion = folder + "20250302_090000.api.json.gz";
    // Only the companion is damaged; the conversation file itself is still whole.
    testing_support::writeFile(companion, "not gzip at all");

    foundation::Options.Tools.AICurrentConversationFile = "20250302_090000.json.gz";
    ai::SetAIHistory({});
    ai::LoadCurrentConversation();
    EXPECT_TRUE(ai::AIHistory().isEmpty());
    // The damaged conversation is no longer the current one, so the next load does not run into it
    // again.
    EXPECT_TRUE(foundation::Options.Tools.AICurrentConversationFile.isEmpty());
    EXPECT_TRUE(QFile::exists(companion + ".damaged"));
    // The two files go aside as a pair although one was whole, and the pair makes a single report.
    EXPECT_TRUE(QFile::exists(folder + "20250302_090000.json.gz.damaged"));
    EXPECT_EQ(reports.size(), 1);

    ai::TConversationIndex index;
    ai::LoadConversationIndex(folder + "index.json", index);
    // The damaged conversation has also left the index, so the remaining entry is the good one.
    ASSERT_EQ(index.Entries.size(), 1);
    foundation::Options.Tools.AICurrentConversationFile = index.Entries[0].FileName;
    ai::LoadCurrentConversation();
    ASSERT_FALSE(ai::AIHistory().isEmpty());
    EXPECT_EQ(ai::AIHistory().last().content, "fine");

    // A damaged conversation file goes aside as well.
    testing_support::writeFile(folder + "20250301_090000.json.gz", "garbage");
    // The current name is still that of the good conversation, set from the index above, so this
    // load meets the garbage.
    ai::LoadCurrentConversation();
    EXPECT_TRUE(QFile::exists(folder + "20250301_090000.json.gz.damaged"));
    EXPECT_EQ(reports.size(), 2);
    ai::LoadConversationIndex(folder + "index.json", index);
    EXPECT_TRUE(index.Entries.isEmpty());
}

TEST_F(AIHistoryTest, AMessageWithoutTextEndsTheLoadBeforeTheHistoryChanges)
{
    converse("Half", "answer");
    ASSERT_TRUE(ai::SaveCurrentConversation("20250303_090000.json.gz"));
    // The second message has no content. The one before it is valid, so a loader that changed the
    // history message by message would leave a partial conversation behind.
    const json companion = json::parse(R"({"messages":[{"role":"system","content":"S"},
        {"role":"user"},{"role":"assistant","content":"late"}],"files_sent":["/site/b.css"]})");
    // Written through the normal writer, so the file unpacks and parses; only the meaning of its
    // data is wrong.
    ASSERT_TRUE(ai::WriteHistoryText(folder + "20250303_090000.api.json.gz",
                                     ai::HistoryJsonText(companion)));

    // Values that differ from those in the files, to show that neither list was touched.
    ai::SetAIHistory({msg("user", "current")});
    ai::FilesSent() = QStringList{"/site/current.css"};
    EXPECT_FALSE(loadCurrentConversation()) << "nothing replayed";
    ASSERT_EQ(ai::AIHistory().size(), 1) << "no half conversation to send on";
    EXPECT_EQ(ai::AIHistory()[0].content, "current");
    EXPECT_EQ(ai::FilesSent(), QStringList{"/site/current.css"});
}

TEST_F(AIHistoryTest, OldConversationsGoAfterSixMonths)
{
    QDir().mkpath(folder);
    // A fixed time keeps the limit fixed: six months before 15 July 2026 is 15 January 2026, so
    // the name dated 14 January is too old and the one dated 16 January is not.
    const QDateTime now(QDate(2026, 7, 15), QTime(12, 0));
    const QStringList names = {
        "20260114_120000 chat.json.gz", "20260116_000000.json.gz", "notes.json", "index.json",
        "20250101_000000.api.json.gz",  "20250101_000000.json.gz"};
    for (const QString &n : names)
        testing_support::writeFile(folder + n, "{}");
    testing_support::writeFile(folder + "20260114_120000 chat.api.json.gz", "{}");
    // The current conversation is kept with its companion, although it is more than a year past
    // the limit.
    foundation::Options.Tools.AICurrentConversationFile = "20250101_000000.json.gz";
    ai::TConversationIndex index;
    // Both entries give the present as their start time, and the files were only just written, so
    // the age can only come from the file name.
    index.Entries = {{"20260114_120000 chat.json.gz", "old", now},
                     {"20260116_000000.json.gz", "new", now}};
    ASSERT_TRUE(ai::SaveConversationIndex(folder + "index.json", index));
    ai::DeleteOldConversations(now);
    EXPECT_FALSE(QFile::exists(folder + "20260114_120000 chat.json.gz"));
    EXPECT_FALSE(QFile::exists(folder + "20260114_120000 chat.api.json.gz"));
    for (const QString n : {"20260116_000000.json.gz", "notes.json", "20250101_000000.json.gz",
                            "20250101_000000.api.json.gz"})
        EXPECT_TRUE(QFile::exists(folder + n)) << n.toStdString();
    // Deleting a conversation also takes its entry out of the index.
    ai::LoadConversationIndex(folder + "index.json", index);
    ASSERT_EQ(index.Entries.size(), 1);
    EXPECT_EQ(index.Entries[0].Title, "new");

    QDateTime t;
    // The time must be a real date, in digits, with an underscore between the parts: 30 February,
    // a letter and a hyphen are refused. The ending is not needed.
    EXPECT_FALSE(ai::ParseConversationFileTime("20250230_101010.json.gz", t));
    EXPECT_FALSE(ai::ParseConversationFileTime("2025010a_101010.json.gz", t));
    EXPECT_FALSE(ai::ParseConversationFileTime("20250101-101010.json", t));
    ASSERT_TRUE(ai::ParseConversationFileTime("20250101_101010", t));
    EXPECT_EQ(t, QDateTime(QDate(2025, 1, 1), QTime(10, 10, 10)));
}

TEST_F(AIHistoryTest, HistoryWritesFailLoudlyOnAFullDisk)
{
    std::vector<testing_support::WriterCase> cases;
    testing_support::WriterCase c;
    c.name = "conversation file";
    c.fileName = "c.json.gz";
    c.save = [](const QString &Path, qsizetype Size) {
        // Random bytes do not compress, so the file is about Size.
        QByteArray text;
        quint32 x = 12345;
        while (text.size() < Size) {
            // The unsigned product wraps around by definition, and the top byte is taken because
            // the low bits of such a generator repeat after a short period.
            x = x * 1103515245u + 12345u;
            text += char(x >> 24);
        }
        return ai::WriteHistoryText(Path, text);
    };
    c.holdsNew = [](const QString &Path, qsizetype Size) {
        QByteArray text;
        // The length check matters: a shortened file that could still be read must not pass for
        // the new one.
        return ai::ReadHistoryText(Path, text) && text.size() >= Size;
    };
    cases.push_back(c);
    // A text that is not empty is the reason why the check could not run here, and the test is
    // then skipped, not failed.
    const QString skip = testing_support::checkSavesOnFullDisk(cases);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST_F(AIHistoryTest, FullTextSearchFindsTitlesAndShownTexts)
{
    converse("Grid layout", "use grid");
    // This text is only a display event and not an API message, so finding it shows that the
    // search reads the recorded events.
    ai::ChatHistory().RecordDisplayEvent("response", QString::fromUtf8("Flexbox für Menüs"), 2);
    ASSERT_TRUE(ai::SaveCurrentConversation("20250301_090000.json.gz"));
    converse("Colours", "use oklch");
    ASSERT_TRUE(ai::SaveCurrentConversation("20250302_090000.json.gz"));
    EXPECT_EQ(ai::SearchConversations(folder, "GRID"), QStringList{"20250301_090000.json.gz"});
    EXPECT_EQ(ai::SearchConversations(folder, "flexbox"), QStringList{"20250301_090000.json.gz"});
    // Case is ignored beyond ASCII too: the capital Ü finds the small one.
    EXPECT_EQ(ai::SearchConversations(folder, QString::fromUtf8("MENÜS")),
              QStringList{"20250301_090000.json.gz"});
    EXPECT_EQ(ai::SearchConversations(folder, "colours").size(), 1);
    EXPECT_TRUE(ai::SearchConversations(folder, "nowhere").isEmpty());
}

TEST_F(AIHistoryTest, ConversationTextTitlesAndEditing)
{
    EXPECT_EQ(ai::MakeConversationTitle("  a\r\nb\n\nc   d "), "a b c d");
    // The limit is 120 characters without the dots, so 130 become 123.
    EXPECT_EQ(ai::MakeConversationTitle(QString(130, 'x')), QString(120, 'x') + "...");

    // The names stand between two lines of dashes and the file's text follows; the last line of
    // dashes has no name after it and must not add an entry.
    ai::TAIMessage files = msg(
        "user",
        "Added files:\n\r---\r\ncss/a.css\r\n---\r\na{}\r\n\r\n---\r\nb.js\r\n---\r\nx\r\n\r\n---");
    files.is_file_content = true;
    ai::TAIMessage call = msg("assistant", "Editing");
    // Two calls, of which only the one that writes a file is to appear in the text; the glob call
    // and its result are left out.
    call.tool_use = json::parse(
        R"([{"id":"w1","function":{"name":"write_entire_file","arguments":"{\"filename\":\"a.css\"}"}},{"id":"g1","function":{"name":"glob","arguments":"{}"}}])");
    ai::TAIMessage result = msg("user", "");
    // The results carry only the id of their call, so the tool's name in the text has to be looked
    // up through it.
    result.tool_response = json::parse(
        R"([{"tool_use_id":"w1","content":"written"},{"tool_use_id":"g1","content":"x"}])");
    const ai::TAIMessagesHistory h = {msg("system", "S"),
                                      files,
                                      msg("user", "First"),
                                      call,
                                      result,
                                      files,
                                      msg("user", "Second"),
                                      msg("assistant", "Done")};
    // The system message is left out, and file messages shrink to a list of names without the
    // contents.
    EXPECT_EQ(ai::ConversationToText(h),
              "**User:**\r\nFiles that were attached:\r\n- css/a.css\r\n- b.js\r\n\r\n"
              "**User:**\r\nFirst\r\n\r\n"
              "**Assistant:**\r\nEditing\r\nTool: write_entire_file (id: "
              "w1)\r\n{\"filename\":\"a.css\"}\r\n\r\n"
              "**User:**\r\n\r\nTool response for write_entire_file (id: w1):\r\nwritten\r\n\r\n"
              "**User:**\r\nFiles that were attached:\r\n- css/a.css\r\n- b.js\r\n\r\n"
              "**User:**\r\nSecond\r\n\r\n**Assistant:**\r\nDone");

    // Editing the second question cuts before the file message that leads it.
    ai::SetAIHistory(h);
    // "Second" is at index 6 and its file message at 5, so the five messages 0 to 4 remain; spaces
    // around the text do not matter.
    EXPECT_EQ(ai::HistoryBeforeUserMessage(" Second ", 1).size(), 5);
    // The same rule with "First" at 2 and its files at 1 leaves the system message alone.
    EXPECT_EQ(ai::HistoryBeforeUserMessage("First", -1).size(), 1);
    // A question that is not found cuts nothing.
    EXPECT_EQ(ai::HistoryBeforeUserMessage("Unknown", 0).size(), h.size());
    // Counts by role, so the two file messages and the tool result are included with the two
    // questions.
    EXPECT_EQ(ai::CountUserMessages(h), 5);

    // Paths that differ in case are two files, while the exact repeat is dropped.
    ai::AddSentFile("/a/B.css");
    ai::AddSentFile("/a/b.css");
    ai::AddSentFile("/a/b.css");
    EXPECT_EQ(ai::FilesSent().size(), 2);

    // A summary request with no files carries no file instructions.
    ai::FilesSent().clear();
    QString prompt = ai::BuildCompressionPrompt();
    EXPECT_TRUE(prompt.contains("<display_summary>"));
    EXPECT_TRUE(prompt.endsWith("**Assistant:**\r\nDone\r\n</conversation_to_compress>"));
    EXPECT_FALSE(prompt.contains("<attached_files>"));
    const QString real = testing_support::writeFile(dir.path() + "/real.css", "x");
    ai::FilesSent() << real;
    prompt = ai::BuildCompressionPrompt();
    // The file is listed by its name, not by its full path.
    EXPECT_TRUE(prompt.contains("actually attached during this conversation:\r\n- real.css\r\n"));

    ai::CompressConversation();
    const auto queued = ai::QueuedAIRequests();
    // Compressing only puts a request in the queue, with a message list of its own in place of the
    // history.
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].Action, ai::aiCompress);
    EXPECT_EQ(queued[0].HistoryMode, ai::TAIHistoryMode::ahmCustom);
    ASSERT_EQ(queued[0].CustomMessages.size(), 1);
    EXPECT_EQ(queued[0].CustomMessages[0].content, "You are AI assistant");
}

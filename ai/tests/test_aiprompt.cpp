/*
 * Checks how an AI request is put together before it goes out: the JSON body, the system message,
 * the attached files and the small text helpers behind them. A fixture gives each test a temporary
 * project folder, a fake document and known options, and puts the shared state back afterwards.
 * That state is global (history, sent files, queue, permission and project readers, program
 * options), so a test first sets what it needs and then calls the function under test. The table
 * of bodies compares parsed JSON with parsed JSON; the other tests look at single strings, flags
 * and counts.
 */
#include "AIFakes.h"

#include "ai/prompt/aiprompt.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ai::json;

namespace {

const QString CRLF = "\r\n";
// The whole system message when nothing is added to it. It is compared for equality, so an extra
// section or a changed line break shows up.
const QString kBareSystem = "You are a world class programmer level IDE agent working in Corvane "
                            "2025 to assist with code and technical questions.\r\n\r\nReturn "
                            "responses as markdown. Skip introductions and flavor text.";

// Fills only the role and the text; tool calls and other members keep their defaults, and a case
// that needs them sets them on the result.
ai::TAIMessage promptMsg(const QString &Role, const QString &Content)
{
    ai::TAIMessage m;
    m.role = Role;
    m.content = Content;
    return m;
}

// The defaults make a plain question: tools allowed, no files, the ask action. The prompt shown to
// the user is the same text as the one sent.
ai::TAIRequestQueueItem item(const QString &Prompt, ai::TAIHistoryMode Mode, bool Tools = true,
                             const QStringList &Files = {}, int Action = ai::aiAsk)
{
    ai::TAIRequestQueueItem i;
    i.Prompt = Prompt;
    i.ShowPrompt = Prompt;
    i.HistoryMode = Mode;
    i.CanUseTools = Tools;
    i.SendingFiles = Files;
    i.Action = Action;
    return i;
}

// Gives each test its own folder on disk and a known starting point in the global options, since
// the functions under test read both.
class AIPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Taken before the assignments below, because TearDown writes this copy back and the table
        // test starts each of its cases from it.
        saved = foundation::Options;
        // A model that is offered no tools, so a body has no "tools" member unless a test picks
        // another model.
        foundation::Options.Tools.AIEngine = "OpenAI GPT-4o mini";
        foundation::Options.Tools.AccountToken.clear();
        foundation::Options.Tools.AIUserContext.clear();
        foundation::Options.Tools.AIEnableTools = true;
        foundation::Options.InterfaceLanguage = "English";
        aitest::resetAIState();
        // The project is a subfolder of the temporary one. Creating css below it creates the
        // project folder as well.
        root = QDir(dir.path()).filePath("site");
        QDir().mkpath(root + "/css");
        // Only the name is set here and no such file is written. A test that wants the document in
        // its request calls install() itself.
        doc.FileName = root + "/css/main.css";
    }
    void TearDown() override
    {
        // The readers and the document access are reset too, since a test may have left lambdas or
        // its own fake document there. The options come last, so the saved copy has the final word
        // over anything set before.
        aitest::resetAIState();
        ai::ResetDocumentAccess();
        foundation::Options = saved;
    }
    // Makes the fixture's folder the open project, so paths are shown relative to it: main.css
    // goes out as css/main.css. Without this call the same document is sent with its full path.
    void useProject()
    {
        // The reader is stored globally and outlives this call, so it captures a copy of the path
        // and not the fixture.
        const QString r = root;
        ai::SetAIProjectReader([r] {
            ai::TAIProject p;
            p.Name = "site";
            p.RootFolder = r;
            return std::optional<ai::TAIProject>(p);
        });
    }
    // Creates the parent folders first, so a test can ask for img/dot.png without preparing img.
    // Returns the path to attach.
    QString file(const QString &Relative, const QByteArray &Bytes)
    {
        const QString path = QDir(root).filePath(Relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return testing_support::writeFile(path, Bytes);
    }
    // Parsing throws on malformed JSON, so a broken body fails the test here and not in a later
    // comparison.
    static json body(const ai::TAssembledRequest &R) { return json::parse(R.Body.constData()); }

    QTemporaryDir dir;
    QString root;
    aitest::TFakeDocument doc;
    // The options as they were before SetUp changed them.
    foundation::TProgramOptions saved;
};

} // namespace

// Each case builds one body from a history, a document, attached files and a
// model, and compares it with the JSON the service must receive. "$SYSTEM" in
// an expectation stands for whatever system message the case's settings make
// (the system message has tests of its own below).
TEST_F(AIPromptTest, RequestBodiesForHistoriesSelectionsAttachmentsAndModels)
{
    // The steps are functions so that each runs only when its case comes up: Setup after the state
    // was reset, Items next, as it may write the files it attaches, and Expected last.
    struct Case {
        const char *Name;
        std::function<void()> Setup;
        std::function<ai::TAIRequestQueue()> Items;
        std::function<QString()> Expected;
    };
    // The simplest request, shared by the cases that vary only the settings.
    const auto bareNew = [] {
        return ai::TAIRequestQueue{
            item("Why is the sky blue?", ai::TAIHistoryMode::ahmNewConversation)};
    };
    const std::vector<Case> cases = {
        {"a new question without document on a model without tools", [] {}, bareNew,
         [] {
             // The question stands in batch_items and not in messages; a new conversation has only
             // the system message there. With no token stored, the token member is absent and not
             // empty.
             return R"({"batch_items":[{"prompt":"Why is the sky blue?","action":"ask"}],)"
                    R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,)"
                    R"("language":"English","messages":[{"role":"system","content":"$SYSTEM"}]})";
         }},
        {"a stored token travels in the body",
         [] { foundation::Options.Tools.AccountToken = "tok-1"; }, bareNew,
         [] {
             return R"({"batch_items":[{"prompt":"Why is the sky blue?","action":"ask"}],)"
                    R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,)"
                    R"("language":"English","token":"tok-1","messages":[{"role":"system","content":"$SYSTEM"}]})";
         }},
        {"a follow-up keeps the history and sends the selection of a project file with tools",
         [this] {
             // This model can use tools, which is why the body ends with a tools member.
             foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
             // The history already starts with a system message, so "S" goes out as stored and no
             // new one is built.
             ai::SetAIHistory({promptMsg("system", "S"), promptMsg("user", "Q1"), promptMsg("assistant", "A1")});
             doc.Selection = "a { color: red }";
             // Becomes selcode_line 4 in the body; the line is sent here because tools are offered
             // and reading is permitted.
             doc.Top = 4;
             doc.install();
             useProject();
         },
         [] { return ai::TAIRequestQueue{item("And this?", ai::TAIHistoryMode::ahmContinueLast)}; },
         [] {
             return R"({"batch_items":[{"prompt":"And this?","action":"ask"}],)"
                    R"("selcode":"a { color: red }","selcode_filename":"css\/main.css","selcode_line":4,)"
                    R"("engine":"OpenAI GPT Luna","vers":"2","queue":true,"language":"English",)"
                    R"("messages":[{"role":"system","content":"S"},{"role":"user","content":"Q1"},)"
                    R"({"role":"assistant","content":"A1"}],"tools":"$TOOLS"})";
         }},
        {"without read permission the selection's line stays out",
         [this] {
             foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
             // The first value is the read permission. With it at 0 the line number 9 is dropped,
             // although the selection, its file name and the remaining tools still go out.
             ai::SetToolPermissionsReader([] { return ai::TToolPermissions{0, 1, 1, 1}; });
             // A history without a system message is continued as it is: the expected messages
             // hold the assistant's line alone.
             ai::SetAIHistory({promptMsg("assistant", "A1")});
             doc.Selection = "b";
             doc.Top = 9;
             doc.install();
         },
         [] { return ai::TAIRequestQueue{item("More", ai::TAIHistoryMode::ahmContinueLast)}; },
         [this] {
             // No project is set, so the file name is the full path. Its slashes are escaped to
             // look like the real body, but both spellings parse to the same text.
             return QString(
                        R"({"batch_items":[{"prompt":"More","action":"ask"}],)"
                        R"("selcode":"b","selcode_filename":"%1",)"
                        R"("engine":"OpenAI GPT Luna","vers":"2","queue":true,"language":"English",)"
                        R"("messages":[{"role":"assistant","content":"A1"}],"tools":"$TOOLS"})")
                 .arg(QString(doc.FileName).replace("/", "\\/"));
         }},
        {"an attached text file and an image: the text once, the image as a part",
         [this] { useProject(); },
         [this] {
             // The history is empty here, and continuing it still produces a system message, as
             // for a new conversation. The tools are switched off on the item itself.
             return ai::TAIRequestQueue{
                 item("Look", ai::TAIHistoryMode::ahmContinueLast, false,
                      {file("css/a.css", "p{}\n"), file("img/dot.png", "PNG")})};
         },
         [this] {
             // The image part comes before the text part, and its data is the base64 of the three
             // bytes written to the file; the type follows the extension, as the bytes are no real
             // picture. The text file's single line feed arrives as CR LF. The heading says
             // "files" because two were attached, although the block holds only the text one.
             return QString(
                        R"({"batch_items":[{"prompt":"Look","action":"ask"}],"selcode":"",)"
                        R"("engine":"OpenAI GPT-4o mini","vers":"2","queue":true,"language":"English",)"
                        R"("messages":[{"role":"system","content":"$SYSTEM"},)"
                        R"({"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image\/png","data":"UE5H","path":"%1"}},)"
                        R"({"type":"text","text":"Included full content of files:\n\r---\r\ncss\/a.css\r\n---\r\np{}\r\n\r\n---"}],)"
                        R"("client_meta":{"is_file_content":true}}]})")
                 .arg(QString(root + "/img/dot.png").replace("/", "\\/"));
         }},
        {"a tool result with only a text file is an ordinary file message",
         [] { ai::SetAIHistory({promptMsg("assistant", "A")}); },
         [this] {
             // The prompt of a tool result is itself JSON text, so it appears in the body as a
             // string with escaped quotes.
             auto i = item(R"({"tool_use_id":"t1","content":"ok","is_error":false})",
                           ai::TAIHistoryMode::ahmContinueLast, true,
                           {file("notes.txt", "one\r\ntwo")}, ai::aiToolResult);
             return ai::TAIRequestQueue{i};
         },
         [] {
             // With no image the file message has a plain string as content, not an array of
             // parts, and the tool item gets no content member. The client_meta flag marks the
             // message as file text and not something the user typed.
             return R"({"batch_items":[{"prompt":"{\"tool_use_id\":\"t1\",\"content\":\"ok\",\"is_error\":false}","action":"tool"}],)"
                    R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,"language":"English",)"
                    R"("messages":[{"role":"assistant","content":"A"},)"
                    R"({"role":"user","content":"Included full content of file:\n\r---\r\nnotes.txt\r\n---\r\none\r\ntwo\r\n\r\n---","client_meta":{"is_file_content":true}}]})";
         }},
        {"a tool result with an image carries it as batch item content",
         [] { ai::SetAIHistory({promptMsg("assistant", "A")}); },
         [this] {
             // The same kind of item with an image in place of the text file.
             return ai::TAIRequestQueue{item(R"({"tool_use_id":"t2","content":"see image"})",
                                             ai::TAIHistoryMode::ahmContinueLast, true,
                                             {file("shot.gif", "GIF")}, ai::aiToolResult)};
         },
         [this] {
             // The image stays in the batch item beside the tool result it belongs to, so no file
             // message is added and messages holds just the old history.
             return QString(
                        R"({"batch_items":[{"prompt":"{\"tool_use_id\":\"t2\",\"content\":\"see image\"}","action":"tool",)"
                        R"("content":[{"type":"image","source":{"type":"base64","media_type":"image\/gif","data":"R0lG","path":"%1"}}]}],)"
                        R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,"language":"English",)"
                        R"("messages":[{"role":"assistant","content":"A"}]})")
                 .arg(QString(root + "/shot.gif").replace("/", "\\/"));
         }},
        {"a batch is cut at its last new conversation",
         [] { ai::SetAIHistory({promptMsg("assistant", "old")}); },
         [] {
             // The last new conversation is C, the third item. A and B before it are dropped along
             // with the stored history, and D continues C.
             return ai::TAIRequestQueue{item("A", ai::TAIHistoryMode::ahmNewConversation),
                                        item("B", ai::TAIHistoryMode::ahmContinueLast),
                                        item("C", ai::TAIHistoryMode::ahmNewConversation),
                                        item("D", ai::TAIHistoryMode::ahmContinueLast)};
         },
         [] {
             return R"({"batch_items":[{"prompt":"C","action":"ask"},{"prompt":"D","action":"ask"}],)"
                    R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,)"
                    R"("language":"English","messages":[{"role":"system","content":"$SYSTEM"}]})";
         }},
        {"a Claude model gets the second form, filtered to what browsing allows",
         [] {
             foundation::Options.Tools.AIEngine = "Claude Sonnet thinking";
             // Only the fourth value, browsing, is on. That alone is enough for a tools member,
             // filtered down to what it permits.
             ai::SetToolPermissionsReader([] { return ai::TToolPermissions{0, 0, 0, 2}; });
         },
         bareNew,
         [] {
             return R"({"batch_items":[{"prompt":"Why is the sky blue?","action":"ask"}],)"
                    R"("selcode":"","engine":"Claude Sonnet thinking","vers":"2","queue":true,)"
                    R"("language":"English","messages":[{"role":"system","content":"$SYSTEM"}],"tools":"$TOOLS"})";
         }},
        {"with every permission off no tools are offered",
         [] {
             foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
             // Compared with the case above, the last value is 0 as well, and the tools member
             // disappears altogether instead of becoming an empty array.
             ai::SetToolPermissionsReader([] { return ai::TToolPermissions{0, 0, 0, 0}; });
         },
         bareNew,
         [] {
             return R"({"batch_items":[{"prompt":"Why is the sky blue?","action":"ask"}],)"
                    R"("selcode":"","engine":"OpenAI GPT Luna","vers":"2","queue":true,)"
                    R"("language":"English","messages":[{"role":"system","content":"$SYSTEM"}]})";
         }},
        {"an unanswered tool call is answered before the user's message",
         [] {
             // The assistant made two calls, c1 and c2. One has its name inside a function object
             // and the other directly on the call, so both shapes must be understood.
             ai::TAIMessage a = promptMsg("assistant", "");
             a.tool_use = json::parse(
                 R"([{"id":"c1","function":{"name":"read_file"}},{"id":"c2","name":"glob"}])");
             ai::SetAIHistory({a});
         },
         [] {
             // Only c2 has an answer waiting in the batch.
             return ai::TAIRequestQueue{item(R"({"tool_use_id":"c2","content":"x"})",
                                             ai::TAIHistoryMode::ahmContinueLast, true, {},
                                             ai::aiToolResult)};
         },
         [] {
             // An answer for c1 is made up and put first, with the name taken from the nested
             // function object. It says the call was cancelled but is not marked as an error. The
             // real answer for c2 follows unchanged.
             return R"({"batch_items":[{"prompt":"{\"tool_use_id\":\"c1\",\"name\":\"read_file\",\"content\":\"Request cancelled by user before it was executed.\",\"is_error\":false}","action":"tool"},)"
                    R"({"prompt":"{\"tool_use_id\":\"c2\",\"content\":\"x\"}","action":"tool"}],)"
                    R"("selcode":"","engine":"OpenAI GPT-4o mini","vers":"2","queue":true,"language":"English",)"
                    R"("messages":[{"role":"assistant","content":"","tool_use":[{"id":"c1","function":{"name":"read_file"}},{"id":"c2","name":"glob"}]}]})";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once for the whole table, so each case repeats its reset; otherwise the
        // history, readers or model of one case would leak into the next. Setup comes after the
        // defaults so that it can override them.
        aitest::resetAIState();
        foundation::Options = saved;
        foundation::Options.Tools.AIEngine = "OpenAI GPT-4o mini";
        foundation::Options.Tools.AccountToken.clear();
        foundation::Options.Tools.AIUserContext.clear();
        foundation::Options.InterfaceLanguage = "English";
        c.Setup();
        // The items are built before the assembling starts, so attached files are on disk when it
        // reads them.
        const ai::TAssembledRequest r = ai::AssembleAIRequest(c.Items());
        json got = body(r);
        json expected = json::parse(c.Expected().toStdString());
        // The system text is copied from the result into the expectation, which leaves its place
        // and role to be checked here and its wording to the tests below.
        if (expected["messages"][0].value("content", json()) == "$SYSTEM") {
            ASSERT_EQ(got["messages"][0]["role"], "system");
            expected["messages"][0]["content"] = got["messages"][0]["content"];
        }
        // The expected tools are computed for the model and permissions now in force. A body with
        // tools that the case did not expect still fails, because the full comparison below sees
        // the extra member.
        if (expected.contains("tools") && expected["tools"] == "$TOOLS") {
            ASSERT_TRUE(got.contains("tools"));
            const QString model = foundation::Options.Tools.AIEngine;
            expected["tools"] = json::parse(
                ai::FilterToolsByPermission(ai::ToolSchemasFor(model), model).toStdString());
        }
        // Comparing the written text and not the values makes the order of members count too.
        EXPECT_EQ(got.dump(), expected.dump());
        // Every body is ASCII.
        for (const char ch : r.Body)
            ASSERT_TRUE(uchar(ch) < 128) << c.Name;
    }
}

TEST_F(AIPromptTest, ANewConversationResetsTheStateAndTitlesIt)
{
    // These four lines leave something of an old conversation in each place that must be cleared:
    // history, sent files, current file name and queue.
    ai::SetAIHistory({promptMsg("assistant", "old")});
    ai::FilesSent() << "/old/file.css";
    foundation::Options.Tools.AICurrentConversationFile = "20250101_101010.json.gz";
    ai::EnqueueAIRequest(item("queued", ai::TAIHistoryMode::ahmContinueLast));
    const QString a = file("a.css", "x{}");
    // The prompt has outer spaces, a line break and a run of spaces, which the title below must
    // smooth out.
    const auto r = ai::AssembleAIRequest(
        {item("  Make\r\nit   blue ", ai::TAIHistoryMode::ahmNewConversation, true, {a})});
    EXPECT_TRUE(r.NewConversation);
    EXPECT_TRUE(ai::AIHistory().isEmpty()); // the stored history waits for the answer
    // The old path is gone and the new attachment is already noted, so the list describes the new
    // conversation only.
    EXPECT_EQ(ai::FilesSent(), QStringList{a});
    EXPECT_TRUE(ai::QueuedAIRequests().isEmpty());
    EXPECT_TRUE(foundation::Options.Tools.AICurrentConversationFile.isEmpty());
    // The ends are trimmed and each run of white space, the CR LF included, becomes one space.
    EXPECT_EQ(ai::ChatHistory().GetConversationTitle(), "Make it blue");
    EXPECT_TRUE(ai::ChatHistory().Recording());
}

TEST_F(AIPromptTest, AttachmentsAreReadSafely)
{
    QString text, why;
    // Legacy single-byte text is decoded, not sent as broken UTF-8.
    ASSERT_TRUE(ai::ReadAttachmentText(file("latin.css", "/* caf\xE9 */"), text, why));
    // The byte E9 followed by a space is not valid UTF-8, so the reader falls back to a
    // single-byte encoding, where E9 is é.
    EXPECT_EQ(text, QString::fromUtf8("/* café */"));
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end. The first two bytes are the mark of little-endian UTF-16 and do not become part of the
    // text.
    ASSERT_TRUE(
        ai::ReadAttachmentText(file("u16.txt", QByteArray("\xFF\xFEh\0i\0", 6)), text, why));
    EXPECT_EQ(text, "hi");
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape before it. The eight bytes include two zeros and no byte order mark.
    EXPECT_FALSE(ai::ReadAttachmentText(file("app.bin", QByteArray("\x7F"
                                                                   "ELF\0\0\x01\x02",
                                                                   8)),
                                        text, why));
    EXPECT_EQ(why, "it is a binary file");
    // One byte over the limit is enough to be refused.
    EXPECT_FALSE(ai::ReadAttachmentText(
        file("big.css", QByteArray(ai::kMaxAttachmentBytes + 1, 'a')), text, why));
    EXPECT_TRUE(why.contains("larger than"));
    // A missing file is refused as well; its reason is not checked.
    EXPECT_FALSE(ai::ReadAttachmentText(root + "/missing.css", text, why));

    // A refused file leaves the block with a line saying why; the others go.
    QStringList refused;
    // Three outcomes in one call: ok.css is included, app.bin (written above) is refused, and
    // gone.css does not exist.
    const QString block = ai::BuildFileContentsBlock(
        {file("ok.css", "a{}"), root + "/app.bin", root + "/gone.css"}, root, &refused);
    // The content has no line break at its end, yet the block closes with an empty line before the
    // dashes, just as for a file that has one.
    EXPECT_EQ(block, "---\r\nok.css\r\n---\r\na{}\r\n\r\n---");
    // The missing file is skipped without an entry; only the binary one is reported.
    EXPECT_EQ(refused, QStringList{"app.bin was not sent: it is a binary file"});

    // The same refusal seen from the whole request: the file's bytes stay out of the body, and the
    // reason travels back in Refused while the request is still built.
    const auto r = ai::AssembleAIRequest(
        {item("x", ai::TAIHistoryMode::ahmNewConversation, false, {root + "/app.bin"})});
    EXPECT_FALSE(r.Body.contains("ELF"));
    EXPECT_EQ(r.Refused.size(), 1);
}

TEST_F(AIPromptTest, SmallPieces)
{
    // The limit is inclusive: 100000 characters pass untouched, and one more brings the cut and
    // the note.
    EXPECT_EQ(ai::LimitSelectionText(QString(100000, 'x')).size(), 100000);
    const QString cut = ai::LimitSelectionText(QString(100001, 'x'));
    EXPECT_TRUE(cut.endsWith("\r\n[Selection truncated from 100001 to 100000 characters]"));
    // The first CR belongs to the note, so its index shows that exactly 100000 characters of the
    // selection were kept.
    EXPECT_EQ(cut.indexOf('\r'), 100000);

    struct PathCase {
        const char *Path, *Root, *Shown;
    };
    // A path below the root is shown relative to it, with or without a slash at the root's end,
    // and backslashes become slashes. Outside the root, or with an empty root, only the file name
    // is left.
    for (const PathCase &c :
         {PathCase{"/proj/sub/a.css", "/proj", "sub/a.css"},
          PathCase{"/proj/sub/a.css", "/proj/", "sub/a.css"},
          PathCase{"/proj/sub/a.css", "/x", "a.css"}, PathCase{"/proj/sub/a.css", "", "a.css"},
          PathCase{"C:\\Proj\\sub\\a.css", "C:\\Proj", "sub/a.css"},
          PathCase{"/Proj/a.css", "/proj", "a.css"}})
        EXPECT_EQ(ai::DisplayPath(c.Path, c.Root), c.Shown) << c.Path << " in " << c.Root;

    const QString a = file("a.css", "");
    // A file that does not exist is left out of the list, while an empty one is named.
    EXPECT_EQ(ai::BuildFileNameList({a, root + "/none.css"}, root), "- a.css");

    // The type comes from the name alone, regardless of letter case, as x.JPEG shows. SVG gets the
    // general type like CSS, so it does not count as an image.
    for (const auto &[name, type] :
         QList<std::pair<const char *, const char *>>{{"x.JPEG", "image/jpeg"},
                                                      {"x.jpg", "image/jpeg"},
                                                      {"x.png", "image/png"},
                                                      {"x.gif", "image/gif"},
                                                      {"x.webp", "image/webp"},
                                                      {"x.pdf", "application/pdf"},
                                                      {"x.svg", "application/octet-stream"},
                                                      {"x.css", "application/octet-stream"}})
        EXPECT_EQ(ai::AttachmentMediaType(name), QString::fromLatin1(type)) << name;
    EXPECT_TRUE(ai::IsImageOrPdfFile("/a/b.WebP"));
    // Unlike the check above, which looks only at the name, this one wants the file to exist.
    EXPECT_FALSE(ai::HasImageOrPdfFiles({root + "/missing.png"}));

    // A stored content-part array loses its data on saving, and takes it
    // back from the file while the file exists.
    const QString png = file("p.png", "PNG");
    // The missing picture gets no part, so the array holds two: the image at index 0 and the text
    // at index 1.
    const QString stored = QString::fromLatin1(
        ai::WriteJson(ai::BuildMultimodalContent({png, root + "/gone.png"}, "hello", root)));
    EXPECT_TRUE(ai::IsMultimodalContent(stored));
    // Brackets and the word "type" are not enough; this text is not valid JSON, so it is treated
    // as ordinary text.
    EXPECT_FALSE(ai::IsMultimodalContent("[\"type\":\"text\"]"));
    // Only the bulky data goes; the media type stays, and the image can be read again later.
    const QString stripped = ai::StripMultimodalData(stored);
    EXPECT_FALSE(stripped.contains("UE5H"));
    EXPECT_TRUE(stripped.contains("image\\/png"));
    EXPECT_EQ(ai::StripMultimodalData("plain text"), "plain text");
    const auto refreshed = ai::RefreshMultimodalContent(stripped);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ((*refreshed)[0]["source"]["data"], "UE5H");
    EXPECT_EQ((*refreshed)[1]["text"], "hello");
    QFile::remove(png);
    // The same stripped text gave two parts before the file was removed and now gives only the
    // greeting.
    EXPECT_EQ(ai::RefreshMultimodalContent(stripped)->size(), 1u); // the image went with its file
    EXPECT_EQ(ai::RefreshMultimodalContent(stored)->size(), 2u);   // unless it kept its data
}

TEST_F(AIPromptTest, SystemMessageFollowsTheSituation)
{
    // An analysis with every field empty, as when none was made.
    const ai::TPromptMetaAnalysisResult none;
    // Tools not offered on a model that could use them: the user turned them off.
    foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
    ai::SetToolPermissionsReader([] { return ai::TToolPermissions{0, 0, 0, 0}; });
    QString s = ai::BuildSystemPrompt(ai::aiAsk, false, none, "", std::nullopt, "");
    // This model could use tools, so it is told why it has none.
    EXPECT_TRUE(s.endsWith("\r\n\r\nIMPORTANT: User has configured to disable AI tools for reading "
                           "and writing files. Work with the provided context only.\r\n\r\nReturn "
                           "responses as markdown. Skip introductions and flavor text."));
    foundation::Options.Tools.AIEngine = "OpenAI GPT-4o mini";
    // The same permissions on a model without tools give no such notice, as there is nothing the
    // user has switched off for it.
    EXPECT_EQ(ai::BuildSystemPrompt(ai::aiAsk, false, none, "", std::nullopt, ""), kBareSystem);

    // With tools: the document and its tabs, the rules and the special tags.
    ai::SetToolPermissionsReader({});
    doc.Selection = "p{}";
    doc.install();
    s = ai::BuildSystemPrompt(ai::aiAsk, true, none, "[x]", std::nullopt, "");
    // The document's full name appears twice, as current file and as the only open tab.
    EXPECT_TRUE(s.contains("<IDE_Context>\r\n<IDE_Environment_Details>\r\n# Current file name\r\n" +
                           doc.FileName + "\r\n\r\n# Open tabs\r\n" + doc.FileName +
                           "\r\n</IDE_Environment_Details>\r\n</IDE_Context>"));
    // This rule is there because the fake document has a selection.
    EXPECT_TRUE(s.contains("\r\n- Code selected: start with the selection"));
    // The apostrophe is the typographic one, U+2019; an ASCII apostrophe in the message would not
    // match.
    EXPECT_TRUE(s.contains(QString("what was done and what") + QChar(0x2019) + "s next."));
    EXPECT_TRUE(
        s.contains("Always use these special tags to enhance user experience when applicable."));

    // Without tools, the lines the meta-analysis asks for.
    ai::TPromptMetaAnalysisResult meta;
    meta.QuestionNature = "programming_general";
    // This answer is what brings the file's name, type and language into the context. Without
    // tools the short name main.css is used, not the full path.
    meta.CurrentFilenameNeeded = "essential";
    foundation::Options.Tools.AIUserContext = "Use tabs.";
    s = ai::BuildSystemPrompt(ai::aiAsk, false, meta, "", std::nullopt, "");
    EXPECT_TRUE(s.contains("<IDE_Context>\r\nCurrent file name: main.css\r\nCurrent file type: "
                           "CSS\r\nCurrent language: CSS</IDE_Context>"));
    // The user's own text brings with it a rule on how to apply it.
    EXPECT_TRUE(s.contains("<User_Preferences>Use tabs.</User_Preferences>\r\nApply contexts "
                           "appropriately:\r\n* User Preferences:"));
    // A general programming question with an empty prompt must not carry the long list of settings
    // pages.
    EXPECT_FALSE(s.contains("<preferences_dialog_pages>"));

    // A question about the editor itself brings its menus and settings pages,
    // whether the meta-analysis says so or the question names the editor.
    for (const auto &[nature, prompt] :
         {std::pair{QString("how_to_use_ide"), QString("where do I set tabs?")},
          std::pair{QString("programming_general"), QString("How do I fold code in the Editor?")},
          std::pair{QString(), QString("Does Corvane validate CSS?")}}) {
        // Only the nature changes from round to round; the other answers and the user's text stay
        // as set above.
        meta.QuestionNature = nature;
        s = ai::BuildSystemPrompt(ai::aiAsk, false, meta, "", std::nullopt, prompt);
        EXPECT_TRUE(s.contains("\r\n<main_menu>\r\n")) << prompt.toStdString();
        const qsizetype pages = s.indexOf("<preferences_dialog_pages>\r\n");
        // Stops here if the opening tag is missing, since its index of -1 would make the order
        // check below pass for any closing tag.
        ASSERT_GE(pages, 0) << prompt.toStdString();
        EXPECT_TRUE(s.indexOf("</preferences_dialog_pages>") > pages);
        EXPECT_TRUE(s.contains("Text Editor")) << prompt.toStdString();
    }
}

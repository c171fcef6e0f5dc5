/*
 * Holds the running AI conversation as shared state behind accessor functions: the messages kept
 * for the model, the list of sent files and the manager of the chat's own history. From that state
 * it builds transcripts, a compression request and the files on disk. A saved conversation is a
 * pair, the manager's file and a companion with the model's messages and sent files, beside an
 * index of titles. Loading reads the manager's file first and the companion second, then has the
 * panel redraw. The date in a file's name decides when old pairs are removed, so saving and
 * clean-up must agree on its form.
 */
#include "ai/conversation/aiconversation.h"

#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "ai/prompt/aiprompt.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace ai {

namespace {

const QString CRLF = QStringLiteral("\r\n");

std::string utf8(const QString &Text)
{
    return Text.toStdString();
}

// File contents travel as user messages of their own, placed before the question they belong to.
// Role alone therefore does not mark a question the user typed.
bool isUserFileMessage(const TAIMessage &M)
{
    return M.role == u"user" && M.is_file_content;
}

// Tool results also come under the user role. An empty array counts as no results.
bool hasToolResults(const TAIMessage &M)
{
    return M.tool_response && M.tool_response->is_array() && !M.tool_response->empty();
}

// Returns a copy of the member. An absent, non-array or empty member all give nullopt, matching
// ApiHistoryToJson, which leaves empty arrays out.
std::optional<json> arrayMember(const json &Object, const char *Name)
{
    const auto it = Object.find(Name);
    if (it == Object.end() || !it->is_array() || it->empty())
        return std::nullopt;
    return *it;
}

// The contains() checks must come before each [], because [] on a const json object needs the key
// to exist. A malformed call gives an empty name, which editTool turns down.
QString functionName(const json &Call)
{
    if (Call.is_object() && Call.contains("function") && Call["function"].is_object() &&
        Call["function"].contains("name"))
        return JsonToQString(Call["function"]["name"]);
    return QString();
}

// Only calls to these two tools, and their results, are spelled out in the transcript. Calls to
// other tools are left out of it.
bool editTool(const QString &Name)
{
    return Name == u"apply_diff" || Name == u"write_entire_file";
}

void reportSaveFailure(const QString &Why)
{
    foundation::ReportWriteFailure(
        QStringLiteral("aichat"),
        QStringLiteral("The AI conversation could not be saved: %1").arg(Why));
}

} // namespace

// Built on first use and returned by reference, so callers change the one shared list. Copy it
// before work that must not touch the live conversation.
TAIMessagesHistory &AIHistory()
{
    static TAIMessagesHistory history;
    return history;
}

// Copies into the existing list, so a reference to the list itself stays good, while references to
// single messages in it do not.
void SetAIHistory(const TAIMessagesHistory &Messages)
{
    if (&Messages == &AIHistory())
        return;
    AIHistory() = Messages;
}

// Drops just the optional JSON parts; role, content, thought and the file flag stay as they are.
void FreeMessageJson(TAIMessage &Message)
{
    Message.tool_use.reset();
    Message.tool_response.reset();
    Message.thinking_blocks.reset();
    Message.meta.reset();
    Message.client_meta.reset();
}

// N is clamped to the history's length: with 4 messages, -3 gives an empty list and 10 gives all
// 4. The result is a copy and the live history is not cut.
TAIMessagesHistory CopyHistoryPrefix(int N)
{
    return AIHistory().mid(0, qBound(0, N, int(AIHistory().size())));
}

// Finds the question by position first and by text second, and returns what came before it. Index
// counts typed questions from 0, passing over tool results and file messages. With system, file,
// "A", answer, "B", asking for "B" at 1 returns the first four messages, and "A" at 0 returns just
// the system message. If nothing matches, the whole history comes back.
TAIMessagesHistory HistoryBeforeUserMessage(const QString &Text, int Index)
{
    const TAIMessagesHistory &h = AIHistory();
    const QString wanted = Text.trimmed();
    // Moves the cut in front of the files attached to the question, so that they go with it and do
    // not stay behind as files of no question.
    const auto backOverFiles = [&h](int j) {
        while (j > 0 && isUserFileMessage(h.at(j - 1)))
            --j;
        return j;
    };
    if (Index >= 0) {
        int count = 0;
        for (int i = 0; i < h.size(); ++i) {
            const TAIMessage &m = h.at(i);
            if (m.role != u"user" || hasToolResults(m) || m.is_file_content)
                continue;
            if (count == Index) {
                // The position counts only if the text there agrees, ignoring outer spaces.
                // Otherwise the loop ends and the search by text takes over.
                if (m.content.trimmed() == wanted)
                    return CopyHistoryPrefix(backOverFiles(i));
                break;
            }
            ++count;
        }
    }
    // Runs from the newest message back, so a question asked twice resolves to its later
    // occurrence.
    for (int i = int(h.size()) - 1; i >= 0; --i) {
        const TAIMessage &m = h.at(i);
        if (m.role == u"user" && !hasToolResults(m) && m.content.trimmed() == wanted)
            return CopyHistoryPrefix(backOverFiles(i));
    }
    return h;
}

// Goes by role alone, so file messages and tool results are counted too, unlike the count in
// HistoryBeforeUserMessage.
int CountUserMessages(const TAIMessagesHistory &Messages)
{
    int n = 0;
    for (const TAIMessage &m : Messages)
        if (m.role == u"user")
            ++n;
    return n;
}

QStringList &FilesSent()
{
    static QStringList files;
    return files;
}

// Keeps the first position of a path and ignores repeats. The comparison is exact, so paths that
// differ in case are separate entries.
void AddSentFile(const QString &Path)
{
    if (!FilesSent().contains(Path))
        FilesSent() << Path;
}

TAIChatHistoryManager &ChatHistory()
{
    static TAIChatHistoryManager manager;
    return manager;
}

// Makes a one-line title of at most 123 characters: 120 of text and three dots when it was cut. A
// text of exactly 120 stays whole.
QString MakeConversationTitle(const QString &Text)
{
    QString t = Text.trimmed();
    t.replace(CRLF, QStringLiteral(" "));
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    // One pass only halves a run of spaces, hence the loop: five spaces become three, then two,
    // then one.
    while (t.contains(QStringLiteral("  ")))
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (t.size() > 120)
        t = t.left(120) + QStringLiteral("...");
    return t;
}

// Writes the conversation as text for the compression prompt. Attached files shrink to their
// names, while edit calls and their results are added in full below the message they belong to.
QString ConversationToText(const TAIMessagesHistory &Messages)
{
    QStringList parts;
    // Only a system message in first place is skipped; one further on is written with its own
    // header.
    const int start = !Messages.isEmpty() && Messages.first().role == u"system" ? 1 : 0;
    const QString sep = QStringLiteral("---") + CRLF;
    for (int i = start; i < Messages.size(); ++i) {
        const TAIMessage &m = Messages.at(i);
        QString header;
        if (m.role == u"user")
            header = QStringLiteral("**User:**") + CRLF;
        else if (m.role == u"assistant")
            header = QStringLiteral("**Assistant:**") + CRLF;
        else if (m.role == u"system")
            header = QStringLiteral("**System:**") + CRLF;
        QString body = m.content;
        if (m.role == u"user" && m.content.contains(foundation::strAddedFiles)) {
            QStringList names;
            qsizetype at = m.content.indexOf(sep);
            // A file's name stands between two separator lines. The loop collects each name and
            // jumps on, and a name without its closing separator ends the search.
            while (at >= 0) {
                const qsizetype from = at + sep.size();
                const qsizetype end = m.content.indexOf(CRLF + sep, from);
                if (end < 0)
                    break;
                names << m.content.mid(from, end - from);
                // Past the separator that closes the name, into the file's text.
                at = m.content.indexOf(sep, end + 10);
            }
            // When no name could be read, the message keeps its full content.
            if (!names.isEmpty()) {
                QStringList lines;
                for (const QString &n : names)
                    lines << QStringLiteral("- ") + n;
                body = foundation::strFilesWereAttached + CRLF + lines.join(CRLF);
            }
        }
        QStringList entries;
        if (m.role == u"assistant" && m.tool_use && m.tool_use->is_array())
            for (const json &call : *m.tool_use) {
                // A name that passes editTool also proves that the call and its "function" are
                // objects, which value() and [] below rely on.
                const QString name = functionName(call);
                if (!editTool(name))
                    continue;
                entries << foundation::FormatText(foundation::strTool,
                                                  {name, JsonToQString(call.value("id", json()))}) +
                               CRLF + JsonToQString(call["function"].value("arguments", json()));
            }
        // A result carries only the id of its call, so the tool's name is looked up in the message
        // just before. A result "t1" is written only if that message holds an edit call with id
        // "t1".
        if (m.role == u"user" && hasToolResults(m) && i > 0) {
            const TAIMessage &prev = Messages.at(i - 1);
            for (const json &r : *m.tool_response) {
                if (!r.is_object() || !r.contains("tool_use_id"))
                    continue;
                const QString id = JsonToQString(r["tool_use_id"]);
                if (!prev.tool_use || !prev.tool_use->is_array())
                    continue;
                for (const json &call : *prev.tool_use) {
                    const QString name = functionName(call);
                    // The is_object() test has to stay first, since value() throws on anything but
                    // an object.
                    if (!call.is_object() || JsonToQString(call.value("id", json())) != id ||
                        !editTool(name) || !r.contains("content") || !r["content"].is_string())
                        continue;
                    entries << foundation::FormatText(foundation::strToolResponseFor, {name, id}) +
                                   CRLF + JsonToQString(r["content"]);
                }
            }
        }
        if (!entries.isEmpty())
            body += CRLF + entries.join(CRLF + CRLF);
        parts << header + body;
    }
    return parts.join(CRLF + CRLF);
}

namespace {

// The text ends with the opening conversation tag; BuildCompressionPrompt adds the conversation
// and the closing tag, so the tag's name must change in both places together.
QString summaryInstructions()
{
    // Neighbouring literals without a comma between them form one line of the prompt. A lost comma
    // would join two lines without any error.
    const QStringList lines = {
        "Your task is to create a detailed summary of the conversation so far, paying close "
        "attention to the user's explicit requests and your previous actions.",
        "This summary should be thorough in capturing technical details, code patterns, and "
        "architectural decisions that would be essential for continuing the work without "
        "losing context.",
        "",
        "Before providing your final summary, wrap your analysis in <analysis> tags to organize "
        "your thoughts and ensure you've covered all necessary points. In your analysis process:",
        "",
        "1. Chronologically analyze each message and section of the conversation. For each "
        "section thoroughly identify:",
        "   - The user's explicit requests and intents",
        "   - Your approach to addressing the user's requests",
        "   - Key decisions, technical concepts and code patterns",
        "   - Specific details like file names, full code snippets, function signatures, file "
        "edits, etc.",
        "2. Double-check for technical accuracy and completeness, addressing each required "
        "element thoroughly.",
        "",
        "Your summary should include the following sections:",
        "",
        "1. Primary Request and Intent: Capture all of the user's explicit requests and intents "
        "in detail",
        "2. Key Technical Concepts: List all important technical concepts, technologies, and "
        "frameworks discussed.",
        "3. Files and Code Sections: Enumerate specific files and code sections examined, "
        "modified, or created. Include full code snippets where applicable.",
        "4. Problem Solving: Document problems solved and any ongoing troubleshooting efforts.",
        "5. Pending Tasks: Outline any pending tasks that you have explicitly been asked to work "
        "on.",
        "6. Current Work: Describe in detail precisely what was being worked on immediately "
        "before this summary request.",
        "7. Optional Next Step: List the next step that you will take that is related to the "
        "most recent work you were doing.",
        "",
        "Please follow this output format exactly: first the <analysis> block, then the "
        "structured summary with sections 1 to 7, with precision and thoroughness.",
        "",
        "At the very end, add a brief natural message for the user inside <display_summary> "
        "tags that recaps the work so far and what comes next. It is shown to the user after "
        "the compression. For example:",
        "<display_summary>We refactored the navigation styles into nav.css and fixed the "
        "mobile menu; next we will check the footer layout.</display_summary>",
        "",
        "Here is the conversation to summarize:",
        "",
        "<conversation_to_compress>",
    };
    return lines.join(CRLF) + CRLF;
}

} // namespace

// Puts together the instructions, the transcript and, if files were sent, the rules for listing
// them in the summary.
QString BuildCompressionPrompt()
{
    QString T = ConversationToText(AIHistory());
    // The conversation may itself quote these tags, and a closing one would end the block early.
    // They are removed in any letter case.
    static const QRegularExpression tags(QStringLiteral("</?conversation_to_compress>"),
                                         QRegularExpression::CaseInsensitiveOption);
    T.remove(tags);
    const QString F = BuildFileNameList(FilesSent(), QString());
    QString prompt =
        summaryInstructions() + T + CRLF + QStringLiteral("</conversation_to_compress>");
    // The model is asked for a file list only when there are files to choose from.
    if (!F.isEmpty())
        prompt += CRLF + CRLF +
                  QStringLiteral("The following files were actually attached during this "
                                 "conversation:") +
                  CRLF + F + CRLF + CRLF +
                  QStringLiteral("IMPORTANT: For your final summary, include ONLY these attached "
                                 "files in the following XML format:") +
                  CRLF + QStringLiteral("<attached_files>") + CRLF +
                  QStringLiteral("<file relevance=\"essential|reference|completed|obsolete\" "
                                 "purpose=\"brief description\">") +
                  CRLF + QStringLiteral("path/filename.ext") + CRLF + QStringLiteral("</file>") +
                  CRLF + QStringLiteral("</attached_files>") + CRLF + CRLF +
                  QStringLiteral("Categories:") + CRLF +
                  QStringLiteral("- essential: needed for ongoing work (will be auto-reattached)") +
                  CRLF + QStringLiteral("- reference: may be needed for context") + CRLF +
                  QStringLiteral("- completed: task done, no longer needed") + CRLF +
                  QStringLiteral("- obsolete: superseded or irrelevant") + CRLF + CRLF +
                  QStringLiteral("Do NOT include any files that were merely mentioned in "
                                 "conversation but not actually attached.");
    return prompt;
}

// Queues a request for a summary and leaves the history itself unchanged here. An empty history
// queues nothing.
void CompressConversation()
{
    if (AIHistory().isEmpty())
        return;
    TAIRequestQueueItem item;
    item.Prompt = BuildCompressionPrompt();
    item.ShowPrompt = foundation::strSummarizingConversation;
    item.Action = aiCompress;
    // The conversation is already in the prompt as text, so the custom messages hold one short
    // system message in place of the history.
    item.HistoryMode = TAIHistoryMode::ahmCustom;
    TAIMessage system;
    system.role = QStringLiteral("system");
    system.content = QStringLiteral("You are AI assistant");
    item.CustomMessages = {system};
    EnqueueAIRequestFirst(item);
}

// The path ends with a slash because callers append file names to it directly. The folder is not
// created here.
QString ConversationFolder()
{
    const QString base = foundation::AppFolders.Base.isEmpty() ? platform::dataFolder()
                                                               : foundation::AppFolders.Base;
    return QDir(base).filePath(QStringLiteral("aichat")) + u'/';
}

// Writes the companion's content. Optional parts are written only when they hold something, and
// LoadCurrentConversation reads the same keys back, so a new field needs a change in both. The
// file flag gets no key of its own here; the loader takes it from client_meta.
json ApiHistoryToJson(const TAIMessagesHistory &Messages, const QStringList &Files)
{
    json list = json::array();
    for (const TAIMessage &m : Messages) {
        json o = json::object();
        o["role"] = utf8(m.role);
        // Multimodal content passes through StripMultimodalData first, so what is stored can
        // differ from what the live message holds.
        o["content"] =
            utf8(IsMultimodalContent(m.content) ? StripMultimodalData(m.content) : m.content);
        if (m.tool_use && m.tool_use->is_array() && !m.tool_use->empty())
            o["tool_use"] = *m.tool_use;
        if (m.tool_response && m.tool_response->is_array() && !m.tool_response->empty())
            o["tool_response"] = *m.tool_response;
        if (!m.thought.isEmpty())
            o["thought"] = utf8(m.thought);
        if (m.thinking_blocks && m.thinking_blocks->is_array() && !m.thinking_blocks->empty())
            o["thinking_blocks"] = *m.thinking_blocks;
        if (m.meta && m.meta->is_object())
            o["meta"] = *m.meta;
        if (m.client_meta && m.client_meta->is_object())
            o["client_meta"] = *m.client_meta;
        list.push_back(std::move(o));
    }
    json files = json::array();
    for (const QString &f : Files)
        files.push_back(utf8(f));
    json o = json::object();
    o["messages"] = std::move(list);
    o["files_sent"] = std::move(files);
    return o;
}

// Returns false without a report when there is nothing worth saving, and false with a report when
// a write fails. A given FileName is used for this save alone and does not become the current
// conversation.
bool SaveCurrentConversation(const QString &FileName)
{
    if (!ChatHistory().HasHistory())
        return false;
    // A conversation without a reply from the assistant is not saved.
    bool answered = false;
    for (const TAIMessage &m : AIHistory())
        if (m.role == u"assistant")
            answered = true;
    if (!answered)
        return false;
    // A reference to the option itself: assigning to current below changes the setting.
    QString &current = foundation::Options.Tools.AICurrentConversationFile;
    QString name;
    // Only the last part of the path is kept, so the file lands in the conversation folder
    // whatever directory was passed.
    if (!FileName.isEmpty())
        name = QFileInfo(FileName).fileName();
    else if (!current.isEmpty())
        name = current;
    else {
        // Saved at 14:07:09 on 5 March 2024, the name is "20240305_140709.json.gz".
        // ParseConversationFileTime reads the time back from it, so the pattern must not change on
        // its own.
        name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
               QStringLiteral(".json.gz");
        current = name;
        // Failing to store the setting must not stop the save: the name is already in current and
        // serves for this session.
        try {
            foundation::SaveAICurrentConversationFile();
        } catch (...) {
        }
    }
    const QString folder = ConversationFolder();
    QString why;
    if (!platform::ensurePrivateFolder(folder, &why)) {
        reportSaveFailure(why);
        return false;
    }
    if (!ChatHistory().SaveToFile(folder + name, &why)) {
        reportSaveFailure(why);
        return false;
    }
    UpdateConversationInIndex(folder + QStringLiteral("index.json"), name,
                              ChatHistory().GetConversationTitle(),
                              ChatHistory().History().ConversationStartTime);
    // The companion comes last. If it fails, the function returns false although the conversation
    // file has been written and the index updated.
    if (!WriteHistoryText(folder + GetApiHistoryFileName(name),
                          HistoryJsonText(ApiHistoryToJson(AIHistory(), FilesSent())), &why)) {
        reportSaveFailure(why);
        return false;
    }
    // Reached only when both files were written; it uses the same key as reportSaveFailure.
    foundation::WriteSucceeded(QStringLiteral("aichat"));
    return true;
}

// Restores the conversation named in the options. A damaged half takes the other aside with it,
// and the name is cleared so that the next save starts a new file.
void LoadCurrentConversation()
{
    QString &current = foundation::Options.Tools.AICurrentConversationFile;
    if (current.isEmpty())
        return;
    const QString folder = ConversationFolder();
    const QString file = folder + current;
    if (!QFileInfo::exists(file)) {
        current.clear();
        return;
    }
    try {
        ChatHistory().LoadFromFile(file);
    } catch (const std::exception &e) {
        ChatHistory().Clear();
        KeepDamagedFileAside(file, QString::fromStdString(e.what()));
        const QString companion = folder + GetApiHistoryFileName(current);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, companion + QStringLiteral(".damaged"));
        RemoveConversationFromIndex(folder + QStringLiteral("index.json"), current);
        // Cleared last, because the companion's name and the index entry are both found through
        // it.
        current.clear();
        return;
    }
    const QString companion = folder + GetApiHistoryFileName(current);
    // Without a companion, the manager keeps what it has loaded and the messages for the model
    // stay as they were.
    if (!QFileInfo::exists(companion))
        return;
    QByteArray text;
    QString why;
    std::optional<json> parsed;
    if (ReadHistoryText(companion, text, &why))
        parsed = ParseJson(text);
    else
        parsed.reset();
    if (!parsed || !parsed->is_object()) {
        // Both halves go aside together: one without the other cannot be
        // continued, but the user may still want what they hold.
        KeepDamagedFileAside(companion, why.isEmpty() ? QStringLiteral("not a JSON object") : why);
        QFile::rename(file, file + QStringLiteral(".damaged"));
        RemoveConversationFromIndex(folder + QStringLiteral("index.json"), current);
        ChatHistory().Clear();
        current.clear();
        return;
    }
    const json &o = *parsed;
    const auto messages = o.find("messages");
    if (messages == o.end() || !messages->is_array())
        return;
    // Collected apart from the live history, so that a return from inside the loop cannot leave it
    // half filled.
    TAIMessagesHistory history;
    for (const json &e : *messages) {
        // A damaged message ends the load: half a conversation sent on would
        // answer questions the service never saw.
        if (!e.is_object() || !e.contains("role") || !e["role"].is_string() ||
            !e.contains("content") || !e["content"].is_string())
            return;
        TAIMessage m;
        m.role = JsonToQString(e["role"]);
        m.content = JsonToQString(e["content"]);
        m.tool_use = arrayMember(e, "tool_use");
        m.tool_response = arrayMember(e, "tool_response");
        m.thinking_blocks = arrayMember(e, "thinking_blocks");
        m.thought = JsonToQString(e.value("thought", json()));
        if (e.contains("meta") && e["meta"].is_object())
            m.meta = e["meta"];
        // The flag is looked for in client_meta first. Without that object, a member on the
        // message itself is accepted, and anything but a boolean counts as false.
        if (e.contains("client_meta") && e["client_meta"].is_object()) {
            m.client_meta = e["client_meta"];
            m.is_file_content = m.client_meta->value("is_file_content", false);
        } else {
            const auto f = e.find("is_file_content");
            m.is_file_content = f != e.end() && f->is_boolean() && f->get<bool>();
        }
        history << m;
    }
    SetAIHistory(history);
    const auto files = o.find("files_sent");
    if (files == o.end() || !files->is_array())
        return;
    // The list read takes the place of the earlier one, as the paths belong to the conversation
    // just loaded. Entries that are not strings are passed over.
    FilesSent().clear();
    for (const json &f : *files)
        if (f.is_string())
            FilesSent() << JsonToQString(f);
    // Comes after history and files are in place, so the panel redraws from complete state. There
    // may be no panel.
    if (TAIChatPanel *p = AIChatPanel())
        p->RestoreConversationHistory();
}

// Reads the local time from the first 15 characters and ignores the rest:
// "20240305_140709.json.gz" gives 14:07:09 on 5 March 2024. Time is left untouched when the result
// is false.
bool ParseConversationFileTime(const QString &Name, QDateTime &Time)
{
    // The length check comes first, as at(8) and the pieces taken below need those characters to
    // exist.
    if (Name.size() < 15 || Name.at(8) != u'_')
        return false;
    const auto number = [&Name](int From, int Length, int &Value) {
        const QString part = Name.mid(From, Length);
        // Checked digit by digit because toInt() would also take a sign or spaces, such as "+5".
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        Value = part.toInt();
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!number(0, 4, y) || !number(4, 2, mo) || !number(6, 2, d) || !number(9, 2, h) ||
        !number(11, 2, mi) || !number(13, 2, s))
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // Digits alone are not enough: 20240231 or an hour of 25 is turned down here.
    if (!date.isValid() || !time.isValid())
        return false;
    Time = QDateTime(date, time);
    return true;
}

// Removes conversations more than six months older than Now together with their companions, then
// brings the index into line. The age comes from the file's name, not from its date on disk.
void DeleteOldConversations(const QDateTime &Now)
{
    const QString folder = ConversationFolder();
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QDateTime cutoff = Now.addMonths(-6);
    const QString current = foundation::Options.Tools.AICurrentConversationFile;
    // The two masks do not overlap, since "*.json" does not match a name ending in ".json.gz".
    for (const QString &mask : {QStringLiteral("*.json"), QStringLiteral("*.json.gz")}) {
        for (const QString &name : dir.entryList({mask}, QDir::Files)) {
            // The current conversation stays however old it is, since the options still point to
            // it.
            if (!IsConversationFileName(name) || name.compare(current, Qt::CaseInsensitive) == 0)
                continue;
            QDateTime t;
            // A name without a readable time is kept, and so is a file dated exactly at the
            // cutoff.
            if (!ParseConversationFileTime(name, t) || t >= cutoff)
                continue;
            QFile::remove(dir.filePath(name));
            const QString companion = dir.filePath(GetApiHistoryFileName(name));
            if (QFileInfo::exists(companion))
                QFile::remove(companion);
        }
    }
    const QString indexPath = dir.filePath(QStringLiteral("index.json"));
    if (!QFileInfo::exists(indexPath))
        return;
    TConversationIndex index;
    LoadConversationIndex(indexPath, index);
    const qsizetype before = index.Entries.size();
    // Drops each entry whose file is gone, including files that were removed by other means than
    // the loop above.
    index.Entries.removeIf(
        [&dir](const TConversationIndexEntry &e) { return !dir.exists(e.FileName); });
    // The index is written again only if an entry was dropped.
    if (index.Entries.size() != before)
        SaveConversationIndex(indexPath, index);
}

} // namespace ai

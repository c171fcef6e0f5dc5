// The AI conversation history as the user meets it at scale: a thousand saved
// conversations of two hundred messages each. Opening the chat loads the index
// and the last conversation (both halves); the history browser searches all of
// them for a word.
//
// Targets: index and last conversation <= 100 ms; full-text search <= 300 ms.

#include "ai/conversation/aiconversation.h"
#include "ai/history/mz_ai_history.h"
#include "foundation/constants.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kConversations = 1000;
constexpr int kMessages = 200;

// The text depends on Seed alone, so every run builds the same conversations: 60 draws from the 24
// words, each followed by a space.
QString sentence(int Seed)
{
    static const QStringList words = {
        "grid",   "flex",    "margin", "padding", "selector", "cascade", "media",  "query",
        "colour", "oklch",   "nav",    "header",  "footer",   "button",  "hover",  "focus",
        "layout", "subgrid", "clamp",  "rem",     "variable", "token",   "border", "shadow"};
    QString s;
    // Unsigned arithmetic wraps modulo 2^32, so the multiplications here and in the loop are well
    // defined for any Seed.
    quint32 x = quint32(Seed) * 2654435761u + 1;
    for (int i = 0; i < 60; ++i) {
        x = x * 1103515245u + 12345u;
        // The upper 16 bits pick the word, because the low bits of such a generator repeat after a
        // short cycle.
        s += words.at(int((x >> 16) % words.size())) + u' ';
    }
    return s;
}

struct History {
    QTemporaryDir Dir;
    QString Folder;
    QString Last;
    History()
    {
        // Base is set before the folder is asked for, so that the conversations go under the
        // temporary directory.
        foundation::AppFolders.Base = Dir.path() + "/";
        Folder = ai::ConversationFolder();
        QDir().mkpath(Folder);
        ai::TConversationIndex index;
        const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
        for (int c = 0; c < kConversations; ++c) {
            // ChatHistory() is one shared object, so each round empties it before recording the
            // next conversation.
            ai::ChatHistory().Clear();
            ai::ChatHistory().StartRecording();
            ai::ChatHistory().SetConversationTitle(QStringLiteral("Conversation %1").arg(c));
            ai::TAIMessagesHistory messages;
            for (int m = 0; m < kMessages; ++m) {
                ai::TAIMessage msg;
                msg.role = m % 2 ? "assistant" : "user";
                // The seed differs for each message: conversation 3, message 5 gets 605. The same
                // text goes into the API messages and the display events.
                msg.content = sentence(c * kMessages + m);
                messages << msg;
                ai::ChatHistory().RecordDisplayEvent(m % 2 ? "response" : "question", msg.content,
                                                     m);
            }
            ai::SetAIHistory(messages);
            ai::ChatHistory().SyncWithAPIMessageCount(kMessages, 0);
            // Starts lie a minute apart, so names are distinct and sort by time: c = 61 gives
            // 20260101_100100.json.gz.
            const QString name =
                start.addSecs(c * 60).toString("yyyyMMdd_HHmmss") + QStringLiteral(".json.gz");
            ai::ChatHistory().SaveToFile(Folder + name);
            ai::WriteHistoryText(Folder + ai::GetApiHistoryFileName(name),
                                 ai::HistoryJsonText(ai::ApiHistoryToJson(messages, {})));
            index.Entries.append(
                {name, ai::ChatHistory().GetConversationTitle(), start.addSecs(c * 60)});
            Last = name;
        }
        ai::SaveConversationIndex(Folder + "index.json", index);
    }
};

// Built on the first call and shared by both benchmarks, which call it before their loops to keep
// the building out of the timing.
History &history()
{
    static History h;
    return h;
}

void BM_LoadIndexAndLastConversation(benchmark::State &State)
{
    History &h = history();
    for (auto _ : State) {
        ai::TConversationIndex index;
        ai::LoadConversationIndex(h.Folder + "index.json", index);
        // LoadCurrentConversation() takes no argument, so the file is named here first; entries
        // were appended in time order, which makes the last one the newest.
        foundation::Options.Tools.AICurrentConversationFile = index.Entries.last().FileName;
        ai::LoadCurrentConversation();
        if (ai::AIHistory().size() != kMessages)
            State.SkipWithError("the conversation did not load");
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_LoadIndexAndLastConversation)->Unit(benchmark::kMillisecond);

void BM_FullTextSearch(benchmark::State &State)
{
    History &h = history();
    // Argument 0 looks for a word expected in all 1000 conversations, capitalised although the
    // texts hold "subgrid", so the count also depends on case being ignored. Argument 1 looks for
    // a word that no text contains, so no hit can end the reading early.
    const QString word =
        State.range(0) ? QStringLiteral("no-such-word") : QStringLiteral("Subgrid");
    for (auto _ : State) {
        const QStringList found = ai::SearchConversations(h.Folder, word);
        if (State.range(0) ? !found.isEmpty() : found.size() != kConversations)
            State.SkipWithError("unexpected search result");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FullTextSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

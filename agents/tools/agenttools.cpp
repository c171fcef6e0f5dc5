/*
 * Runs one tool call of a model: asks for consent, reads the JSON arguments leniently, starts the
 * tool that the name stands for, and hands the outcome to a callback. The small readers at the top
 * replace missing or mistyped arguments with defaults, and the dispatcher clamps numbers before
 * they reach a tool. Reading, listing and changing files report before RunAgentTool returns, while
 * search and glob receive a callback that reports for them. Exceptions raised during dispatch
 * become error texts.
 */
#include "agents/tools/agenttools.h"

#include "agents/diffs/diffblocks.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolconsent.h"
#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"

#include <algorithm>
#include <stdexcept>

namespace agents {

namespace {

// A value of another type counts as missing, but an empty string counts as given and is returned
// as it is.
QString Str(const nlohmann::ordered_json &Args, const char *Key, const QString &Default = {})
{
    auto it = Args.find(Key);
    if (it == Args.end() || !it->is_string())
        return Default;
    return QString::fromStdString(it->get<std::string>());
}

// Accepts numbers written as strings, since models send both: "12" and " 12 " give 12, while "12a"
// and null give the default.
int Int(const nlohmann::ordered_json &Args, const char *Key, int Default)
{
    auto it = Args.find(Key);
    if (it == Args.end())
        return Default;
    if (it->is_number())
        return it->get<int>();
    if (it->is_string()) {
        bool ok = false;
        const int v = QString::fromStdString(it->get<std::string>()).trimmed().toInt(&ok);
        return ok ? v : Default;
    }
    return Default;
}

// A string other than "true", in upper or lower case, means false and not the default: "yes" gives
// false even where the default is true.
bool Bool(const nlohmann::ordered_json &Args, const char *Key, bool Default)
{
    auto it = Args.find(Key);
    if (it == Args.end())
        return Default;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLower() == QLatin1String("true");
    return Default;
}

// A single string is taken as a list with one entry and a blank one as no entry. In an array,
// elements that are not strings are skipped.
QStringList List(const nlohmann::ordered_json &Args, const char *Key)
{
    QStringList out;
    auto it = Args.find(Key);
    if (it == Args.end())
        return out;
    if (it->is_string()) {
        const QString s = QString::fromStdString(it->get<std::string>()).trimmed();
        if (!s.isEmpty())
            out << s;
    } else if (it->is_array()) {
        for (const auto &e : *it)
            if (e.is_string())
                out << QString::fromStdString(e.get<std::string>());
    }
    return out;
}

// Gives the consent check a short description from the first key that is not empty, in the order
// written: read_file with the path "src/a.cpp" becomes "read_file: src/a.cpp".
QString Summary(const QString &Name, const nlohmann::ordered_json &Args)
{
    for (const char *key : {"path", "file_path", "pattern", "search_text", "query"})
        if (const QString v = Str(Args, key); !v.isEmpty())
            return Name + QStringLiteral(": ") + v;
    return Name;
}

TToolOutput Text(const QString &Result, bool Error = false)
{
    TToolOutput o;
    o.Result = Result;
    o.Error = Error;
    return o;
}

} // namespace

void RunAgentTool(const QString &Name, const nlohmann::ordered_json &Args,
                  const QString &ToolCallId, std::function<void(const TToolOutput &)> Done)
{
    // Consent comes before any work, so a denied tool has no effect; the model still gets an
    // answer through Done.
    if (!ToolConsent().Allow(Name, Summary(Name, Args))) {
        TToolOutput o = Text(QStringLiteral("# Tool Denied\r\n\r\nThe user did not allow the tool "
                                            "\"%1\" to run.\r\n")
                                 .arg(Name));
        o.Status = QStringLiteral("Tool denied: ") + Name;
        Done(o);
        return;
    }
    try {
        // "file_path" is used when "path" is missing or not a string; an empty "path" does not
        // fall back to it.
        const QString path = Str(Args, "path", Str(Args, "file_path"));
        if (Name == QLatin1String("read_file")) {
            // Negative line numbers become 0, which ReadFileTool takes as not given.
            Done(Text(ReadFileTool(path, qMax(0, Int(Args, "line_from", 0)),
                                   qMax(0, Int(Args, "line_to", 0)))));
        } else if (Name == QLatin1String("list_files")) {
            // The time limit of 60 seconds and the project's exclusions are fixed here and cannot
            // be changed by the arguments. A max_entries of 5000 is cut to 1000.
            Done(Text(ListFilesTool(
                path, Str(Args, "pattern", QStringLiteral("*.*")), Str(Args, "regex"), 60, true,
                Bool(Args, "include_hidden", false),
                std::clamp(Int(Args, "max_entries", 200), 1, 1000),
                std::clamp(Int(Args, "max_depth", 5), 0, 20), Bool(Args, "recursive", true))));
        } else if (Name == QLatin1String("search_content")) {
            // Done is copied into the callback because the callback may outlive this call. An
            // exception thrown after the return is outside the try block here.
            SearchContentAsync(Str(Args, "search_text", Str(Args, "query")),
                               Bool(Args, "is_regex", false), Bool(Args, "case_sensitive", true),
                               ToolCallId, std::clamp(Int(Args, "max_line_length", 1000), 1, 10000),
                               List(Args, "files"), 10, 300,
                               std::clamp(Int(Args, "max_results", 20), 1, 100),
                               List(Args, "file_patterns"), List(Args, "directories"),
                               [Done](const QString &Result, bool) { Done(Text(Result)); });
        } else if (Name == QLatin1String("glob")) {
            GlobAsync(
                Str(Args, "pattern"), path, List(Args, "ignore"), ToolCallId, 30,
                [Done](const QString &Result, bool) { Done(Text(Result)); },
                Bool(Args, "case_sensitive", false),
                std::clamp(Int(Args, "max_results", 100), 1, 500));
        } else if (Name == QLatin1String("write_entire_file")) {
            QString content = Str(Args, "content");
            const bool noFinal = Bool(Args, "ends_without_newline", false);
            // Removes one final break at most: "a\r\n\r\n" becomes "a\r\n". The pair is tested
            // first so that CR LF goes as a whole.
            if (noFinal) {
                if (content.endsWith(QLatin1String("\r\n")))
                    content.chop(2);
                else if (content.endsWith(u'\n') || content.endsWith(u'\r'))
                    content.chop(1);
            } else if (!content.isEmpty() && !content.endsWith(u'\n') && !content.endsWith(u'\r')) {
                // Text without a final break gets one; empty content stays empty, so an empty file
                // can be written.
                content += QLatin1String("\r\n");
            }
            // Tested right before the write is started, so that two requests do not change the
            // same file at once; the model gets an error and can try again.
            if (IsFileWriteInProgress(path))
                Done(Text(QStringLiteral("Error: The file \"%1\" is being changed by another "
                                         "request right now.")
                              .arg(path),
                          true));
            else
                Done(WriteEntireFileTool(path, content));
        } else if (Name == QLatin1String("apply_diff")) {
            auto it = Args.find("diff_blocks");
            // ordered_json and json are different types, so the blocks go over by way of their
            // text. A missing argument becomes a JSON null, which is left to the diff tool to
            // judge.
            const nlohmann::json blocks =
                it == Args.end() ? nlohmann::json() : nlohmann::json::parse(it->dump());
            if (IsFileWriteInProgress(path))
                Done(Text(QStringLiteral("Error: The file \"%1\" is being changed by another "
                                         "request right now.")
                              .arg(path),
                          true));
            else
                Done(ApplyDiffBlocksTool(path, blocks, Str(Args, "reason")));
        } else {
            Done(Text(QStringLiteral("Error: Unknown tool \"%1\".").arg(Name), true));
        }
    } catch (const std::exception &e) {
        // Also receives what LoadToolFileText throws for an unreadable file, so the model sees the
        // reason and the caller gets its Done.
        Done(Text(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), true));
    }
}

} // namespace agents

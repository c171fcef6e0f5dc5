// Reading one tool call of the model: which consent it needs, what the user
// is asked, and the short title of its row in the chat.

#include "ai/frontend/aiseams.h"
#include "ai/permissions/frmAISettings.h"
#include "ai/tools/aitoolround.h"
#include "ai/tools/toolargs.h"
#include "foundation/constants.h"
#include "foundation/stringsu.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace ai {

using json = nlohmann::ordered_json;
using foundation::FormatText;

namespace {

Q_LOGGING_CATEGORY(lcTools, "corvane.ai.tools")

bool has(const json &Args, const char *Key)
{
    // The key has to be found before it is indexed, since indexing a const object by a missing key
    // is undefined in nlohmann's library. A null value counts as absent.
    return Args.is_object() && Args.contains(Key) && !Args[Key].is_null();
}

// A present but null line counts as 1; absent is 0.
int line(const json &Args, const char *Key)
{
    if (!Args.is_object())
        return 0;
    auto it = Args.find(Key);
    if (it == Args.end())
        return 0;
    if (it->is_null())
        return 1;
    // Models send line numbers in several forms: 12, 12.0 and "12" all give 12, a fraction is cut
    // off, and text that is no whole number gives 0.
    if (it->is_number())
        return int(it->get<double>());
    if (it->is_string())
        return toolargs::q(it->get<std::string>()).trimmed().toInt();
    return 0;
}

QString displayName(const QString &FileName)
{
    QString name = FileName;
    if (const auto project = CurrentAIProject(); project && !project->RootFolder.isEmpty()) {
        const QString root = QDir::cleanPath(project->RootFolder) + u'/';
        QString full = QDir::fromNativeSeparators(FileName);
        if (full.startsWith(root)) {
            name = full.mid(root.size());
            if (name.isEmpty())
                name = QFileInfo(full).fileName();
        }
    }
    return name;
}

QString fileLink(const QString &FileName, int Line = 0)
{
    const QString open = Line > 0 ? QStringLiteral("<file_link line=\"%1\">").arg(Line)
                                  : QStringLiteral("<file_link>");
    // The name comes from the model and is placed inside markup, so it is escaped: a<b.css becomes
    // a&lt;b.css and can't be read as a tag.
    return open + displayName(FileName).toHtmlEscaped() + QStringLiteral("</file_link>");
}

} // namespace

QString GenerateToolCallId(const QString &Text)
{
    // Rotates the value left by five bits and mixes in each character, so the same text gives the
    // same id. For "ab" the value goes from 61 to C42 in hex, which yields gen_00000C42.
    quint32 h = 0;
    for (QChar c : Text)
        h = ((h << 5) | (h >> 27)) ^ c.unicode();
    return QStringLiteral("gen_") + QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0')).toUpper();
}

bool IsCurrentFolderPath(const QString &Path)
{
    // Only these spellings mean the starting folder. A path such as ./css or .. is a real folder
    // choice and has to be shown to the user.
    const QString p = Path.trimmed();
    return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("./") ||
           p == QLatin1String(".\\");
}

bool GetJsonArrayParam(json &Args, const std::string &Name, json &Array)
{
    // Accepts a real array or an array sent as text. On success Array holds it and a text value in
    // Args is replaced by the parsed array, so later readers see one form. On failure both stay
    // unchanged.
    if (!Args.is_object())
        return false;
    auto it = Args.find(Name);
    if (it == Args.end() || it->is_null())
        return false;
    if (it->is_array()) {
        Array = *it;
        return true;
    }
    if (!it->is_string())
        return false;
    QString text = toolargs::q(it->get<std::string>()).trimmed();
    if (text.endsWith(QLatin1String("</invoke>"))) {
        text.chop(9);
        text = text.trimmed();
    }
    // Plain text such as "css" is turned down here without a parse attempt, and so without a
    // warning in the log.
    if (!text.startsWith(u'[') || !text.endsWith(u']'))
        return false;
    // Diff blocks need both sides, so text that doesn't mention both keys is rejected early: "[1]"
    // is a valid array but no use as a diff. This looks only for the words; it doesn't check each
    // block.
    if (Name == "diff_blocks" && (!text.contains(QLatin1String("search_content")) ||
                                  !text.contains(QLatin1String("replace_content"))))
        return false;
    try {
        json parsed = json::parse(text.toStdString());
        if (!parsed.is_array())
            return false;
        *it = parsed;
        Array = parsed;
        return true;
    } catch (const std::exception &) {
        // Diff blocks carry a file's text, which stays out of the log (and
        // of the crash reports that quote it); other arrays hold names.
        qCDebug(lcTools).noquote()
            << QStringLiteral("Warning: Could not parse %1 parameter as JSON array: %2")
                   .arg(toolargs::q(Name), Name == "diff_blocks"
                                               ? QStringLiteral("(%1 characters)").arg(text.size())
                                               : text);
        return false;
    }
}

namespace {

// Words the title and the question for one tool. Invalid is only ever set, never cleared. Most
// branches that set it leave the title empty, and ClassifyToolCall then copies the message into
// it.
void classifyTexts(const QString &Name, json &Args, TToolRoundSlot &Slot, bool &Invalid)
{
    QString &title = Slot.Title;
    QString &message = Slot.Message;
    auto both = [&](const QString &Text) { title = message = Text; };
    if (Name == QLatin1String("ide_info")) {
        both(foundation::strGetIDEInfo);
    } else if (Name == QLatin1String("status_update")) {
        QString m = toolargs::str(Args, "message").trimmed();
        both(m.isEmpty() ? QStringLiteral("Reporting progress...") : m);
    } else if (Name == QLatin1String("search_php_symbols")) {
        const QString symbol =
            Args.is_object() ? toolargs::str(Args, "symbol") : QStringLiteral("(invalid)");
        title = FormatText(foundation::strSearchPHPSymbol, {symbol});
        // This is the one tool whose arguments may arrive here as something other than an object.
        // The symbol is then "(invalid)" and not empty, so the type needs its own test.
        if (symbol.isEmpty() || !Args.is_object()) {
            Invalid = true;
            message = foundation::strAIWantsToSearchPHPSymbolsInvalidParams;
        } else {
            message = FormatText(foundation::strAIWantsToSearchPHPSymbol, {symbol});
        }
    } else if (Name == QLatin1String("search_content")) {
        const QString text = toolargs::str(Args, "text");
        if (text.isEmpty()) {
            Invalid = true;
            message = foundation::strAIWantsToSearchContentInvalidParams;
            return;
        }
        const QString word = toolargs::boolean(Args, "is_regex", false)
                                 ? QStringLiteral("regex pattern")
                                 : QStringLiteral("text");
        const QStringList files = toolargs::stringArray(Args, "files");
        // Named files take precedence: directories and name patterns are mentioned only when no
        // file is given. One file is shown as a link, several just as a count.
        if (files.size() == 1) {
            title = FormatText(foundation::strSearchForInFile, {word, text, fileLink(files[0])});
            message = FormatText(foundation::strAIWantsToSearchForInFile,
                                 {word, text, fileLink(files[0])});
        } else if (files.size() > 1) {
            const QString count = QString::number(files.size());
            title = FormatText(foundation::strSearchForInSpecificFiles, {word, text, count});
            message =
                FormatText(foundation::strAIWantsToSearchForInSpecificFiles, {word, text, count});
        } else {
            QStringList dirs = toolargs::stringArray(Args, "directories");
            // A single entry for the current folder restricts nothing, so the text reads as if no
            // directory had been given.
            if (dirs.size() == 1 && IsCurrentFolderPath(dirs[0]))
                dirs.clear();
            const QStringList patterns = toolargs::stringArray(Args, "filename_patterns");
            QString suffix;
            if (dirs.size() == 1)
                suffix += u' ' + FormatText(foundation::strInDirectory, {dirs[0]});
            else if (dirs.size() > 1)
                suffix +=
                    u' ' + FormatText(foundation::strInDirectories, {QString::number(dirs.size())});
            // The patterns follow the directory part, so *.css and *.scss end the text with "
            // (*.css, *.scss)".
            if (!patterns.isEmpty())
                suffix += QStringLiteral(" (%1)").arg(patterns.join(QStringLiteral(", ")));
            title = FormatText(foundation::strSearchForInFiles, {word, text}) + suffix;
            message = FormatText(foundation::strAIWantsToSearchForInFiles, {word, text}) + suffix;
        }
    } else if (Name == QLatin1String("read_file")) {
        const QString file = toolargs::str(Args, "filename");
        if (file.isEmpty()) {
            Invalid = true;
            message = foundation::strAIWantsToReadFileInvalidParams;
            return;
        }
        int from = line(Args, "line_from"), to = line(Args, "line_to");
        // A reversed range is shown as 50 lines past its start: 100 to 50 becomes 100 to 150. Only
        // these local values change; the slot keeps the arguments as the model sent them.
        if (from > 0 && to > 0 && to < from)
            to = from + 50;
        const QString link = fileLink(file, from);
        // Zero or less means that end is open, which gives four wordings: the whole file, from the
        // beginning, to the end, or both ends named.
        if (from <= 0 && to <= 0) {
            title = FormatText(foundation::strReadFile, {link});
            message = FormatText(foundation::strAIWantsToReadEntireFile, {link});
        } else if (from <= 0) {
            title = FormatText(foundation::strReadFileLines1To, {link, QString::number(to)});
            message = FormatText(foundation::strAIWantsToReadFileBeginningToLine,
                                 {link, QString::number(to)});
        } else if (to <= 0) {
            title =
                FormatText(foundation::strReadFileLinesFromToEnd, {link, QString::number(from)});
            message = FormatText(foundation::strAIWantsToReadFileFromLineToEnd,
                                 {link, QString::number(from)});
        } else {
            title = FormatText(foundation::strReadFileLinesFromTo,
                               {link, QString::number(from), QString::number(to)});
            // Both ends are included in the count, so 100 to 150 is 51 lines.
            message = FormatText(
                foundation::strAIWantsToReadFileLines,
                {link, QString::number(from), QString::number(to), QString::number(to - from + 1)});
        }
    } else if (Name == QLatin1String("glob")) {
        const QString pattern = toolargs::str(Args, "pattern");
        if (pattern.isEmpty()) {
            Invalid = true;
            message = foundation::strAIWantsToFindFilesGlobInvalidParams;
            return;
        }
        const QString cwd = toolargs::str(Args, "cwd");
        // An empty cwd or "./" is worded as the project root, so the user never has to interpret a
        // bare dot.
        if (!IsCurrentFolderPath(cwd)) {
            title = FormatText(foundation::strGlobInDirectory, {pattern, cwd});
            message = FormatText(foundation::strAIWantsToFindFilesGlobInDirectory, {pattern, cwd});
        } else {
            title = FormatText(foundation::strGlob, {pattern});
            message = FormatText(foundation::strAIWantsToFindFilesGlobInRoot, {pattern});
        }
    } else if (Name == QLatin1String("list_files")) {
        // Listing goes into subfolders unless the call says otherwise. The word carries its own
        // trailing space, so leaving it out leaves no double space in the sentence.
        const QString all =
            toolargs::boolean(Args, "recursive", true) ? QStringLiteral("all ") : QString();
        QString pattern = toolargs::str(Args, "pattern");
        if (pattern.isEmpty())
            pattern = QStringLiteral("*.*");
        QString path = toolargs::str(Args, "path");
        if (IsCurrentFolderPath(path))
            path.clear();
        const QString regex = toolargs::str(Args, "filename_regex");
        // Path and regex are both optional, and each combination has its own sentence, so the user
        // sees every filter that is set.
        if (!path.isEmpty() && !regex.isEmpty()) {
            title = FormatText(foundation::strListFilesWithRegexInDirectory,
                               {all, pattern, regex, path});
            message = FormatText(foundation::strAIWantsToListFilesWithRegexInDirectory,
                                 {all, pattern, regex, path});
        } else if (!path.isEmpty()) {
            title = FormatText(foundation::strListFilesInDirectory, {all, pattern, path});
            message =
                FormatText(foundation::strAIWantsToListFilesInDirectory, {all, pattern, path});
        } else if (!regex.isEmpty()) {
            title = FormatText(foundation::strListFilesWithRegex, {all, pattern, regex});
            message =
                FormatText(foundation::strAIWantsToListFilesWithRegexInRoot, {all, pattern, regex});
        } else {
            title = FormatText(foundation::strListFiles, {all, pattern});
            message = FormatText(foundation::strAIWantsToListFilesInRoot, {all, pattern});
        }
    } else if (Name == QLatin1String("write_entire_file") || Name == QLatin1String("apply_diff")) {
        const QString file = toolargs::str(Args, "filename");
        if (file.isEmpty()) {
            Invalid = true;
            // The raw arguments are appended so the user can see what was sent; a call with "{}"
            // ends in "invalid parameters: {}".
            message = foundation::strAIWantsToWriteFileInvalidParams + Slot.Arguments;
            return;
        }
        both((Name == QLatin1String("apply_diff") ? foundation::strReceiveFileChanges
                                                  : foundation::strReceiveFileContent) +
             QStringLiteral(": ") + fileLink(file));
    } else if (Name != QLatin1String("user_choice")) {
        // An unknown tool gets a question with its name but no title. The caller uses the message
        // for both.
        message = FormatText(foundation::strAIWantsToExecuteFunction, {Name});
    }
}

} // namespace

// Turns one call into a filled slot: it checks the shape, words the texts, applies the permissions
// and picks the consent last. It expects a fresh slot, since fields from an earlier call aren't
// cleared. Standard exceptions while reading the call become an invalid slot and don't reach the
// caller.
void ClassifyToolCall(const json &Call, TToolRoundSlot &Slot)
{
    bool invalid = false;
    try {
        const QString type = toolargs::str(Call, "type");
        if (type != QLatin1String("function")) {
            invalid = true;
            Slot.Message = QStringLiteral("Unsupported tool request type \"%1\"").arg(type);
        } else if (!Call.contains("function") || !Call["function"].is_object()) {
            invalid = true;
            Slot.Message = QStringLiteral("Tool request without a function object");
        } else {
            const json &fn = Call["function"];
            const QString name = toolargs::str(fn, "name");
            if (name.isEmpty()) {
                invalid = true;
                Slot.Message = QStringLiteral("Tool request without a function name");
            } else {
                // Stored before the arguments are examined, so a call with bad parameters still
                // carries its name for the permission check and the fallback texts.
                Slot.FunctionName = name;
                Slot.Arguments =
                    has(fn, "arguments") ? toolargs::str(fn, "arguments") : QStringLiteral("{}");
                // These two tools run in the background and report through a callback, so there is
                // time for the user to stop them.
                Slot.CanStop =
                    name == QLatin1String("search_content") || name == QLatin1String("glob");
                json args;
                // Unreadable arguments become an empty object, and the tool's own check then
                // reports what is missing: read_file with "not json" ends as a read without a file
                // name.
                try {
                    args = json::parse(Slot.Arguments.toStdString());
                } catch (const std::exception &) {
                    args = json::object();
                }
                if (!args.is_object() && name != QLatin1String("search_php_symbols"))
                    args = json::object();
                classifyTexts(name, args, Slot, invalid);
                // The question replaces the message and also serves as the title. Without one,
                // both stay empty here and fall back to the function name below.
                if (name == QLatin1String("user_choice") && !invalid && args.is_object()) {
                    Slot.Options = toolargs::stringArray(args, "options");
                    const QString question = toolargs::str(args, "question");
                    if (!question.isEmpty())
                        Slot.Message = question;
                    Slot.Title = Slot.Message;
                }
            }
        }
    } catch (const std::exception &e) {
        invalid = true;
        Slot.Message = QString::fromUtf8(e.what());
    }
    // The message is settled before the title, because an empty title takes over whatever the
    // message ends up as.
    if (Slot.Message.isEmpty())
        Slot.Message = invalid ? QStringLiteral("Invalid tool request") : Slot.FunctionName;
    if (Slot.Title.isEmpty())
        Slot.Title = Slot.Message;
    const QString &n = Slot.FunctionName;
    // A tool the user switched off is never run, whatever the model sends.
    const int level = ToolPermissionLevel(n);
    // Level 0 refuses, and a positive level also needs the master switch. A negative level passes
    // both tests. A call that is already invalid keeps its own message and isn't marked as
    // refused.
    if (!invalid && (level == 0 || (level > 0 && !foundation::Options.Tools.AIEnableTools))) {
        // Refused and malformed calls both end as tcInvalid; this flag is what tells them apart.
        Slot.Refused = true;
        Slot.Message = QStringLiteral("AI wants to use \"%1\", which your tool permissions do "
                                      "not allow")
                           .arg(n);
        Slot.Title = Slot.Message;
        invalid = true;
    }
    // The order decides: invalid comes before everything else, then the tools with fixed rules,
    // and only the rest depend on their level, where 2 runs unasked and anything else asks. A
    // user_choice without options can't be shown as a choice, so it becomes a plain question.
    if (invalid)
        Slot.Consent = TToolConsent::tcInvalid;
    else if (n == QLatin1String("ide_info") || n == QLatin1String("status_update"))
        Slot.Consent = TToolConsent::tcNone;
    else if (n == QLatin1String("user_choice"))
        Slot.Consent = Slot.Options.isEmpty() ? TToolConsent::tcAsk : TToolConsent::tcChoice;
    else if (n == QLatin1String("write_entire_file") || n == QLatin1String("apply_diff"))
        // The write asks through its review, unless the write permission
        // lets it through.
        Slot.Consent = TToolConsent::tcAuto;
    else
        Slot.Consent = ToolPermissionLevel(n) == 2 ? TToolConsent::tcAuto : TToolConsent::tcAsk;
}

} // namespace ai

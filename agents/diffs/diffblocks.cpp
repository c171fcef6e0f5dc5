/*
 * Patches a file from search-and-replace blocks that arrive either as a JSON array or as marked-up
 * text. Marker text is checked first and then parsed, JSON entries are converted directly, and
 * both routes meet in ApplyDiffs. There the blocks run one after another on a copy of the text, so
 * that a failure in one discards the whole attempt. The surviving copy goes to a review, and the
 * text that comes back from the review is what gets written. Failures are worded as answers for
 * the model, telling it what to change before a retry.
 */
#include "agents/diffs/diffblocks.h"

#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace agents {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The markers are compared with whole trimmed lines, so an indented marker still counts while
// "======= x" is ordinary content.
const QString kSearch = QStringLiteral("<<<<<<< SEARCH");
const QString kDivider = QStringLiteral("=======");
const QString kReplace = QStringLiteral(">>>>>>> REPLACE");
// Divides the head of a SEARCH section, where the line marker stands, from the text to find.
const QString kSeparator = QStringLiteral("-------");

QString Quoted(const QString &S)
{
    return u'"' + S + u'"';
}

QString Lines(std::initializer_list<QString> L)
{
    return QStringList(L).join(kCrLf);
}

// ":start_line:42", ":start_line: 42:" or ":42".
bool IsLineMarker(const QString &Trimmed, int &Line)
{
    QString rest;
    if (Trimmed.startsWith(QLatin1String(":start_line:"))) {
        // 12 is the length of ":start_line:". For ":start_line: 42:" the rest is "42:", the
        // closing colon is chopped and 42 remains.
        rest = Trimmed.mid(12).trimmed();
        if (rest.endsWith(u':'))
            rest.chop(1);
        bool ok = false;
        Line = rest.trimmed().toInt(&ok);
        if (!ok)
            Line = 0;
        return true;
    }
    if (Trimmed.size() > 1 && Trimmed[0] == u':') {
        bool ok = false;
        const int n = Trimmed.mid(1).toInt(&ok);
        // toInt also accepts a sign or leading blanks, so ":+5" and ": 5" have to be turned away
        // here to stay content.
        if (ok && Trimmed[1] != u'+' && Trimmed[1] != u'-' && !Trimmed[1].isSpace()) {
            Line = n;
            return true;
        }
    }
    return false;
}

QString Heading(const QString &Title)
{
    return QStringLiteral("# ") + Title + kCrLf + kCrLf;
}

} // namespace

// Takes one backslash away before each marker, wherever it stands in the text. An escaped line
// such as "\=======" does not equal the marker, so it passes through the parser as content and
// becomes "=======" here. Only the marker format needs this; JSON blocks do not go through it.
QString UnescapeDiffMarkers(const QString &Text)
{
    QString s = Text;
    for (const QString &m :
         {kSearch, kDivider, kReplace, kSeparator, QStringLiteral(":start_line:")})
        s.replace(u'\\' + m, m);
    return s;
}

// Walks the lines through three states and refuses a marker that does not belong to the current
// one, so that SEARCH, divider and REPLACE must come in that order. Error is written only on
// failure. Text with no markers at all passes, and ApplyDiffText catches that case by the empty
// parse result.
bool ValidateDiffMarkers(const QString &Text, QString &Error)
{
    enum { Outside, InSearch, InReplace } state = Outside;
    const QString malformed = QStringLiteral(
        "ERROR: Diff block is malformed: marker '%1' found at line %2. Expected: %3");
    // The trimmed text of the current block's latest line marker, kept to recognise the same line
    // repeated after the divider.
    QString lastMarker;
    bool firstReplaceLine = false;
    const QStringList lines = SplitToolTextLines(Text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        const int no = i + 1;
        int n = 0;
        switch (state) {
        case Outside:
            // A SEARCH marker is the only one allowed between blocks; other text there is ignored,
            // so prose around the blocks does no harm.
            if (t == kDivider || t == kReplace) {
                Error = malformed.arg(t).arg(no).arg(kSearch);
                return false;
            }
            if (t == kSearch) {
                state = InSearch;
                lastMarker.clear();
            }
            break;
        case InSearch:
            if (t == kSearch || t == kReplace) {
                Error = malformed.arg(t).arg(no).arg(kDivider);
                return false;
            }
            if (t == kDivider) {
                state = InReplace;
                firstReplaceLine = true;
            } else if (IsLineMarker(t, n)) {
                lastMarker = t;
            }
            break;
        case InReplace:
            if (t == kSearch || t == kDivider) {
                Error = malformed.arg(t).arg(no).arg(kReplace);
                return false;
            }
            // Only the first line after the divider is examined. Further down, a line of dashes or
            // a line like ":42" may be genuine new content.
            if (firstReplaceLine) {
                firstReplaceLine = false;
                // The comparison is by text: ":start_line:42" in both sections is caught, but a
                // different spelling of the same line number is not.
                if (!lastMarker.isEmpty() && t == lastMarker) {
                    Error = Lines({QStringLiteral("ERROR: Invalid diff format: line marker '%1' "
                                                  "found in REPLACE section at line %2. "),
                                   QStringLiteral("This line marker should only appear in the "
                                                  "SEARCH section, not in the REPLACE section."),
                                   QString(),
                                   QStringLiteral("TO FIX: Delete these two lines after the "
                                                  "======= marker:"),
                                   QStringLiteral("%3"), kSeparator, QString(),
                                   QStringLiteral("The REPLACE section must start DIRECTLY with "
                                                  "your new content (e.g., the PHPDoc comment).")})
                                .arg(t)
                                .arg(no)
                                .arg(t);
                    return false;
                }
                if (t == kSeparator) {
                    Error = Lines({QStringLiteral("ERROR: Invalid diff format: '%1' separator "
                                                  "found immediately after '%2' at line %3. "),
                                   QStringLiteral("The '%4' separator should only appear once in "
                                                  "the SEARCH section after the line marker."),
                                   QString(),
                                   QStringLiteral("TO FIX: Remove the '%5' line from the REPLACE "
                                                  "section. The REPLACE section should start "
                                                  "directly with the new content.")})
                                .arg(kSeparator, kDivider)
                                .arg(no)
                                .arg(kSeparator, kSeparator);
                    return false;
                }
            }
            // This also closes a block whose REPLACE section has no lines, so an empty replacement
            // is valid.
            if (t == kReplace)
                state = Outside;
            break;
        }
    }
    const QString unexpected =
        QStringLiteral("ERROR: Unexpected end of sequence: Expected '%1' was not found.");
    // The text ended inside a block; the state tells which marker is still owed.
    if (state == InSearch) {
        Error = unexpected.arg(kDivider);
        return false;
    }
    if (state == InReplace) {
        Error = unexpected.arg(kReplace);
        return false;
    }
    return true;
}

// Reports no marker errors of its own, so ValidateDiffMarkers should run first. A block is stored
// only when its REPLACE marker arrives, which means an unclosed one is dropped silently.
TDiffEditArray ParseDiffBlocks(const QString &Text)
{
    TDiffEditArray blocks;
    enum { Outside, InSearch, InReplace } state = Outside;
    TDiffEdit block;
    QString collected;
    bool separatorSeen = false;
    bool contentWithoutSeparator = false;
    bool firstReplace = true;
    for (const QString &line : SplitToolTextLines(Text)) {
        const QString t = line.trimmed();
        switch (state) {
        case Outside:
            if (t == kSearch) {
                // Everything gathered for the previous block is reset, or its start line and error
                // would leak into this one.
                block = TDiffEdit();
                collected.clear();
                separatorSeen = contentWithoutSeparator = false;
                state = InSearch;
            }
            break;
        case InSearch: {
            if (t == kDivider) {
                block.SearchContent = collected;
                // There was text to find but no "-------" before it, so none of it was collected.
                // The block is still kept, with this code, and ApplyDiffBlock turns it into an
                // explanation.
                if (collected.isEmpty() && contentWithoutSeparator)
                    block.ErrorMsg = QStringLiteral("MISSING_SEPARATOR");
                collected.clear();
                firstReplace = true;
                state = InReplace;
                break;
            }
            int n = 0;
            if (IsLineMarker(t, n)) {
                block.StartLine = n;
            } else if (t == kSeparator) {
                separatorSeen = true;
            } else if (separatorSeen) {
                // Empty lines directly after the separator are skipped. A line holding only blanks
                // is not empty and is kept, since matching is exact.
                if (collected.isEmpty() && line.isEmpty())
                    break;
                // The untrimmed line is collected, because its indentation must match the file.
                collected = collected.isEmpty() ? line : collected + kCrLf + line;
            } else if (!t.isEmpty()) {
                // Content before the separator is not collected, only remembered for the check at
                // the divider.
                contentWithoutSeparator = true;
            }
            break;
        }
        case InReplace:
            if (t == kReplace) {
                // Unescaping waits until the block is closed. Done on the raw lines, it would turn
                // "\=======" into a real divider and cut the block in two.
                block.ReplaceContent = UnescapeDiffMarkers(RemoveLeadingLineBreak(collected));
                block.SearchContent = UnescapeDiffMarkers(block.SearchContent);
                blocks.push_back(block);
                state = Outside;
                break;
            }
            // A flag, not an empty string, marks the first line here, so an empty first line is
            // not lost: the lines "" and "a" give a line break followed by "a".
            collected += (firstReplace ? QString() : kCrLf) + line;
            firstReplace = false;
            break;
        }
    }
    return blocks;
}

// Compares whole lines exactly, blanks and case included. With a start line the first match at or
// below it wins; without one the match must be unique. On success Text is rebuilt with CR LF
// breaks and Range tells which lines were replaced.
bool ApplyDiffBlock(QString &Text, const TDiffEdit &Block, QString &Error, TDiffRange &Range)
{
    Error.clear();
    const QStringList text = SplitToolTextLines(Text);
    const QStringList search = SplitToolTextLines(Block.SearchContent);
    const QStringList replace = SplitToolTextLines(Block.ReplaceContent);
    // An empty search usually follows from a misplaced marker, so the likely causes are tested
    // from the most specific to the general one and the model gets the matching advice.
    if (search.isEmpty()) {
        static const QRegularExpression numberLine(QStringLiteral("^:\\s*\\d+\\s*$"));
        const QString firstReplaceLine =
            Block.ReplaceContent.left(Block.ReplaceContent.indexOf(u'\n')).trimmed();
        if (Block.ErrorMsg == QLatin1String("MISSING_SEPARATOR"))
            Error = Lines({QStringLiteral("Invalid diff format: Missing '-------' separator in "
                                          "SEARCH section. "),
                           QStringLiteral("The SEARCH section must include the '-------' marker "
                                          "after the line number to indicate where content "
                                          "begins."),
                           QString(), QStringLiteral("Example:"), kSearch,
                           QStringLiteral(":start_line:42"), kSeparator,
                           QStringLiteral("[search content here]")});
        else if (Block.ReplaceContent.contains(kSeparator))
            Error = QStringLiteral("Invalid diff format: Found '-------' separator in REPLACE "
                                   "content. The '-------' marker should only appear in the SEARCH "
                                   "section after the line marker.");
        else if (Block.ReplaceContent.contains(QLatin1String(":start_line:")) ||
                 numberLine.match(firstReplaceLine).hasMatch())
            Error = QStringLiteral("Invalid diff format: Found line number marker in REPLACE "
                                   "content. Line markers should only appear in the SEARCH "
                                   "section.");
        else
            Error = QStringLiteral("Empty search content is not allowed");
        return false;
    }
    if (Block.SearchContent == Block.ReplaceContent) {
        Error = QStringLiteral("Search and replace content are identical - no changes would be "
                               "made");
        return false;
    }
    const int count = int(text.size());
    // StartLine counts from 1. In a file of 10 lines, 10 is the last accepted value and 11 is
    // refused.
    if (Block.StartLine >= 1 && Block.StartLine - 1 >= count) {
        Error = QStringLiteral("Invalid start line: %1. File has %2 lines.")
                    .arg(Block.StartLine)
                    .arg(count);
        return false;
    }
    const int len = int(search.size());
    const auto matchesAt = [&](int s) {
        // Keeps the comparison inside the text when the block is longer than what remains below s.
        if (s + len > count)
            return false;
        for (int k = 0; k < len; ++k)
            if (text[s + k] != search[k])
                return false;
        return true;
    };
    int match = -1;
    if (Block.StartLine >= 1) {
        // The start line is a lower bound, not an exact place: text that has moved down is still
        // found, text that has moved up is not. Further matches below are not counted as
        // ambiguous.
        for (int s = Block.StartLine - 1; s + len <= count && match < 0; ++s)
            if (matchesAt(s))
                match = s;
    } else {
        // All matches are counted, overlapping ones too, because s moves by one line: two lines
        // "x" searched in three such lines give 2.
        int found = 0;
        int first = -1;
        for (int s = 0; s + len <= count; ++s)
            if (matchesAt(s)) {
                if (++found == 1)
                    first = s;
            }
        // Choosing one of several places would be a guess, so the block is refused. The suggested
        // line is first + 1, as the model counts from 1.
        if (found >= 2) {
            Error = QStringLiteral("Multiple matches found (%1 occurrences). To avoid ambiguity, "
                                   "either specify a start_line parameter (e.g., start_line: %2 "
                                   "for the first occurrence) or expand the search block to "
                                   "include more unique context.")
                        .arg(found)
                        .arg(first + 1);
            return false;
        }
        match = first;
    }
    if (match < 0) {
        Error = Block.StartLine == 0
                    ? QStringLiteral("No match found for search content")
                    : QStringLiteral("No match found for search content starting at line %1")
                          .arg(Block.StartLine);
        // Recognises "  12 | text" but not "12|text", since a blank must follow the bar. Only the
        // first search line is tested.
        static const QRegularExpression numbered(QStringLiteral("^\\s*\\d+\\s*\\|\\s+"));
        if (numbered.match(search.first()).hasMatch())
            Error += QStringLiteral(". Note: It appears your search block includes line numbers "
                                    "(e.g., \"123 | ...\"). Line numbers shown by the Read tool "
                                    "are not part of the actual file content and should not be "
                                    "included in the search block.");
        return false;
    }
    // The last replaced line, inclusive: a match at 10 with two search lines ends at 11.
    const int end = match + len - 1;
    QStringList out = text.mid(0, match);
    out << replace;
    out << text.mid(end + 1);
    // The file's last line break is part of the file: a change in its middle
    // must not take it away.
    const bool endsWithBreak = Text.endsWith(u'\n') || Text.endsWith(u'\r');
    Text = out.join(kCrLf);
    // When no lines are left there is nothing to end, so an emptied file gets no lone line break.
    if (endsWithBreak && !out.isEmpty())
        Text += kCrLf;
    Range = {match, end, int(replace.size()) - len};
    return true;
}

int RemapLineThroughRanges(int Line, const TDiffRangeArray &Ranges)
{
    int sum = 0;
    for (const TDiffRange &r : Ranges) {
        if (Line >= r.StartLine && Line <= r.EndLine)
            return r.StartLine + sum;
        if (r.EndLine < Line)
            sum += r.LinesAdded;
    }
    return Line + sum;
}

// Works in the order resolve, read, apply in memory, review, write; each step can end the call
// with its own answer. Most failures come back as text in the result, but a read error other than
// a refusal is thrown, so callers must expect an exception.
TToolOutput ApplyDiffs(const QString &FileName, const TDiffEditArray &Blocks)
{
    TToolOutput out;
    if (Blocks.empty()) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) +
                     QStringLiteral("No diff blocks provided.") + kCrLf;
        out.Status = QStringLiteral("No diffs to apply");
        return out;
    }
    const TToolPath p = ResolveToolPath(FileName);
    // Tested before Exists, so the answer for a refused path does not say whether the file is
    // there.
    if (!p.Refusal.isEmpty()) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) +
                     QStringLiteral("Access refused: ") + p.DisplayName + kCrLf + p.Refusal + kCrLf;
        out.Status = QStringLiteral("Access refused: ") + ToolStatusPath(p.FullPath);
        return out;
    }
    if (!p.Exists) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) +
                     QStringLiteral("File not found: ") + p.DisplayName + kCrLf;
        out.Status = QStringLiteral("File not found");
        return out;
    }
    QString before;
    // -1 means that no view position is known, as for a file read from disk.
    int caretLine = -1;
    int topLine = -1;
    const std::shared_ptr<TAgentDocuments> documents = AgentDocuments();
    // The text held by the open document comes before the one on disk, so blocks are matched
    // against unsaved edits as well. The disk is read only when the documents have no text for
    // this path.
    if (documents->DocumentText(p.FullPath, before)) {
        documents->ViewLines(p.FullPath, caretLine, topLine);
    } else if (const auto r = ReadToolFileText(p, before); r.refused()) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) +
                     QStringLiteral("Access refused: ") + p.DisplayName + kCrLf + r.message + kCrLf;
        out.Status = QStringLiteral("Access refused: ") + ToolStatusPath(p.FullPath);
        return out;
    } else if (!r) {
        throw std::runtime_error(r.message.toStdString());
    }
    // Blocks change this copy, while the text in before stays whole for the review to compare
    // with.
    QString working = before;

    // Ascending start lines let the running offset below work: it must hold the changes made by
    // blocks higher up. Blocks without a start line have 0 and therefore come first.
    TDiffEditArray sorted = Blocks;
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = i + 1; j < sorted.size(); ++j)
            if (sorted[j].StartLine < sorted[i].StartLine)
                std::swap(sorted[i], sorted[j]);

    TDiffRangeArray ranges;
    QStringList failures;
    int offset = 0;
    int applied = 0;
    int lastStart = -1;
    for (size_t i = 0; i < sorted.size(); ++i) {
        TDiffEdit b = sorted[i];
        if (b.StartLine > 0)
            b.StartLine += offset;
        QString error;
        TDiffRange range;
        if (ApplyDiffBlock(working, b, error, range)) {
            ranges.push_back(range);
            offset += range.LinesAdded;
            ++applied;
            lastStart = sorted[i].StartLine;
        } else {
            // The loop goes on after a failure, so one answer can list all the blocks that need
            // correcting. A failed block leaves both the working copy and the offset as they were.
            failures << QStringLiteral("Diff block %1 failed: %2").arg(i + 1).arg(error);
        }
    }
    // One failure is enough to return here, before review and writing, even when other blocks
    // matched in the copy.
    if (!failures.isEmpty()) {
        out.Result = Heading(QStringLiteral("Diff Application Failed"));
        if (Blocks.size() == 1) {
            // The reason tells the model how to put the block right (a
            // start_line, no line numbers); without it a retry is a guess.
            out.Result += QStringLiteral("The search_content was not found in the file.") + kCrLf +
                          failures.first() + kCrLf + kCrLf;
        } else {
            out.Result += QStringLiteral("%1 of %2 diff blocks failed to match.")
                              .arg(failures.size())
                              .arg(failures.size() + applied) +
                          kCrLf + kCrLf +
                          QStringLiteral("The search_content in the following diff blocks was "
                                         "not found in the file:") +
                          kCrLf + failures.join(kCrLf) + kCrLf + kCrLf;
        }
        out.Result += QStringLiteral("This usually means the file content has changed or differs "
                                     "from what was expected.") +
                      kCrLf + QStringLiteral("No changes were made to the file.") + kCrLf;
        out.Status = QStringLiteral("Diff failed: search content not found");
        return out;
    }

    // From here on review.Text is what counts: the user may have accepted only a part, so it can
    // differ from the working copy.
    const TReviewResult review =
        ReviewProposedText(p.DisplayName, p.FullPath, before, working, false);
    if (review.Outcome == TReviewOutcome::Denied) {
        out.Result = Heading(QStringLiteral("Diff Application Rejected")) +
                     QStringLiteral("User rejected the diff application for ") +
                     Quoted(p.DisplayName) +
                     QStringLiteral(" without providing a reason. Do not immediately retry this "
                                    "exact same diff. Please explain what you were trying to "
                                    "accomplish with this file modification, then either continue "
                                    "with other parts of the task if possible, or ask the user for "
                                    "specific guidance about how to proceed.") +
                     kCrLf;
        out.Status = QStringLiteral("Diff rejected");
        return out;
    }
    if (review.Outcome == TReviewOutcome::DeniedWithMessage) {
        out.Result = Heading(QStringLiteral("Diff Application Rejected")) +
                     QStringLiteral("User rejected the diff application for ") +
                     Quoted(p.DisplayName) + QStringLiteral(".") + kCrLf;
        if (!review.Message.isEmpty())
            out.Result += kCrLf + QStringLiteral("User message: ") + review.Message + kCrLf;
        out.Status = review.Message.isEmpty() ? QStringLiteral("Diff rejected")
                                              : QStringLiteral("Diff rejected: ") + review.Message;
        return out;
    }
    const int remappedTop = topLine >= 0 ? RemapLineThroughRanges(topLine, ranges) : -1;
    // The caret goes in 0-based and comes out 1-based, hence the + 1, while the top line stays
    // 0-based. Without a known caret, the start line requested by the last applied block is used.
    const int newCaret = caretLine >= 0 ? RemapLineThroughRanges(caretLine, ranges) + 1 : lastStart;
    const TToolOutput written =
        ApplyTextToDocument(review.Text, ranges, remappedTop, newCaret, false, p);
    // Not written (the document could not be opened, the save failed or was
    // refused): its own answer, not one of diffs applied.
    if (written.Error || !written.Saved)
        return written;
    out.Status = written.Status;
    out.Result = Heading(QStringLiteral("Diff Application Result"));
    // Equal lines mean that the user took the whole proposal. Otherwise the model is told that
    // parts were turned down on purpose, so that it does not send them again.
    if (SameTextLines(review.Text, working))
        out.Result += QStringLiteral("Successfully applied %1 diff(s) to file ").arg(applied) +
                      Quoted(p.DisplayName);
    else
        out.Result += QStringLiteral("Partially applied diffs to file ") + Quoted(p.DisplayName) +
                      QStringLiteral(" - user selectively accepted only some changes and "
                                     "intentionally rejected others. Respect these selective edits "
                                     "and do not re-apply what was rejected. Continue with other "
                                     "aspects of the task as needed.") +
                      kCrLf + QStringLiteral("Failed diffs:") + kCrLf;
    return out;
}

// Turns the tool's JSON into blocks. An entry that is an object but has no usable search_content
// ends the call at once, before the file is looked at.
TToolOutput ApplyDiffBlocksTool(const QString &FileName, const nlohmann::json &Blocks,
                                const QString &)
{
    TToolOutput out;
    nlohmann::json array = Blocks;
    // Some models send the array as a JSON text inside a string.
    if (array.is_string()) {
        try {
            array = nlohmann::json::parse(array.get<std::string>());
        } catch (...) {
            // Unreadable JSON becomes a null value, which the array test below answers in the same
            // way as a missing array.
            array = nlohmann::json();
        }
    }
    if (!array.is_array() || array.empty()) {
        out.Result = QStringLiteral("Error: No diff blocks provided");
        out.Status = QStringLiteral("No diffs to apply");
        out.Error = true;
        return out;
    }
    TDiffEditArray blocks;
    QString invalid;
    for (size_t i = 0; i < array.size(); ++i) {
        const nlohmann::json &e = array[i];
        TDiffEdit b;
        if (!e.is_object()) {
            invalid += QStringLiteral("Error: Invalid diff block at index %1").arg(i) + kCrLf;
            // An empty block takes the place of the bad entry. ApplyDiffBlock refuses it, so the
            // file is not changed by the remaining blocks either.
            blocks.push_back(b);
            continue;
        }
        if (auto it = e.find("start_line"); it != e.end()) {
            // Both 42 and "42" are accepted. Other kinds, such as 42.5 or unreadable text, leave
            // 0, and the search then covers the whole file.
            if (it->is_number_integer())
                b.StartLine = it->get<int>();
            else if (it->is_string())
                b.StartLine = QString::fromStdString(it->get<std::string>()).trimmed().toInt();
        }
        if (auto it = e.find("search_content"); it != e.end() && it->is_string())
            b.SearchContent = QString::fromStdString(it->get<std::string>());
        if (auto it = e.find("replace_content"); it != e.end() && it->is_string())
            b.ReplaceContent = QString::fromStdString(it->get<std::string>());
        if (b.SearchContent.isEmpty()) {
            out.Result = invalid +
                         QStringLiteral("Error: Empty search_content in diff block %1").arg(i + 1) +
                         kCrLf;
            out.Status = QStringLiteral("Invalid diff blocks");
            out.Error = true;
            return out;
        }
        blocks.push_back(b);
    }
    return ApplyDiffs(FileName, blocks);
}

// Validation must come before parsing, because the parser skips over misplaced markers without a
// word. A format error is answered with the full format and an example, so the model can correct
// itself in one step.
TToolOutput ApplyDiffText(const QString &FileName, const QString &Text)
{
    TToolOutput out;
    QString error;
    if (!ValidateDiffMarkers(Text, error)) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) + error + kCrLf + kCrLf +
                     Lines({QStringLiteral("CORRECT FORMAT:"),
                            kSearch,
                            QStringLiteral(":start_line: followed by the line number (e.g., "
                                           ":start_line:42)"),
                            kSeparator,
                            QStringLiteral("[exact content to find including whitespace]"),
                            kDivider,
                            QStringLiteral("[new content to replace with]"),
                            kReplace,
                            QString(),
                            QStringLiteral("EXAMPLE:"),
                            kSearch,
                            QStringLiteral(":start_line:67"),
                            kSeparator,
                            QStringLiteral("    public static function foo()"),
                            kDivider,
                            QStringLiteral("    /**"),
                            QStringLiteral("     * Documentation here"),
                            QStringLiteral("     */"),
                            QStringLiteral("    public static function foo()"),
                            kReplace}) +
                     kCrLf;
        out.Status = QStringLiteral("Invalid diff format");
        return out;
    }
    const TDiffEditArray blocks = ParseDiffBlocks(Text);
    // Reached by text that holds no SEARCH marker, which the validation lets through.
    if (blocks.empty()) {
        out.Result = Heading(QStringLiteral("Diff Application Error")) +
                     QStringLiteral("No valid diff blocks found in the provided content.") + kCrLf;
        out.Status = QStringLiteral("Invalid diff format");
        return out;
    }
    return ApplyDiffs(FileName, blocks);
}

} // namespace agents

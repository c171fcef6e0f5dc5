#pragma once

// Search-and-replace blocks with which the AI model patches a file: from the
// apply_diff tool's JSON array or from the marker format inside a reply's
// diff tag. Every block must match exactly, line by line; one that does not
// leaves the file untouched (all or nothing per file). The changed text is
// reviewed and written through the file writer.
//
// Main thread only.

#include "agents/writes/filewrites.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <vector>

namespace agents {

struct TDiffEdit {
    int StartLine = 0; // 1-based line to start looking; 0 when not given
    QString SearchContent;
    QString ReplaceContent;
    bool Applied = false;
    QString ErrorMsg; // "MISSING_SEPARATOR" when content came without "-------"
};
using TDiffEditArray = std::vector<TDiffEdit>;

// The apply_diff tool; Blocks is the "diff_blocks" argument.
TToolOutput ApplyDiffBlocksTool(const QString &FileName, const nlohmann::json &Blocks,
                                const QString &Reason);
// A marker-format text, as a diff tag carries it.
TToolOutput ApplyDiffText(const QString &FileName, const QString &Text);
// Applies, reviews and writes.
TToolOutput ApplyDiffs(const QString &FileName, const TDiffEditArray &Blocks);

// One block on a text in memory; Text changes only on success.
bool ApplyDiffBlock(QString &Text, const TDiffEdit &Block, QString &Error, TDiffRange &Range);
bool ValidateDiffMarkers(const QString &Text, QString &Error);
TDiffEditArray ParseDiffBlocks(const QString &Text);
QString UnescapeDiffMarkers(const QString &Text);
// A 0-based line of the text before the change, in the text after it.
int RemapLineThroughRanges(int Line, const TDiffRangeArray &Ranges);

} // namespace agents

#pragma once

// The background syntax check: the first syntax error of a style sheet, a
// script or a PHP file, found without running the text. Style sheets go
// through the CSS validator, of whose messages only those that mean the text
// cannot be read as CSS count here. Scripts go through acorn, a full
// ECMAScript parser the program ships (data/scripts/acorn/), run in a
// JavaScript engine of the calling thread's own. PHP, and scripts the parser
// cannot read for a reason of its own (JSX elements, or the parser missing),
// go through a scanner that reads strings, comments, template literals,
// regular expressions, JSX elements, heredocs and the nesting of brackets,
// the faults that stop a parser (and that an editor most often makes), while
// it accepts whatever syntax it does not know between them.
//
// Functions of the text and the data folder: safe on any thread.

#include <QString>

#include <optional>

namespace documents {

struct TSyntaxProblem {
    int Line = -1; // 0-based; -1 when the text has no error
    QString Message;
    // Where the parser stopped: 0-based column, and index in the text; -1
    // from the scanners.
    int Column = -1;
    qsizetype Position = -1;
    bool Found() const { return Line >= 0; }
};

// The document types that have a check (style sheets, scripts, PHP).
bool HasSyntaxCheck(int DocType);

// Profile and data folder are the CSS validator's (a profile under
// DataFolder/cssdefs/).
TSyntaxProblem CheckSyntax(const QString &Text, int DocType, const QString &CssProfile,
                           const QString &DataFolder);

TSyntaxProblem CheckCssSyntax(const QString &Text, const QString &Profile,
                              const QString &DataFolder);
// A script read by the parser of DataFolder/scripts/acorn/, the scanner
// where that cannot read it.
TSyntaxProblem CheckJavaScriptSyntax(const QString &Text, const QString &DataFolder);
// The parser alone; nullopt when it could not run (not found, or failed in
// itself rather than on the text).
std::optional<TSyntaxProblem> ParseJavaScript(const QString &Text, const QString &DataFolder);
// The scanners alone. PHP code is what stands between "<?php" (or "<?=",
// or "<?" and a blank) and "?>"; the markup around it is not looked at.
TSyntaxProblem ScanScriptSyntax(const QString &Text);
TSyntaxProblem ScanPhpSyntax(const QString &Text);

} // namespace documents

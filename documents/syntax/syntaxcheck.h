#pragma once

// The background syntax check: the first syntax error of a style sheet, a
// script or a PHP file, found by our own checkers without running anything.
// Style sheets go through the CSS validator, of whose messages only those
// that mean the text cannot be read as CSS count here; scripts and PHP go
// through a scanner that reads strings, comments, template literals, regular
// expressions, JSX elements, heredocs and the nesting of brackets, the
// faults that stop a parser (and that an editor most often makes), while it
// accepts whatever syntax it does not know between them.
//
// Pure functions of the text: safe on any thread.

#include <QString>

namespace documents {

struct TSyntaxProblem {
    int Line = -1; // 0-based; -1 when the text has no error
    QString Message;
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
TSyntaxProblem CheckJavaScriptSyntax(const QString &Text);
// PHP code between "<?php" (or "<?=", or "<?" and a blank) and "?>"; the
// markup around it is not looked at.
TSyntaxProblem CheckPhpSyntax(const QString &Text);

} // namespace documents

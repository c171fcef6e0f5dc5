#pragma once

// Which commands the active document allows: a pure table from what the
// document holds (text, selection, undo), its type and the language at the
// caret to the enabled state of each command, in the order the commands are
// set. The cheap rows need nothing of the caret and run on every caret move;
// the full rows read the caret's language and word once and run on clicks,
// key releases, activation and reloads.

#include "documents/codedata/codedata.h"

#include <QString>

#include <vector>

namespace documents {

struct TEnablingInput {
    // More than one line, or one line longer than one character.
    bool HasText = false;
    bool Sel = false;
    bool CanUndo = false;
    bool CanRedo = false;
    int DocType = 0;
    // The document is written in the indented syntax of Sass (.sass).
    bool IndentedStyle = false;
    // The full rows only.
    TLanguageType Language = TLanguageType::ltNone;
    bool BracketPairFound = false;
    bool WordAtCaret = false;
    bool ClosedTabs = false;
};

struct TCommandState {
    QString Name; // an action, or a menu or box of the main window
    bool Enabled = false;
    // Why a command is off in this document, for its status tip; empty when
    // the ordinary rule (no document, wrong language at the caret) says it.
    QString Reason;
    bool operator==(const TCommandState &) const = default;
};

// The cheap rows, then (with FullCheck) the full rows, in table order.
std::vector<TCommandState> CommandStates(const TEnablingInput &Input, bool FullCheck);

// HasText of a document whose line count and first line's length are given.
bool DocumentHasText(int LineCount, int FirstLineLength);

} // namespace documents

#pragma once

// The rule or tag the inspector's rows were read from, and the one way its
// edits reach the document. A write never trusts a remembered offset: the
// text there is read again and compared with what the rows were read from.
// When the document changed elsewhere in between, the rule (or tag) is found
// again by its own text near where it was; when it cannot be found the write
// is refused and the panel reads the caret again instead.

#include "documents/window/childu.h"
#include "webtools/inspector/inspectortext.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace editor {
class TCustomEasyEdit;
class TCustomEasyEditSource;
class TEasyStrings;
} // namespace editor

namespace webtools {

struct TInspectorTarget {
    enum class TKind { None, Rule, Tag };
    TKind Kind = TKind::None;
    QPointer<documents::TChildForm> Form;
    std::weak_ptr<editor::TCustomEasyEditSource> Source;
    // The editor's linear offset (two per line break) of Text's first character.
    qint64 Start = 0;
    // A rule: its selector (back to the rule before it) through its "}"; a
    // tag: the whole tag.
    QString Text;
    // The rule's "{" within Text.
    int Open = 0;
    // The window's edit count when Text was read.
    quint64 EditCount = 0;

    bool IsValid() const { return Kind != TKind::None && Form; }
    void Clear() { *this = TInspectorTarget(); }
};

// Characters From..To of a document, as linear offsets (two per line break),
// with CR LF between lines.
QString ReadTextRange(const editor::TEasyStrings &Lines, qint64 From, qint64 To);

// Where the target's text is now; false when it is no longer there (the rule
// or tag itself was changed, or its document went away). Caret is the
// caret's linear offset, which breaks a tie between identical rules.
bool LocateTarget(const TInspectorTarget &Target, qint64 Caret, qint64 &Start);

// The layout a declaration added to an empty rule takes: the program's
// rule format and indent unit.
TRuleLayout CurrentRuleLayout();

// Applies Edit, made on text that starts at the linear offset At of the
// editor's document, as one undo step, and selects the new value.
void ApplyTextEdit(editor::TCustomEasyEdit &Editor, qint64 At, const TTextEdit &Edit);

// Applies an edit of the target's text to its document as one undo step and
// selects the new value; the target then holds the changed text. False, with
// the document untouched, when the target cannot be located.
bool ApplyTargetEdit(TInspectorTarget &Target, const TTextEdit &Edit);

// How far from its old place a rule or tag is looked for.
inline constexpr int kRelocateWindow = 64 * 1024;

} // namespace webtools

#pragma once

// What the box dialog's answer changes in its rule. The dialog answers with
// a line for every property it manages, composed from its fields; composing
// reads some rules differently from how they were written ("border: 0"
// has no style to compose a shorthand from), so the rule is changed only
// where the user changed a field: a line whose value differs from the one
// the untouched fields compose. A changed declaration keeps its place; a new
// one goes where the cascade keeps what the rest of the rule means, after
// the declarations it is meant to override and before the more specific ones
// it must not.

#include "webtools/inspector/inspectortext.h"

#include <QString>
#include <QStringList>

namespace webtools {

// The lines of Answer (name=value) that change something, given the rule's
// declarations as the dialog read them (name=value lines).
QStringList ChangedBoxLines(const QString &Declarations, const QStringList &Answer);

// The longhand properties a box property sets ("border-top" sets its width,
// style and colour); a property of its own for anything else.
QStringList BoxLonghands(const QString &Name);

// Where a new declaration of Name goes in the block: the index of the
// declaration it goes before, or the number of declarations to add it last.
int CascadePlace(const TDeclarationBlock &Block, const QString &Name);

// Text with the lines (name=value; an empty value removes the declaration)
// set in the block whose "{" is at Open.
QString ApplyBoxLines(QString Text, int Open, const QStringList &Lines, const TRuleLayout &Layout);

} // namespace webtools

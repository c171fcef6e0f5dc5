#pragma once

// Labels that show an accelerator mark as it is written: a label whose text
// marks a letter with "&" marks it only when it is the buddy label of a
// control; without one, "&Path:" shows its "&". One check for every form.

#include <QStringList>

class QWidget;

namespace testing_support {

// The texts of the plain-text labels of Form (itself included, children at
// any depth) that mark a letter ("&X", not "&&") and have no buddy.
QStringList UnlinkedMnemonics(const QWidget &Form);

} // namespace testing_support

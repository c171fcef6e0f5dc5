#pragma once

// Which control of the preferences shows which program option: one table,
// read both ways, so that a control and its option cannot drift apart. The
// pages build their simple controls from the same rows.

#include "foundation/constants.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

enum class TBindKind {
    Check,         // a check box on a Boolean
    CheckInverted, // a check box on the Boolean's opposite
    Spin,          // a number box on an integer
    ComboIndex,    // a drop-down list's index on an integer
    ComboText,     // an editable drop-down's text on a string
    Edit,          // a line edit on a string
    Radio,         // one radio button of an integer: checked when it equals Value
};

struct TBinding {
    const char *Page;    // "Text Editor - General"
    const char *Control; // object name
    const char *Caption;
    const char *Section; // settings section of the option
    const char *Setting; // value name of the option
    TBindKind Kind;
    int Min = 0;                 // Spin range; Radio value
    int Max = 0;                 // Spin range
    const char *Items = nullptr; // drop-down items, "|" separated; a spin box's unit
};

const QList<TBinding> &PreferenceBindings();

// The option's field in Opts, or null when no option has that section and
// name (Kind gives the field's type: Bool, Int or String).
void *PreferenceField(foundation::TProgramOptions &Opts, const QString &Section,
                      const QString &Setting, bool *IsBool = nullptr, bool *IsInt = nullptr);

// Every bound control found below Root shows its option, or writes it back.
void OptionsToControls(QWidget *Root, foundation::TProgramOptions &Opts);
void ControlsToOptions(QWidget *Root, foundation::TProgramOptions &Opts);

// The next tool ID: one above the highest numeric ID listed (1 for none).
int NextToolId(const QStringList &Ids);

} // namespace shell

#pragma once

// The value dialogs the inspector's rows open. Each runs modally and returns
// true on OK with the new value in Value (which holds the row's value going
// in). A dialog that is not there leaves its member empty: its row then edits
// its text in place and its list offers no entry for it. The colour and file
// choosers have working defaults; the font picker, the shadow and gradient
// builders and the number dialog install themselves when they exist.

#include <QString>

#include <functional>

class QWidget;

namespace webtools {

struct TInspectorDialogs {
    using TDialog = std::function<bool(QWidget *Owner, QString &Value)>;
    // The colour picker (default: the shell's, which stands in with the
    // toolkit's colour dialog until the web tools' own picker is there).
    TDialog PickColor;
    // A file of any kind, or (Image) a picture, named relative to the active
    // document when it can be: Value comes back as the path to write.
    std::function<bool(QWidget *Owner, QString &Value, bool Image)> PickFile;
    TDialog SelectFontFamily;
    TDialog EditTextShadow;
    TDialog EditBoxShadow;
    TDialog EditCssGradient;
    // Mode 0 a bare number, 1 a number with one of Units ("px|em|..."), 2 a
    // percentage.
    std::function<bool(QWidget *Owner, QString &Value, int Mode, const QString &Units)>
        EditNumberValue;
};

// The dialogs in use; the defaults until something else is installed.
TInspectorDialogs &InspectorDialogs();
// Back to the defaults (tests).
void ResetInspectorDialogs();

// A chosen file as a document would name it: relative to the active
// document's folder, or "file://" and the full path when there is no such
// path (an untitled or remote document). Blanks and characters that would end
// the address early are escaped.
QString DocumentPathForFile(const QString &FileName);

} // namespace webtools

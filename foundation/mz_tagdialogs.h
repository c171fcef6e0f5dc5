#pragma once

// The hand-off between the editor and the HTML tag dialogs. A dialog is a
// plain function: it reads a snapshot of the editor and the program's
// settings (TGetAppData), fills its answer (TSetAppData) and returns a code
// that ExecuteTagDialog carries out in the active document.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QObject;

namespace foundation {

// What the dialog is given.
struct TGetAppData {
    QString EditorSelText;
    QString EditorText;
    qint32 EditorSelStart = 0;
    qint32 EditorSelLength = 0;
    QString DocFileName;
    qint32 DocType = 0;
    bool DocIsXHTML = false;
    QString CodeIndent;
    // name=value; entries, see AppendConfigValue.
    QString ConfigString;
    qint32 iData = 0; // the mode
    QString sData;    // the caller's data
    qint32 V1 = 0;    // program version, major
    qint32 V2 = 0;    // and minor
    QString Language;
    QString BrowsePath;
};

// What the dialog answers.
struct TSetAppData {
    QString TextBuffA;
    QString TextBuffB;
    QString TextBuffC;
    qint32 CodeA = 0;
    qint32 CodeB = 0;
    QString BrowseDir; // non-empty to change the assets browse folder
};

// The caller's copy of the answer.
struct TReceivedData {
    QString TextA;
    QString TextB;
    QString TextC;
    qint32 CodeA = 0;
    qint32 CodeB = 0;
};

// Result codes of a dialog.
enum TTagDialogCode : qint32 {
    tdCancel = 0,
    tdNone = 1,
    tdInsertMarkup = 2,
    tdWrapWithTags = 3,
    tdNewDocument = 4,
    tdReplaceText = 5,
    tdUpdateAttributes = 6,
    tdUpdateAttributesAndContent = 7,
};

using TTagDialogFunc =
    std::function<qint32(QObject *Application, const TGetAppData *Get, TSetAppData *Set)>;

// Appends Name "=" Value ";" to Text. A value may itself hold ";" or "="
// (a folder name, an address with a query): "%", ";" and "=" are written as
// "%25", "%3B" and "%3D", so every entry reads back whole.
void AppendConfigValue(QString &Text, const QString &Name, const QString &Value);
// The entries of a configuration text, in order, decoded.
QList<QPair<QString, QString>> ParseConfigString(const QString &Text);
// One entry's value; empty when the name is missing.
QString GetConfigValue(const QString &Text, const QString &Name);

// Builds the snapshot, runs the dialog and copies its answer into Received.
// Mode 1 reaches the dialog as 0 with the entry DoingReplace=true.
qint32 CallTagDialog(const TTagDialogFunc &DialogFunc, qint32 Mode, const QString &Data,
                     TReceivedData &Received);

// Runs the dialog and carries out its code in the active document; false
// only when the dialog was cancelled (code 0).
bool ExecuteTagDialog(const TTagDialogFunc &DialogFunc, qint32 Mode, const QString &Data);

} // namespace foundation

#pragma once

// Plug-in signals: the program's events as plug-ins see them. A plug-in
// connects a script function to a signal name with Script.ConnectSignal;
// when the program fires the signal, every connected function runs, in the
// order of connection, with the signal's values. Some signals read values
// back, so that one handler can change what the next one sees and what the
// program does next (replace a typed character, change the text a completion
// inserts, suppress a popup).

#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace documents {
class TChildForm;
struct TCompletionItems;
} // namespace documents

class QPainter;

namespace extensibility {

class TPluginScript;

// One connection.
struct TSignalEvent {
    QString FSignal;
    QString FFuncToCall;
    TPluginScript *FPS = nullptr;
};

// Every connection of the process, in connection order.
const QList<TSignalEvent> &SignalEvents();
void ConnectSignal(TPluginScript *PS, const QString &Signal, const QString &Method);
// Drops every connection of PS (it is being unloaded).
void DisconnectSignals(TPluginScript *PS);

// Calls the handlers of Name (matched exactly, letter case included) with
// Args; with OwnerFilter, only that plug-in's. Handlers connected meanwhile
// do not run this time. Values handlers hand back are in Args; the result is
// the last handler's return value.
QVariant CallSignal(const QString &Name, QVariantList &Args, TPluginScript *OwnerFilter = nullptr);

// ---- What the program fires ----
void FireReadySignal();
void FireExitSignal();
// "project_before_select", "project_after_select", "project_edited", "project_deleted".
void FireProjectSignal(const QString &Name);
// "document_open", "modified", "cursor_move" ... with the window.
void FireDocumentSignal(const QString &Name, documents::TChildForm *Form);
void FireKeyPressSignal(QChar &Ch);
// Key is a virtual key; the handlers see the text it produces, and Shift as
// 1 Shift, 2 Alt, 4 Ctrl.
void FireKeyDownSignal(std::uint16_t &Key, std::uint16_t Shift);
void FireUpdateCodeTypeSignal(int CodeType);
void FireAutoCompleteSignal(int CodeType, int CompletionKind, documents::TCompletionItems &Items,
                            QChar Key, bool &AllowPopup, bool &UseImages);
void FireAutoCompleteInsertSignal(int CompletionKind, const QString &ItemText, QString &InsertText,
                                  int &WordStart, int &WordLength, int &LineOffset, bool &Handled);
void FireShowHintSignal(int CodeType, QString &Hint, QChar Key, bool &Show);
// Canvas: the painter of the gutter image's rectangle, which handlers draw on
// through the canvas argument (null when there is none).
void FireGutterImageSignal(int Line, int Char, int Left, int Top, int Width, int Height,
                           QPainter *Canvas = nullptr);

// A document window's file is being read (its editor's OnFileLoad): every
// plug-in whose Editor object has an OnFileLoad handler gets (Editor, Pos,
// Size), the bytes read so far and the file's size.
void FireFileLoadEvent(int Pos, int Size);

// True when some plug-in handles Name: firing sites on hot paths skip the
// work of building arguments otherwise.
bool SignalConnected(const QString &Name);

} // namespace extensibility

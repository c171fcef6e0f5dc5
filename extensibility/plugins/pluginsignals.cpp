/*
 * Keeps one list of signal subscriptions shared by the whole program and calls the script
 * functions behind them. Connecting appends an entry of signal name, function name and plug-in;
 * disconnecting drops a plug-in's entries. Most signals are fired by packing values into an
 * argument list, which CallSignal hands to one matching handler after another, so a later handler
 * sees what an earlier one changed. Signals that scripts may influence then read their results
 * back from fixed positions in that list. The file load event bypasses the subscriptions and uses
 * a handler property on each plug-in's editor object.
 */
#include "extensibility/plugins/pluginsignals.h"

#include "extensibility/objectmodel/scriptgraphics.h"

#include "extensibility/objectmodel/autocompletelibrary.h"
#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/plugins/pluginstore.h"

#include "documents/completion/complists.h"
#include "documents/window/childu.h"
#include "foundation/proclib.h"

#include <QCoreApplication>

#include <QPainter>

namespace extensibility {

namespace {

QList<TSignalEvent> &events()
{
    static QList<TSignalEvent> list;
    return list;
}

// The document argument: one object, bound anew to the firing window before
// each document signal.
TScriptableDocumentWindow &documentArgument()
{
    // Built on the first document signal and reused, so a script that keeps the object finds it
    // bound to the window of the latest document signal.
    static TScriptableDocumentWindow *window = [] {
        auto *w = new TScriptableDocumentWindow;
        // Freed with the application, after every engine that saw it.
        QObject::connect(qApp, &QObject::destroyed, [w] { delete w; });
        return w;
    }();
    return *window;
}

} // namespace

const QList<TSignalEvent> &SignalEvents()
{
    return events();
}

// A null plug-in is ignored. Duplicates are kept: connecting the same function twice makes it run
// twice per signal.
void ConnectSignal(TPluginScript *PS, const QString &Signal, const QString &Method)
{
    if (PS)
        events().append({Signal, Method, PS});
}

// Must run before the plug-in is deleted, because the entries' plug-in pointers are dereferenced
// without a check when a signal fires.
void DisconnectSignals(TPluginScript *PS)
{
    events().removeIf([PS](const TSignalEvent &E) { return E.FPS == PS; });
}

// Lets the firing functions skip their argument work; subscriptions of stopped plug-ins do not
// count.
bool SignalConnected(const QString &Name)
{
    for (const TSignalEvent &e : std::as_const(events()))
        if (e.FSignal == Name && !e.FPS->Stopped())
            return true;
    return false;
}

QVariant CallSignal(const QString &Name, QVariantList &Args, TPluginScript *OwnerFilter)
{
    QVariant result;
    // Fixed at the start, so with three entries a fourth connected by a handler waits for the next
    // firing.
    const qsizetype count = events().size();
    for (qsizetype i = 0; i < count; ++i) {
        // A handler may have unloaded plug-ins, the list shrinking meanwhile.
        if (i >= events().size())
            continue;
        // A copy, since the handler may change the list and invalidate a reference into it.
        const TSignalEvent e = events().at(i);
        if (OwnerFilter && e.FPS != OwnerFilter)
            continue;
        if (e.FSignal != Name)
            continue;
        QVariant r;
        if (e.FPS->CallScript(e.FFuncToCall, Args, &r) == TScriptStatus::NoFunction)
            r = QVariant();
        // The last matching handler decides the result. If one returns 1 and the next names a
        // function that does not exist, the caller gets an invalid value, not 1.
        result = r;
    }
    return result;
}

void FireReadySignal()
{
    QVariantList none;
    CallSignal(QStringLiteral("ready"), none);
}

void FireExitSignal()
{
    QVariantList none;
    CallSignal(QStringLiteral("exit"), none);
}

void FireProjectSignal(const QString &Name)
{
    QVariantList none;
    CallSignal(Name, none);
}

void FireDocumentSignal(const QString &Name, documents::TChildForm *Form)
{
    if (!Form || !SignalConnected(Name))
        return;
    TScriptableDocumentWindow &window = documentArgument();
    window.Bind(Form);
    QVariantList args{QVariant::fromValue<QObject *>(&window)};
    CallSignal(Name, args);
}

void FireFileLoadEvent(int Pos, int Size)
{
    // A handler may unload plug-ins: the list is read afresh for each.
    const QList<TPluginScript *> plugins = PluginScripts();
    for (TPluginScript *ps : plugins) {
        // Membership is tested first: a plug-in unloaded by an earlier handler may be freed, and
        // its pointer must not be dereferenced.
        if (!PluginScripts().contains(ps) || ps->Stopped())
            continue;
        const QJSValue handler = ps->Ed->OnFileLoad();
        // Accepts a function or a non-empty function name; anything else counts as no handler.
        if (handler.isCallable() || (handler.isString() && !handler.toString().isEmpty()))
            ps->CallHandler(handler, ps->Ed, {Pos, Size});
    }
}

void FireKeyPressSignal(QChar &Ch)
{
    if (!SignalConnected(QStringLiteral("keypress")))
        return;
    QVariantList args{QString(Ch)};
    CallSignal(QStringLiteral("keypress"), args);
    const QString back = args.value(0).toString();
    // Only the first character is taken, so "ab" gives "a"; an empty string leaves the key as it
    // was.
    if (!back.isEmpty())
        Ch = back.at(0);
}

void FireKeyDownSignal(std::uint16_t &Key, std::uint16_t Shift)
{
    if (!SignalConnected(QStringLiteral("keydown")))
        return;
    const QString text = foundation::VirtualKeyToText(Key);
    QVariantList args{text, int(Shift)};
    CallSignal(QStringLiteral("keydown"), args);
    const QString back = args.value(0).toString();
    // An untouched key returns here, as converting back from its first character alone could
    // change it.
    if (back == text)
        return;
    if (back.isEmpty()) {
        // Unlike in keypress, an empty text clears the key.
        Key = 0;
        return;
    }
    // Required by the conversion but dropped; the caller's shift state stays as it was.
    bool shift = false, ctrl = false, alt = false;
    Key = foundation::CharToVirtualKey(back.at(0), shift, ctrl, alt);
}

void FireUpdateCodeTypeSignal(int CodeType)
{
    if (!SignalConnected(QStringLiteral("update_code_type")))
        return;
    QVariantList args{CodeType, QString()};
    CallSignal(QStringLiteral("update_code_type"), args);
}

void FireAutoCompleteSignal(int CodeType, int CompletionKind, documents::TCompletionItems &Items,
                            QChar Key, bool &AllowPopup, bool &UseImages)
{
    if (!SignalConnected(QStringLiteral("auto_complete")))
        return;
    // Works on Items.Display through a pointer, so list edits need no reading back; only the two
    // flags do.
    TScriptableStrings list(&Items.Display);
    TCompletionScope scope(Items);
    QVariantList args{CodeType,     CompletionKind, QVariant::fromValue<QObject *>(&list),
                      QString(Key), AllowPopup,     UseImages};
    CallSignal(QStringLiteral("auto_complete"), args);
    AllowPopup = args.value(4).toBool();
    UseImages = args.value(5).toBool();
}

void FireAutoCompleteInsertSignal(int CompletionKind, const QString &ItemText, QString &InsertText,
                                  int &WordStart, int &WordLength, int &LineOffset, bool &Handled)
{
    if (!SignalConnected(QStringLiteral("auto_complete_insert")))
        return;
    // Handled starts as false whatever the caller passed, but without a subscriber the caller's
    // value stays untouched.
    QVariantList args{CompletionKind, ItemText,   InsertText, WordStart,
                      WordLength,     LineOffset, false};
    CallSignal(QStringLiteral("auto_complete_insert"), args);
    InsertText = args.value(2).toString();
    WordStart = args.value(3).toInt();
    WordLength = args.value(4).toInt();
    LineOffset = args.value(5).toInt();
    Handled = args.value(6).toBool();
}

void FireShowHintSignal(int CodeType, QString &Hint, QChar Key, bool &Show)
{
    if (!SignalConnected(QStringLiteral("show_hint")))
        return;
    QVariantList args{CodeType, Hint, QString(Key), Show};
    CallSignal(QStringLiteral("show_hint"), args);
    Hint = args.value(1).toString();
    Show = args.value(3).toBool();
}

void FireGutterImageSignal(int Line, int Char, int Left, int Top, int Width, int Height,
                           QPainter *Canvas)
{
    if (!SignalConnected(QStringLiteral("gutter_image")))
        return;
    // One canvas for every call, drawing only while the handlers run: a
    // handler that keeps it finds it refusing to draw afterwards.
    static TScriptableCanvas *canvas = new TScriptableCanvas;
    canvas->SetPainter(Canvas);
    // Paired with the restore below, so pen, clipping or transform changes made by handlers do not
    // leak into the caller's painting.
    if (Canvas)
        Canvas->save();
    QVariantList args{Line,
                      Char,
                      Left,
                      Top,
                      Width,
                      Height,
                      Canvas ? QVariant::fromValue<QObject *>(canvas) : QVariant()};
    CallSignal(QStringLiteral("gutter_image"), args);
    if (Canvas)
        Canvas->restore();
    canvas->SetPainter(nullptr);
}

} // namespace extensibility

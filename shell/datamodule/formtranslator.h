#pragma once

// The translation link of every form: the captions, labels, hints, tab
// captions, menu titles and window titles of the program's windows and
// panels come from the interface language store, by the names of the form
// and its components. One translator serves all forms: it translates a
// window and everything in it as the window is first shown (and a panel or
// dock as it shows), and every open one again when the language changes.
//
// Keys (each tried in this order; the language file's format is in
// mz_messages.h):
//   "<form>.Caption"                  the window title of the form itself
//   "<form>.<component>.Caption"      a named label, button, check box, group
//                                     box, tab page, menu, submenu, dock,
//                                     toolbar or action of the form
//   "<form>.<component>.Hint"         its tooltip
//   "<form>.<text as written>"        a component without a name, by its
//                                     English text ("fmPreferences.&Margin:")
// The form of a component is the nearest window or panel above it with a
// name ("fmPreferences", "pnFilex", "Mirovel" for the main window). The
// program's commands are translated by their own keys ("ActFileNew.Caption").
// A text the code changes after the translation is taken as the new English.

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace shell {

class TLanguageStore;

class TFormTranslator : public QObject {
    Q_OBJECT
public:
    TFormTranslator(TLanguageStore &Store, QObject *Parent = nullptr);
    ~TFormTranslator() override;

    // Translates Form (a window or a panel) and everything in it now.
    void Translate(QWidget *Form);
    // Every top-level window and its contents, for a new language.
    void TranslateAll();

    // The name of the form a widget or action belongs to.
    static QString FormNameOf(const QObject *Object);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void translateWidget(QWidget *W, const QString &Form);
    void translateAction(QAction *A, const QString &Form);
    // One text of an object: Set gets the translation of the English text,
    // or the English text back when the language has none.
    template <typename Get, typename Set>
    void translateText(QObject *Owner, const char *Slot, const QString &Form,
                       const QString &Component, const char *Property, Get &&Current,
                       Set &&Apply);

    TLanguageStore &FStore;
};

} // namespace shell

#include "shell/datamodule/formtranslator.h"

#include "shell/datamodule/mz_messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

namespace shell {

namespace {

// "fmPreferences", "frmMain", "pnFilex": the names forms and panels carry
// ("pnlColor", a panel of a form, is not one).
bool isFormName(const QString &Name)
{
    if (Name.size() < 3)
        return false;
    const auto upperAt = [&](qsizetype I) { return I < Name.size() && Name[I].isUpper(); };
    return (Name.startsWith(QLatin1String("fm")) && upperAt(2)) ||
           (Name.startsWith(QLatin1String("frm")) && upperAt(3)) ||
           (Name.startsWith(QLatin1String("pn")) && upperAt(2));
}

bool isForm(const QWidget *W)
{
    return isFormName(W->objectName()) ||
           (W->isWindow() && !qobject_cast<const QMenu *>(W) && !W->objectName().isEmpty());
}

} // namespace

TFormTranslator::TFormTranslator(TLanguageStore &Store, QObject *Parent)
    : QObject(Parent), FStore(Store)
{
    qApp->installEventFilter(this);
    connect(&FStore, &TLanguageStore::languageChanged, this, &TFormTranslator::TranslateAll);
}

TFormTranslator::~TFormTranslator()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QString TFormTranslator::FormNameOf(const QObject *Object)
{
    QString unnamedWindow;
    for (const QObject *o = Object; o; o = o->parent()) {
        // Every object of the application passes here, the browser's own too:
        // only widgets are looked at, through their base class.
        if (!o->isWidgetType())
            continue;
        const auto *w = static_cast<const QWidget *>(o);
        if (isForm(w))
            return w->objectName();
        if (w->isWindow() && !qobject_cast<const QMenu *>(w) && unnamedWindow.isEmpty())
            unnamedWindow = QString::fromLatin1(w->metaObject()->className()).section(u':', -1);
    }
    return unnamedWindow;
}

bool TFormTranslator::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(Watched);
        if (w->isWindow() || qobject_cast<QDockWidget *>(w) || isFormName(w->objectName()))
            Translate(w);
    }
    return QObject::eventFilter(Watched, Event);
}

void TFormTranslator::TranslateAll()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        Translate(w);
}

void TFormTranslator::Translate(QWidget *Form)
{
    if (!Form)
        return;
    // Nothing to do before the first language other than English, nor
    // afterwards for what was never translated.
    const bool english = FStore.Language() == QLatin1String("English");
    if (english && !property("translated").toBool())
        return;
    if (!english)
        setProperty("translated", true);
    QList<QWidget *> widgets{Form};
    widgets += Form->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets))
        translateWidget(w, FormNameOf(w));
    for (QAction *a : Form->findChildren<QAction *>())
        translateAction(a, FormNameOf(a));
}

template <typename Get, typename Set>
void TFormTranslator::translateText(QObject *Owner, const char *Slot, const QString &Form,
                                    const QString &Component, const char *Property,
                                    Get &&Current, Set &&Apply)
{
    const QByteArray englishSlot = QByteArray("corvaneEnglish_") + Slot;
    const QByteArray shownSlot = QByteArray("corvaneShown_") + Slot;
    const QString now = Current();
    const QVariant english0 = Owner->property(englishSlot.constData());
    const QVariant shown0 = Owner->property(shownSlot.constData());
    // Text the code set since the last translation is the English to go by.
    const QString english = english0.isValid() && shown0.isValid() && now == shown0.toString()
                                ? english0.toString()
                                : now;
    // An empty text is known only by its component's name: a language may
    // give a hint the English form lacks.
    if (Form.isEmpty() || (english.isEmpty() && Component.isEmpty()))
        return;
    QString text;
    bool found = false;
    if (Component == Form)
        found = FStore.Lookup(Form + u'.' + QLatin1String(Property), text);
    else if (!Component.isEmpty())
        found = FStore.Lookup(Form + u'.' + Component + u'.' + QLatin1String(Property), text);
    // A component without a name is known by its text (its caption, not its hint).
    if (!found && Component.isEmpty() && qstrcmp(Property, "Caption") == 0)
        found = FStore.Lookup(Form + u'.' + english, text);
    const QString shown = found && !text.isEmpty() ? text : english;
    Owner->setProperty(englishSlot.constData(), english);
    Owner->setProperty(shownSlot.constData(), shown);
    if (shown != now)
        Apply(shown);
}

void TFormTranslator::translateWidget(QWidget *W, const QString &Form)
{
    const QString name = W->objectName();
    // The form itself is its own component: "<form>.Caption".
    const QString component = isForm(W) && name == Form ? Form : name;
    if (W->isWindow() || qobject_cast<QDockWidget *>(W) || qobject_cast<QToolBar *>(W)) {
        if (!qobject_cast<QMenu *>(W) && (component == Form || !name.isEmpty()))
            translateText(
                W, "title", Form, component, "Caption", [W] { return W->windowTitle(); },
                [W](const QString &T) { W->setWindowTitle(T); });
    }
    if (auto *label = qobject_cast<QLabel *>(W)) {
        // A label of formatted text is known by its name only.
        if (!name.isEmpty() || !Qt::mightBeRichText(label->text()))
            translateText(
                W, "text", Form, name, "Caption", [label] { return label->text(); },
                [label](const QString &T) { label->setText(T); });
    } else if (auto *button = qobject_cast<QAbstractButton *>(W)) {
        // A tool button shows its action's text, which the action translates.
        if (!qobject_cast<QToolButton *>(W) ||
            !static_cast<QToolButton *>(W)->defaultAction())
            translateText(
                W, "text", Form, name, "Caption", [button] { return button->text(); },
                [button](const QString &T) { button->setText(T); });
    } else if (auto *group = qobject_cast<QGroupBox *>(W)) {
        translateText(
            W, "text", Form, name, "Caption", [group] { return group->title(); },
            [group](const QString &T) { group->setTitle(T); });
    } else if (auto *menu = qobject_cast<QMenu *>(W)) {
        translateText(
            W, "text", Form, name, "Caption", [menu] { return menu->title(); },
            [menu](const QString &T) { menu->setTitle(T); });
    } else if (auto *tabs = qobject_cast<QTabWidget *>(W)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            translateText(
                page, "tab", Form, page->objectName(), "Caption",
                [tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                [tabs, page](const QString &T) { tabs->setTabText(tabs->indexOf(page), T); });
        }
    }
    if (!name.isEmpty() && (qobject_cast<QLabel *>(W) || qobject_cast<QAbstractButton *>(W) ||
                            qobject_cast<QGroupBox *>(W)))
        translateText(
            W, "hint", Form, name, "Hint", [W] { return W->toolTip(); },
            [W](const QString &T) { W->setToolTip(T); });
}

void TFormTranslator::translateAction(QAction *A, const QString &Form)
{
    const QString name = A->objectName();
    // The program's commands have keys of their own; a submenu's action is
    // its menu's title; separators have no text.
    if (A->isSeparator() || A->menu() || name.startsWith(QLatin1String("Act")))
        return;
    translateText(
        A, "text", Form, name, "Caption", [A] { return A->text(); },
        [A](const QString &T) { A->setText(T); });
    if (!name.isEmpty())
        translateText(
            A, "hint", Form, name, "Hint", [A] { return A->toolTip(); },
            [A](const QString &T) { A->setToolTip(T); });
}

} // namespace shell

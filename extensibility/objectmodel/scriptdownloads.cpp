/*
 * Lets a plug-in's script download text, keep dock panels in the main window and read the screen
 * size. A download starts in its constructor, calls the script at most once and then deletes
 * itself. A dock panel is a QDockWidget owned by the main window and found again by object name;
 * the script holds a TDockPanel that reaches it through live(), since the widget may be gone.
 * TDockPanelClass::Create joins the two, finding or making the widget and keeping one TDockPanel
 * per widget and plug-in. Zone name and tag are stored on the widget, so they outlast the script
 * object.
 */
#include "extensibility/objectmodel/scriptdownloads.h"

#include "extensibility/objectmodel/scriptdockbar.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/plugins/pluginscripts.h"

#include "shell/mainwindow/pernolyu.h"
#include "shell/notify/downloadthr.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QJSEngine>
#include <QScreen>

namespace extensibility {

namespace {

const char kZoneProperty[] = "DefaultZoneName";

// The dock panel a control sits in, or null.
QDockWidget *dockOf(QWidget *Widget)
{
    // The walk starts at the control itself, so a zone name that belongs to a dock panel finds
    // that panel.
    for (QWidget *w = Widget; w; w = w->parentWidget())
        if (auto *dock = qobject_cast<QDockWidget *>(w))
            return dock;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Downloads

TScriptableDownloadThr::TScriptableDownloadThr(TPluginScript *Owner, const QString &Url,
                                               const QString &OnComplete)
    : QObject(Owner), FScript(Owner), FOnCompleteMethod(OnComplete),
      FThread(new shell::TDownloadThr(kTimeout, this))
{
    KeepProgramOwnership(this);
    // Off because finished() reads FOutput and the destructor calls Terminate() on this object
    // after the run has ended; freeing itself would leave FThread dangling.
    FThread->FreeOnTerminate = false;
    FThread->FURL = Url;
    // Set before Start(), so that even a download that ends at once finds its handler.
    FThread->OnFinished = [this](shell::TDownloadThr *) { finished(); };
    FThread->Start();
}

TScriptableDownloadThr::~TScriptableDownloadThr()
{
    FThread->Terminate();
}

void TScriptableDownloadThr::finished()
{
    // Freed after the call, whatever the function does meanwhile.
    deleteLater();
    // Without a function name the text is dropped; a script that is gone or stopped is not called.
    if (!FScript || FOnCompleteMethod.isEmpty() || FScript->Stopped())
        return;
    QVariantList args{FThread->FOutput};
    FScript->CallScript(FOnCompleteMethod, args);
}

// ---------------------------------------------------------------------------
// Dock panels

TDockPanel::TDockPanel(QDockWidget *Panel, TPluginScript *Owner)
    : QObject(Owner), FPanel(Panel), FOwner(Owner)
{
    KeepProgramOwnership(this);
    // This object is the connection's context, so a panel that outlives the plug-in no longer
    // calls its handlers. Qt also sends the signal when a tab is switched, so OnShow and OnHide
    // fire for that too.
    connect(Panel, &QDockWidget::visibilityChanged, this,
            [this](bool Shown) { notify(Shown ? FOnShow : FOnHide); });
}

QString TDockPanel::ComponentName(const QString &Name)
{
    return QStringLiteral("ScriptDock") + Name;
}

QDockWidget *TDockPanel::FindOrCreate(const QString &Name, const QString &DefaultZoneName,
                                      bool *Created)
{
    if (Created)
        *Created = false;
    shell::TMirovel *main = shell::Mirovel();
    if (!main)
        return nullptr;
    const QString component = ComponentName(Name);
    // findChildren searches the whole tree, and the parent test keeps only the main window's
    // direct children. A panel found here is returned as it stands, and DefaultZoneName is
    // ignored.
    for (QDockWidget *dock : main->findChildren<QDockWidget *>(component))
        if (dock->parent() == main)
            return dock;
    auto *dock = new QDockWidget(Name, main);
    dock->setObjectName(component);
    // Set before Place(), which reads the zone from this property.
    dock->setProperty(kZoneProperty, DefaultZoneName);
    dock->setWidget(new QWidget(dock));
    // Pin and close, as the program's own panels have.
    TScriptDockBar::Of(dock);
    Place(dock);
    if (Created)
        *Created = true;
    return dock;
}

void TDockPanel::Place(QDockWidget *Panel)
{
    shell::TMirovel *main = shell::Mirovel();
    // A panel that already has a dock area keeps it, so repeated calls move nothing.
    if (!main || !Panel || main->dockWidgetArea(Panel) != Qt::NoDockWidgetArea)
        return;
    const QString zone = Panel->property(kZoneProperty).toString();
    QDockWidget *beside = nullptr;
    // The zone names a control inside a panel; an unknown name, or a control outside any dock
    // panel, leaves beside null and leads to the right side.
    if (!zone.isEmpty())
        if (auto *control = main->findChild<QWidget *>(zone))
            beside = dockOf(control);
    if (beside && beside != Panel && main->dockWidgetArea(beside) != Qt::NoDockWidgetArea) {
        main->tabifyDockWidget(beside, Panel);
        return;
    }
    main->addDockWidget(Qt::RightDockWidgetArea, Panel);
}

QDockWidget *TDockPanel::live() const
{
    // FPanel turns null when the widget is deleted. The script then gets an error, and callers
    // must still test for null and return a neutral value.
    if (!FPanel)
        RaiseObjectGone(this, "dock panel");
    return FPanel;
}

void TDockPanel::notify(const QJSValue &Handler)
{
    if (FOwner)
        FOwner->CallHandler(Handler, this);
}

void TDockPanel::Activate(bool AShowParentForm)
{
    QDockWidget *p = live();
    if (!p)
        return;
    if (AShowParentForm && p->window())
        p->window()->show();
    p->show();
    p->raise();
    if (p->widget())
        p->widget()->setFocus(Qt::OtherFocusReason);
}

void TDockPanel::Deactivate()
{
    if (QDockWidget *p = live())
        if (p->isAncestorOf(QApplication::focusWidget()))
            p->clearFocus();
}

bool TDockPanel::CloseQuery()
{
    QDockWidget *p = live();
    return p && p->features().testFlag(QDockWidget::DockWidgetClosable);
}

void TDockPanel::Close()
{
    if (QDockWidget *p = live())
        p->close();
}

void TDockPanel::Show()
{
    QDockWidget *p = live();
    if (!p)
        return;
    Place(p);
    p->show();
    p->raise();
}

bool TDockPanel::Active()
{
    QDockWidget *p = live();
    return p && p->isVisible() && p->isAncestorOf(QApplication::focusWidget());
}

void TDockPanel::ReDock()
{
    Place(live());
}

QString TDockPanel::Caption() const
{
    QDockWidget *p = live();
    return p ? p->windowTitle() : QString();
}

void TDockPanel::SetCaption(const QString &Value)
{
    if (QDockWidget *p = live())
        p->setWindowTitle(Value);
}

QString TDockPanel::Name() const
{
    QDockWidget *p = live();
    // The object name, prefix included: a panel made as Notes reads ScriptDockNotes.
    return p ? p->objectName() : QString();
}

QString TDockPanel::DefaultZoneName() const
{
    QDockWidget *p = live();
    return p ? p->property(kZoneProperty).toString() : QString();
}

void TDockPanel::SetDefaultZoneName(const QString &Value)
{
    // Kept for the next Place(); a docked panel does not move.
    if (QDockWidget *p = live())
        p->setProperty(kZoneProperty, Value);
}

bool TDockPanel::Visible() const
{
    QDockWidget *p = live();
    return p && p->isVisible();
}

void TDockPanel::SetVisible(bool Value)
{
    if (Value)
        Show();
    else if (QDockWidget *p = live())
        p->hide();
}

bool TDockPanel::Enabled() const
{
    QDockWidget *p = live();
    return p && p->isEnabled();
}

void TDockPanel::SetEnabled(bool Value)
{
    if (QDockWidget *p = live())
        p->setEnabled(Value);
}

QString TDockPanel::Hint() const
{
    QDockWidget *p = live();
    return p ? p->toolTip() : QString();
}

void TDockPanel::SetHint(const QString &Value)
{
    if (QDockWidget *p = live())
        p->setToolTip(Value);
}

QRect TDockPanel::geometry() const
{
    QDockWidget *p = live();
    return p ? p->geometry() : QRect();
}

QSize TDockPanel::clientSize() const
{
    QDockWidget *p = live();
    // QSize() is -1 by -1, so ClientWidth and ClientHeight read -1 without a panel or contents.
    return p && p->widget() ? p->widget()->size() : QSize();
}

void TDockPanel::resizeTo(int Value, Qt::Orientation Direction)
{
    QDockWidget *p = live();
    shell::TMirovel *main = shell::Mirovel();
    if (!p || !main || Value < 0)
        return;
    // The main window's layout governs a docked panel's size, so only an undocked one is resized
    // directly, its other dimension kept.
    if (main->dockWidgetArea(p) == Qt::NoDockWidgetArea)
        Direction == Qt::Horizontal ? p->resize(Value, p->height()) : p->resize(p->width(), Value);
    else
        main->resizeDocks({p}, {Value}, Direction);
}

void TDockPanel::SetWidth(int Value)
{
    resizeTo(Value, Qt::Horizontal);
}

void TDockPanel::SetHeight(int Value)
{
    resizeTo(Value, Qt::Vertical);
}

int TDockPanel::Tag() const
{
    QDockWidget *p = live();
    return p ? p->property("Tag").toInt() : 0;
}

void TDockPanel::SetTag(int Value)
{
    if (QDockWidget *p = live())
        p->setProperty("Tag", Value);
}

QVariantList TDockPanel::PanelButtons() const
{
    // Values of the TLMDPanelBtnKinds set: 1 pin, 3 close.
    QVariantList kinds;
    if (TScriptDockBar *bar = TScriptDockBar::Of(live())) {
        if (bar->PinShown())
            kinds << 1;
        if (bar->CloseShown())
            kinds << 3;
    }
    return kinds;
}

void TDockPanel::SetPanelButtons(const QVariantList &Value)
{
    // Numbers other than 1 and 3 are ignored, and an empty list hides both buttons.
    if (TScriptDockBar *bar = TScriptDockBar::Of(live()))
        bar->SetButtons(Value.contains(1), Value.contains(3));
}

bool TDockPanel::Pinned() const
{
    TScriptDockBar *bar = TScriptDockBar::Of(live());
    return bar && bar->Pinned();
}

void TDockPanel::SetPinned(bool Value)
{
    if (TScriptDockBar *bar = TScriptDockBar::Of(live()))
        bar->SetPinned(Value);
}

TScriptableScreen::TScriptableScreen(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

namespace {

QSize screenSize()
{
    QScreen *screen =
        shell::Mirovel() ? shell::Mirovel()->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

} // namespace

int TScriptableScreen::Width() const
{
    return screenSize().width();
}

int TScriptableScreen::Height() const
{
    return screenSize().height();
}

TDockPanelClass::TDockPanelClass(TPluginScript *Owner) : QObject(Owner), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TDockPanelClass::Create(const QString &Name, const QString &DefaultZoneName)
{
    bool created = false;
    QDockWidget *dock = TDockPanel::FindOrCreate(Name, DefaultZoneName, &created);
    if (!dock) {
        FOwner->Engine().JS().throwError(QStringLiteral("TDockPanel: there is no main window"));
        return nullptr;
    }
    // Only a panel made by this call is listed; one that an earlier run left behind is not added.
    if (created)
        FOwner->FCreatedDockPanels << dock;
    // One script object per panel and plug-in.
    for (TDockPanel *p : FOwner->findChildren<TDockPanel *>(Qt::FindDirectChildrenOnly))
        if (p->Panel() == dock)
            return p;
    // As a child of FOwner the new object is found by the search above at the next Create, so
    // handlers set on it stay in force.
    return new TDockPanel(dock, FOwner);
}

} // namespace extensibility

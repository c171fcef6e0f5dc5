/*
 * Presents one of up to four source lists as if its pictures were its own. Each setter stores a
 * list in a slot and reruns Choose; the size, count and picture queries then forward to the chosen
 * list, live. Changed is raised both when the choice moves and when the chosen list itself
 * changes. One event-loop pass after construction, properties under the parent that hold this list
 * are rewritten to the chosen one, so the sources should be in place by then.
 */
#include "foundation/KvDpiImageList.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>
#include <QTimer>

namespace foundation {

namespace {
int g_ppiOverride = 0;
} // namespace

int TKvDpiImageList::ScreenPixelsPerInch()
{
    if (g_ppiOverride > 0)
        return g_ppiOverride;
    // Without a GUI application or a screen this falls through to 96, the 100 % value. A screen
    // with 96 logical DPI and a ratio of 1.5 gives 144.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *s = app->primaryScreen())
            return qRound(s->logicalDotsPerInch() * s->devicePixelRatio());
    return 96;
}

void TKvDpiImageList::SetPixelsPerInchOverride(int ppi)
{
    // Lists that already exist keep their choice until Choose runs again.
    g_ppiOverride = ppi > 0 ? ppi : 0;
}

TKvDpiImageList::TKvDpiImageList(QObject *owner) : TCustomImageList(owner)
{
    Choose();
    // Controls get their image-list references while the form is built; the
    // repointing waits until that is done.
    QTimer::singleShot(0, this, [this] {
        // An exception must not escape into Qt's event loop, which calls this.
        try {
            ChangeImageListsForAllComponents(parent());
        } catch (...) {
        }
    });
}

TKvDpiImageList::~TKvDpiImageList()
{
    // The shown pictures belong to the source; nothing of it is released here.
    FChosen = nullptr;
}

void TKvDpiImageList::SetSource(QPointer<TCustomImageList> &slot, TCustomImageList *list)
{
    if (slot == list)
        return;
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = list;
    // A list set as its own source is kept but never watched (nor chosen).
    if (list && list != this) {
        connect(list, &TCustomImageList::Changed, this, [this, list] {
            if (list == FChosen)
                Change();
        });
        // A source that goes away is dropped, not left dangling.
        connect(list, &QObject::destroyed, this, &TKvDpiImageList::SourceDestroyed);
    }
    Choose();
}

void TKvDpiImageList::SourceDestroyed(QObject *source)
{
    // Qt clears QPointers before it emits destroyed, so the dead list's slot normally already
    // reads null and the isNull test is what matches.
    for (auto *slot : {&FImages100, &FImages150, &FImages200, &FImages300})
        if (slot->data() == source || slot->isNull())
            *slot = nullptr;
    Choose();
}

void TKvDpiImageList::Choose()
{
    const int ppi = ScreenPixelsPerInch();
    // Choosing this list itself would make Width, Pixmap and the others call themselves without
    // end.
    auto usable = [this](const QPointer<TCustomImageList> &l) -> TCustomImageList * {
        return l && l.data() != this ? l.data() : nullptr;
    };
    TCustomImageList *pick = nullptr;
    // An unset slot falls through to the next smaller list, never to a larger one: 160 ppi without
    // FImages200 takes FImages150, while exactly 96 goes straight to FImages100.
    if (ppi > 184 && usable(FImages300))
        pick = FImages300;
    else if (ppi > 144 && usable(FImages200))
        pick = FImages200;
    else if (ppi > 96 && usable(FImages150))
        pick = FImages150;
    if (!pick && usable(FImages100))
        pick = FImages100;

    if (!pick) {
        // FChosen may already be null because its list was destroyed, so the flag is what tells a
        // lost choice from one never made. Change is thus raised once for the loss.
        if (FHadChoice) {
            FHadChoice = false;
            FChosen = nullptr;
            FWidth = FHeight = 16;
            Change();
        }
        return;
    }
    if (pick == FChosen)
        return;
    FChosen = pick;
    FHadChoice = true;
    FWidth = pick->Width();
    FHeight = pick->Height();
    FProperties = pick->Properties();
    Change();
}

int TKvDpiImageList::Width() const
{
    return FChosen ? FChosen->Width() : 16;
}

int TKvDpiImageList::Height() const
{
    return FChosen ? FChosen->Height() : 16;
}

int TKvDpiImageList::Count() const
{
    return FChosen ? FChosen->Count() : 0;
}

QPixmap TKvDpiImageList::Pixmap(int index) const
{
    return FChosen ? FChosen->Pixmap(index) : QPixmap();
}

QPoint TKvDpiImageList::HotSpot() const
{
    return FChosen ? FChosen->HotSpot() : QPoint();
}

void TKvDpiImageList::Assign(const TCustomImageList &source)
{
    if (FChosen && &source != FChosen.data())
        FChosen->Assign(source);
}

void TKvDpiImageList::AssignTo(TCustomImageList &dest) const
{
    // With nothing chosen, dest keeps its contents instead of being emptied.
    if (FChosen && &dest != this)
        FChosen->AssignTo(dest);
}

void TKvDpiImageList::ChangeImageListsForAllComponents(QObject *owner)
{
    if (!owner)
        return;
    const QMetaType listType = QMetaType::fromType<TCustomImageList *>();
    // The search takes in children at every depth, but not owner itself.
    const auto objects = owner->findChildren<QObject *>();
    for (QObject *obj : objects) {
        const QMetaObject *mo = obj->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty prop = mo->property(i);
            // Only properties declared with exactly the base type: a control
            // that wants a particular kind of list keeps this one.
            if (prop.metaType() != listType || !prop.isWritable())
                continue;
            if (prop.read(obj).value<TCustomImageList *>() != this)
                continue;
            prop.write(obj, QVariant::fromValue<TCustomImageList *>(FChosen.data()));
        }
    }
}

} // namespace foundation

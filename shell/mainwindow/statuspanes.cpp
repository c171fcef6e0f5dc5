/*
 * Makes the status bar's position, encoding and project panes respond to clicks, and fills the
 * encoding menu. The installer adds the menu items and places one shared event filter on the three
 * labels. A click opens go to anything or a menu; the encoding menu sets its ticks from the active
 * document each time it opens, and a chosen item changes that document's encoding and then the
 * pane's text. The menu keeps no state of its own that matters between openings.
 */
#include "shell/mainwindow/statuspanes.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace shell {

namespace {

// Indexed by the value of TEncodingItem, and parallel to the captions in InstallStatusBarHandlers;
// all three must keep the same order.
const char *const kEncodingItems[] = {"cmdEncAnsi", "cmdEncUtf8", "cmdEncUtf8NoBom", "cmdEncUcs2"};

QAction *encodingItem(TMirovel &Window, TEncodingItem Item)
{
    // Finds an item by its object name, so it works only after InstallStatusBarHandlers has added
    // the items.
    return Window.EncodingPopup->findChild<QAction *>(
        QString::fromLatin1(kEncodingItems[int(Item)]));
}

// Clicks on the panes, acted on when the button comes up.
class TPaneClicks : public QObject {
public:
    explicit TPaneClicks(TMirovel &Window) : QObject(&Window), FWindow(Window) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(Event)->globalPosition().toPoint();
        // The position and encoding panes ignore clicks when no document is active; the project
        // pane works without one.
        const bool document = documents::GetActiveChild() != nullptr;
        if (Watched == FWindow.StatusPanelPosition && document) {
            CallHook(Hooks().Search.GotoAnything, QStringLiteral(":"));
        } else if (Watched == FWindow.StatusPanelEncoding && document) {
            FWindow.EncodingPopup->popup(at);
        } else if (Watched == FWindow.StatusPanelProject) {
            if (!FWindow.ProjectPopup->isEmpty())
                FWindow.ProjectPopup->popup(at);
        }
        // The click is never consumed, so the label still gets the event.
        return false;
    }

private:
    TMirovel &FWindow;
};

} // namespace

// Needs the window's popup menus and status labels to exist already. Call it once per window:
// another call would add the four items again and install a second filter.
void InstallStatusBarHandlers(TMirovel &Window)
{
    const char *const captions[] = {"ANSI", "UTF-8", "UTF-8 without BOM", "UTF-16"};
    for (int i = 0; i < 4; ++i) {
        QAction *item = Window.EncodingPopup->addAction(QString::fromLatin1(captions[i]));
        item->setObjectName(QString::fromLatin1(kEncodingItems[i]));
        // UTF-16 is offered but never shown as the current one.
        item->setCheckable(i < 3);
        QObject::connect(item, &QAction::triggered, &Window,
                         [i] { ExecChangeEncoding(TEncodingItem(i)); });
    }
    QObject::connect(Window.EncodingPopup, &QMenu::aboutToShow, &Window,
                     [&Window] { EncodingPopupPopup(Window); });
    auto *clicks = new TPaneClicks(Window);
    for (QLabel *pane :
         {Window.StatusPanelPosition, Window.StatusPanelEncoding, Window.StatusPanelProject})
        pane->installEventFilter(clicks);
}

void EncodingPopupPopup(TMirovel &Window)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    // Encodings are compared by pointer, and each tick is set separately because the items form no
    // exclusive group. For a UTF-16 document all three ticks are cleared.
    const foundation::TEncoding *e = form->TextEncoding;
    encodingItem(Window, TEncodingItem::Ansi)->setChecked(e && e->IsSingleByte());
    encodingItem(Window, TEncodingItem::Utf8NoBom)
        ->setChecked(e == foundation::NoBOMUtf8Encoding());
    // Two encoding objects count as UTF-8 here, though choosing the item always assigns
    // MyUtf8Encoding.
    encodingItem(Window, TEncodingItem::Utf8)
        ->setChecked(e == foundation::MyUtf8Encoding() || e == foundation::TEncoding::UTF8());
}

void ExecChangeEncoding(TEncodingItem Item)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    // Only the encoding the document refers to is replaced; no text is converted at this point.
    switch (Item) {
    case TEncodingItem::Ansi:
        form->TextEncoding = foundation::TEncoding::Default();
        break;
    case TEncodingItem::Utf8NoBom:
        form->TextEncoding = foundation::NoBOMUtf8Encoding();
        break;
    case TEncodingItem::Utf8:
        form->TextEncoding = foundation::MyUtf8Encoding();
        break;
    case TEncodingItem::Ucs2:
        form->TextEncoding = foundation::TEncoding::Unicode();
        break;
    }
    // Refreshes the pane at once, since assigning TextEncoding is followed by no other update
    // here.
    SetStatusEncoding(
        foundation::GetMyEncoding(form->TextEncoding, foundation::Options.Files.DefaultEncoding));
}

void DisplayHint(const QString &Hint)
{
    SetStatusMessage(Hint, false);
}

} // namespace shell

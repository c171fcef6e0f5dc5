/*
 * Shows underlined blue text that, on a left click, opens its address and then emits clicked.
 */
#include "foundation/KvLinkLabel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

namespace foundation {

TKvLinkLabel::TKvLinkLabel(QWidget *parent) : QLabel(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

void TKvLinkLabel::Click()
{
    if (!FAddress.isEmpty()) {
        if (OpenAddress) {
            // A handler set here replaces the desktop's own opening entirely.
            OpenAddress(FAddress);
        } else {
            const QUrl url = QFileInfo::exists(FAddress) ? QUrl::fromLocalFile(FAddress)
                                                         : QUrl::fromUserInput(FAddress);
            QDesktopServices::openUrl(url);
        }
    }
    // Emitted even when the address is empty, so the label can serve as a plain clickable text.
    emit clicked();
}

void TKvLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

} // namespace foundation

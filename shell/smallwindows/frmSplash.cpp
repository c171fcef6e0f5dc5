/*
 * Shows a frameless start-up window with a painted background and a version label. ShowSplash
 * creates it and gets it on screen without waiting for the main event loop, and HideSplash removes
 * it. Both go through one guarded pointer, which Splash hands out, so at most one window is
 * tracked at a time.
 */
#include "shell/smallwindows/frmSplash.h"
#include "foundation/KvDropShadow.h"

#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace shell {

namespace {

// A QPointer turns null when the window is destroyed, whether by HideSplash or by WA_DeleteOnClose
// on closing. No caller has to reset it, and ShowSplash can then create a new one.
QPointer<TfmSplash> &splashSlot()
{
    static QPointer<TfmSplash> splash;
    return splash;
}

} // namespace

TfmSplash::TfmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 330);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setText(QStringLiteral("Version %1").arg(foundation::GetVersionText()));
    lbVersion->setStyleSheet(QStringLiteral("color: #dde6f0;"));
    // The label must have its final size before the next line uses its height to keep it 18 pixels
    // off the bottom edge.
    lbVersion->adjustSize();
    lbVersion->move(24, height() - lbVersion->height() - 18);
    // On a 1920x1080 screen at 0,0 the centres are 959,539 and 249,164, so the window goes to
    // 710,375.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    foundation::TKvDropShadow::Attach(this);
}

void TfmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x23, 0x3a, 0x5e));
    background.setColorAt(1, QColor(0x12, 0x1d, 0x30));
    p.fillRect(rect(), background);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title = font();
    title.setPointSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 96, width() - 48, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvane"));
    QFont tagline = font();
    tagline.setPointSize(12);
    p.setFont(tagline);
    p.setPen(QColor(0xa9, 0xc4, 0xe6));
    p.drawText(QRect(26, 156, width() - 48, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("The style sheet editor for web designers"));
}

TfmSplash *Splash()
{
    return splashSlot();
}

void ShowSplash()
{
    if (splashSlot())
        return;
    splashSlot() = new TfmSplash;
    splashSlot()->show();
    // Paints now instead of waiting for the event loop, which may not be running yet. The call
    // after it lets window system events through but holds back keys and clicks, so nothing can be
    // operated half-way through start-up.
    splashSlot()->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideSplash()
{
    if (TfmSplash *splash = splashSlot()) {
        splash->hide();
        // Deleted directly, since a deferred delete would wait for an event loop.
        delete splash;
    }
}

} // namespace shell

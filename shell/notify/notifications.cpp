/*
 * Fetches a JSON feed of notifications, shows those due at launch, some minutes later or at exit,
 * and stores each answer as a date until which that notification stays silent. The centre's
 * constructor starts the download, FeedArrived() parses the feed and sets the timers, and
 * ShowNotification() opens a toast or, for an entry with an address, a web dialog. Both windows
 * pass the user's choice to the static ProcessAction(), which stores it. As that method has no
 * centre at hand, the registry key, the main window and the flag for a showing notification are
 * kept in variables of the file.
 */
#include "shell/notify/notifications.h"

#include "documents/preview/pagehost.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "shell/common/mz_scaling.h"
#include "shell/notify/downloadthr.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace shell {

namespace {

using json = nlohmann::ordered_json;

// One notification shows at a time, whichever centre raised it.
bool showingNotification = false;
// Set by the newest centre and read by ProcessAction(), which is static and has no FRegistryKey to
// use.
QString registryKeyOfRun;
QPointer<QWidget> mainFormOfRun;
// Turns null by itself when the window is destroyed, so it can be tested after a toast has freed
// itself.
QPointer<QWidget> shownWindow;

// Makes text of a simple JSON value, so a feed may write "when" as 5 or as "5". Integers are
// tested before numbers in general, because is_number() is true for them too. Null, arrays and
// objects give an empty string.
QString textOf(const json &Value)
{
    if (Value.is_string())
        return QString::fromStdString(Value.get<std::string>());
    if (Value.is_number_integer())
        return QString::number(Value.get<long long>());
    if (Value.is_number())
        return QString::number(Value.get<double>());
    if (Value.is_boolean())
        return Value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// A number of days; a value that is not a number gives -1.
int daysOf(const json &Value)
{
    // The fraction is cut off: 1.5 gives 1.
    if (Value.is_number())
        return int(Value.get<double>());
    // StoreNotificationAnswer() takes -1 as "never again", so a number of days written in quotes
    // silences the notification for good.
    return -1;
}

// The default stands in for a missing key only; a key that is present with null gives empty text.
// Object must be a JSON object.
QString memberText(const json &Object, const char *Key, const QString &Default = QString())
{
    const auto it = Object.find(Key);
    return it == Object.end() ? Default : textOf(*it);
}

} // namespace

QString NotificationFeedSetting()
{
    return foundation::Options.Settings.NotificationURL.trimmed();
}
QString UpdateCheckSetting()
{
    return foundation::Options.Settings.UpdateCheckURL.trimmed();
}

// Fails only when the text is not JSON or its outermost value is not an object; Out is then empty.
// An entry that is not an object is skipped, and "{}" succeeds with an empty list.
bool ParseNotificationFeed(const QString &Json, QList<TNotification> &Out)
{
    Out.clear();
    json feed;
    try {
        feed = json::parse(Json.toStdString());
    } catch (...) {
        return false;
    }
    if (!feed.is_object())
        return false;
    // The ordered JSON type keeps the entries as the feed lists them. That order counts:
    // ShowNotification() takes the first entry that fits.
    for (auto it = feed.begin(); it != feed.end(); ++it) {
        const json &m = it.value();
        if (!m.is_object())
            continue;
        TNotification n;
        n.Id = QString::fromStdString(it.key());
        n.Data.NotificationId = n.Id;
        n.When = memberText(m, "when");
        n.Title = memberText(m, "title");
        n.Message = memberText(m, "message");
        n.Url = memberText(m, "url");
        // The type is tested before each get(), which throws on a mismatch; nothing here would
        // catch that.
        if (m.contains("width") && m["width"].is_number())
            n.Width = int(m["width"].get<double>());
        if (m.contains("height") && m["height"].is_number())
            n.Height = int(m["height"].get<double>());
        n.CloseCheckboxTitle = memberText(m, "closeCheckboxTitle");
        // Only a real true counts; 1 or "true" leaves the box unchecked.
        n.CloseCheckboxChecked = m.contains("closeCheckboxChecked") &&
                                 m["closeCheckboxChecked"].is_boolean() &&
                                 m["closeCheckboxChecked"].get<bool>();
        if (m.contains("buttons") && m["buttons"].is_object()) {
            const json &b = m["buttons"];
            auto button = [](const json &B, QString &Caption, QString &Action, int &Days) {
                Caption = memberText(B, "caption");
                // A button without an action closes for good. With "later" and no number of days
                // it gets 0, which does not silence the notification at all.
                Action = memberText(B, "action", QStringLiteral("close"));
                Days = B.contains("actionLaterDays") ? daysOf(B["actionLaterDays"]) : 0;
            };
            if (b.contains("btnAction") && b["btnAction"].is_object()) {
                n.HasPositive = true;
                button(b["btnAction"], n.PositiveCaption, n.Data.PositiveAction,
                       n.Data.PositiveActionLaterDays);
            }
            if (b.contains("btnCancel") && b["btnCancel"].is_object()) {
                n.HasNegative = true;
                button(b["btnCancel"], n.NegativeCaption, n.Data.NegativeAction,
                       n.Data.NegativeActionLaterDays);
            }
        }
        // Stays empty when the feed names none; ProcessAction() and ApplyCloseCheckbox() treat
        // empty like "close".
        n.Data.CloseAction = memberText(m, "closeAction");
        n.Data.CloseActionLaterDays =
            m.contains("closeLaterDays") ? daysOf(m["closeLaterDays"]) : 0;
        // Without "action", "actionLaterDays" is not read either and both fields keep their
        // initial values.
        if (m.contains("action")) {
            n.Data.ClickAction = memberText(m, "action");
            n.Data.ClickActionLaterDays =
                m.contains("actionLaterDays") ? daysOf(m["actionLaterDays"]) : 0;
        }
        Out << n;
    }
    return true;
}

// Build 7, language "en", system "11" and Extra "a=b" give Base followed by
// "?build=7&language=en&winversion=11&a=b". Base must not have a query of its own, and Extra is
// appended as it is, so it must come already encoded.
QString NotificationFeedUrl(const QString &Base, int Build, const QString &Language,
                            const QString &OsVersion, const QString &Extra)
{
    auto enc = [](const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); };
    QString url = Base + QStringLiteral("?build=") + enc(QString::number(Build)) +
                  QStringLiteral("&language=") + enc(Language) + QStringLiteral("&winversion=") +
                  enc(OsVersion);
    if (!Extra.isEmpty())
        url += QLatin1Char('&') + Extra;
    return url;
}

// Writes the moment until which the notification stays silent. Days of -1 means 2400 months, or
// 200 years, ahead; 3 means 259200 seconds ahead; 0 stores Now itself, which has passed by the
// next check. The 64-bit product matters from 24856 days on, where the seconds no longer fit an
// int.
void StoreNotificationAnswer(const QString &RegistryKey, const QString &Id, int Days,
                             const QDateTime &Now)
{
    // An exception is swallowed: the answer is lost and the notification may come up again, but
    // the user's click still goes through.
    try {
        foundation::TRegistryAPI reg(false);
        if (!reg.OpenKey(RegistryKey + QStringLiteral("\\notify"), true))
            return;
        reg.WriteDate(QStringLiteral("notification-") + Id,
                      Days == -1 ? Now.addMonths(2400) : Now.addSecs(qint64(Days) * 24 * 3600));
    } catch (...) {
    }
}

bool IsNotificationSuppressed(const QString &RegistryKey, const QString &Id, const QDateTime &Now)
{
    // Whatever goes wrong while reading counts as not suppressed, so the notification is shown
    // again rather than lost.
    try {
        foundation::TRegistryAPI reg(false);
        if (!reg.OpenKey(RegistryKey + QStringLiteral("\\notify"), false))
            return false;
        const QString name = QStringLiteral("notification-") + Id;
        if (!reg.ValueExists(name))
            return false;
        const QDateTime until = reg.ReadDate(name);
        // The comparison is strict: a date equal to Now no longer silences.
        return until.isValid() && until > Now;
    } catch (...) {
        return false;
    }
}

// Lets a visible check box overrule the plain closing actions. With "later" and 7 days from the
// feed, a checked box gives "close" and -1, an unchecked one "later" and 0; the feed's 7 is
// dropped in both cases. "activate" and web addresses pass unchanged.
void ApplyCloseCheckbox(QString &Action, int &Days, bool BoxVisible, bool BoxChecked)
{
    if (!BoxVisible)
        return;
    if (Action.isEmpty() || Action == QLatin1String("close") || Action == QLatin1String("later")) {
        Action = BoxChecked ? QStringLiteral("close") : QStringLiteral("later");
        Days = BoxChecked ? -1 : 0;
    }
}

// ---------------------------------------------------------------------------

int TNotificationCenter::TimedMomentUnitMs = 60 * 1000;

TNotificationCenter::TNotificationCenter(QWidget *MainForm, const QString &Extra,
                                         const QString &Language, const QString &BaseUrl,
                                         const QString &RegistryKey, const QString &AppTitle)
    : QObject(MainForm), FAppTitle(AppTitle), FMainForm(MainForm), FRegistryKey(RegistryKey)
{
    // A later centre overwrites both values, and answers given in windows already open then use
    // the new ones.
    registryKeyOfRun = RegistryKey;
    mainFormOfRun = MainForm;
    // Without an address nothing is fetched, so ShowNotification() never has a feed to show from.
    if (BaseUrl.trimmed().isEmpty())
        return;
    const int build = foundation::GetFileBuildNumber();
    // The build number read from the program file is used when it is above 0, else the one
    // compiled in.
    FUrl =
        NotificationFeedUrl(BaseUrl.trimmed(), build > 0 ? build : foundation::kProgramBuildNumber,
                            Language, QSysInfo::productVersion(), Extra);
    auto *download = new TDownloadThr(20000, this);
    download->FURL = FUrl;
    // The callback holds a bare pointer to this centre, so the destructor and Close() must stop
    // the download before the centre goes out of use.
    download->OnFinished = [this](TDownloadThr *Sender) {
        // No feed, no notification, no message.
        if (Sender->FSucceeded)
            FeedArrived(Sender->FOutput);
    };
    FDownloader = download;
    download->Start();
}

TNotificationCenter::~TNotificationCenter()
{
    if (FDownloader)
        FDownloader->Terminate();
    for (QTimer *t : std::as_const(FTimers))
        t->stop();
    if (shownWindow)
        shownWindow->close();
    // The flag outlives the centre; left set, it would keep a later centre from showing anything.
    showingNotification = false;
}

void TNotificationCenter::FeedArrived(const QString &Json)
{
    // A feed that cannot be parsed leaves FHasFeed unset, so no notification shows.
    if (FClosed || !ParseNotificationFeed(Json, FFeed))
        return;
    FHasFeed = true;
    for (const TNotification &n : std::as_const(FFeed)) {
        // A timer is made only for a "when" that is a whole number above 0; "launch" and "exit"
        // fail the conversion. The object name doubles as a key: two entries with "5" share one
        // timer, found again by findChild().
        bool ok = false;
        const int moment = n.When.toInt(&ok);
        const QString name = QStringLiteral("notification_center_timer_") + n.When;
        if (!ok || moment <= 0 || findChild<QTimer *>(name))
            continue;
        auto *timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setSingleShot(true);
        // With the unit of 60000 ms, "5" fires 300000 ms, or 5 minutes, after the feed arrived,
        // not after the program started.
        timer->setInterval(moment * TimedMomentUnitMs);
        connect(timer, &QTimer::timeout, this,
                [this, moment] { ShowNotification(QString::number(moment)); });
        timer->start();
        FTimers << timer;
    }
    // Comes after the loop, so the timers are already running when the launch notification opens.
    ShowNotification(QStringLiteral("launch"));
}

QWidget *TNotificationCenter::Showing() const
{
    return shownWindow;
}

// Shows the first entry in feed order that is meant for this moment and not silenced, and returns
// whether a window was opened. Further entries for the same moment wait until the first one is
// silenced.
bool TNotificationCenter::ShowNotification(const QString &Action)
{
    // A moment that comes while a notification is up is dropped, not queued; the timers fire once.
    if (showingNotification || !FHasFeed)
        return false;
    for (const TNotification &n : std::as_const(FFeed)) {
        if (n.When != Action || IsNotificationSuppressed(FRegistryKey, n.Id))
            continue;
        QWidget *window = nullptr;
        // CreateWebWindow, when set, replaces the built-in dialog. If it returns null the search
        // ends here and later entries are not tried.
        if (!n.Url.isEmpty())
            window = CreateWebWindow ? CreateWebWindow(n) : new TfmNotificationWeb(n);
        else
            window = new TfmNotificationSimple(n, FAppTitle);
        if (!window)
            return false;
        showingNotification = true;
        shownWindow = window;
        // Placed before show(), so that the toast does not appear elsewhere first. The cast skips
        // web windows.
        if (auto *toast = qobject_cast<TfmNotificationSimple *>(window))
            toast->PlaceOnScreen();
        window->show();
        if (Action == QLatin1String("exit")) {
            // Closing the program waits for the answer.
            QEventLoop loop;
            // The loop ends when the window is destroyed, not when it is hidden, so a window made
            // by CreateWebWindow must delete itself on closing or the exit never goes on.
            connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
            loop.exec();
            // Covers a window that was destroyed without an answer passing through
            // ProcessAction().
            showingNotification = false;
        }
        return true;
    }
    return false;
}

// Carries out an answer: empty and "close" silence the notification for good, "later" and
// "activate" for LaterDays, and a web address is opened and then silenced for good. Other words,
// such as the toast's "timeout", match no branch, so nothing is stored and the notification can
// return.
void TNotificationCenter::ProcessAction(QWidget *Form, const QString &Id, int LaterDays,
                                        const QString &Action)
{
    if (Action.isEmpty() || Action == QLatin1String("close")) {
        StoreNotificationAnswer(registryKeyOfRun, Id, -1);
    } else if (Action == QLatin1String("later")) {
        StoreNotificationAnswer(registryKeyOfRun, Id, LaterDays);
    } else if (Action == QLatin1String("activate")) {
        StoreNotificationAnswer(registryKeyOfRun, Id, LaterDays);
        if (mainFormOfRun) {
            mainFormOfRun->showNormal();
            mainFormOfRun->activateWindow();
        }
    } else if (Action.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
               Action.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
        // The address is stored as answered even when no OpenUrl service is set.
        if (foundation::ShellServices().OpenUrl)
            foundation::ShellServices().OpenUrl(Action);
        StoreNotificationAnswer(registryKeyOfRun, Id, -1);
    }
    // Form is null when the call comes from the web dialog's own closeEvent().
    if (Form)
        Form->close();
    showingNotification = false;
}

// Ends the timers and the download, then gives the "exit" entry its turn. With such an entry this
// call returns only after its window is destroyed; without a feed it returns at once. Further
// calls after that do nothing.
void TNotificationCenter::Close()
{
    if (FClosed)
        return;
    FClosed = true;
    for (QTimer *t : std::as_const(FTimers))
        t->stop();
    if (FDownloader)
        FDownloader->Terminate();
    if (!SkipExitNotification) {
        FClosed = false; // the exit moment itself still shows
        ShowNotification(QStringLiteral("exit"));
        FClosed = true;
    }
}

// ---------------------------------------------------------------------------
// Toast

int TfmNotificationSimple::TimeoutMs = 20000;

namespace {

QPushButton *flatButton(const QString &Caption, QWidget *Parent)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #2983CC; color: white; border: "
                                    "none; padding: 6px 18px; } QPushButton:hover { background: "
                                    "#59A2DE; }"));
    return b;
}

} // namespace

TfmNotificationSimple::TfmNotificationSimple(const TNotification &N, const QString &AppTitle)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmNotificationSimple"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the keyboard with the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Copied, because the clicks come long after the constructor's N may be gone.
    Data = N.Data;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    setPalette(pal);
    setFixedWidth(ScaleForDPI(440));

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(ScaleForDPI(16), ScaleForDPI(10), ScaleForDPI(10), ScaleForDPI(14));
    auto *top = new QHBoxLayout;
    lbCaption = new QLabel(AppTitle, this);
    lbCaption->setTextFormat(Qt::PlainText);
    top->addWidget(lbCaption, 1);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFlat(true);
    btnClose->setFixedSize(ScaleForDPI(20), ScaleForDPI(20));
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setToolTip(QStringLiteral("Close"));
    top->addWidget(btnClose);
    box->addLayout(top);
    lbTitle = new QLabel(N.Title, this);
    // Markup in the title is shown literally; only the message below is read as rich text.
    lbTitle->setTextFormat(Qt::PlainText);
    QFont big = lbTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lbTitle->setFont(big);
    box->addWidget(lbTitle);
    lbMessage = new QLabel(this);
    lbMessage->setTextFormat(Qt::RichText);
    lbMessage->setWordWrap(true);
    lbMessage->setText(N.Message);
    // A clicked link raises linkActivated instead of opening a browser.
    lbMessage->setOpenExternalLinks(false);
    box->addWidget(lbMessage, 1);
    auto *buttons = new QHBoxLayout;
    btnPositive = flatButton(
        N.PositiveCaption.isEmpty() ? QStringLiteral("More Info") : N.PositiveCaption, this);
    btnNegative =
        flatButton(N.NegativeCaption.isEmpty() ? QStringLiteral("Later") : N.NegativeCaption, this);
    buttons->addWidget(btnPositive);
    buttons->addWidget(btnNegative);
    buttons->addStretch(1);
    box->addLayout(buttons);
    btnPositive->setVisible(N.HasPositive);
    btnNegative->setVisible(N.HasNegative);

    connect(btnClose, &QPushButton::clicked, this, [this] {
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.CloseActionLaterDays,
                                           Data.CloseAction);
    });
    connect(btnPositive, &QPushButton::clicked, this, [this] {
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.PositiveActionLaterDays,
                                           Data.PositiveAction);
    });
    connect(btnNegative, &QPushButton::clicked, this, [this] {
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.NegativeActionLaterDays,
                                           Data.NegativeAction);
    });
    // The link's own address is ignored: any link in the message runs the entry's click action, as
    // a click on the body does.
    connect(lbMessage, &QLabel::linkActivated, this, [this](const QString &) {
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.ClickActionLaterDays,
                                           Data.ClickAction);
    });

    // A toast without buttons goes away by itself.
    TimeoutTimer = new QTimer(this);
    TimeoutTimer->setInterval(100);
    connect(TimeoutTimer, &QTimer::timeout, this, [this] {
        // Time counts from the first tick rather than from construction, so a delay before the
        // event loop runs does not shorten the display. Checked every 100 ms, a limit of 20000 ms
        // is met at the first tick at or past it.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (FFirstTick == 0)
            FFirstTick = now;
        if (now - FFirstTick < TimeoutMs)
            return;
        TimeoutTimer->stop();
        // isHidden() tells whether the button itself was hidden, whatever the state of the window
        // around it. A toast with a button stays until it is answered; "timeout" stores nothing,
        // so the other kind may show again.
        if (btnPositive->isHidden() && btnNegative->isHidden())
            TNotificationCenter::ProcessAction(this, Data.NotificationId, 0,
                                               QStringLiteral("timeout"));
    });
    TimeoutTimer->start();
    MoveTimer = new QTimer(this);
    MoveTimer->setInterval(100);
    // Runs only during a drag and dims the toast to 150/255, about 59 %, once letting go would
    // dismiss it. The limit has to match the one in DragEnded().
    connect(MoveTimer, &QTimer::timeout, this,
            [this] { setWindowOpacity(x() - StartPos.x() > width() / 5 ? 150.0 / 255.0 : 1.0); });
    setWindowOpacity(1.0);
    adjustSize();
    setMinimumHeight(ScaleForDPI(N.HasPositive || N.HasNegative ? 214 : 170));
}

void TfmNotificationSimple::PlaceOnScreen()
{
    // Sized again because the constructor sets the minimum height after its own adjustSize(), and
    // the position depends on the final height.
    adjustSize();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available geometry already leaves out the desktop's panels.
    const QRect area = screen->availableGeometry();
    // QRect's right() is the last pixel inside, hence the + 1. With right() at 1919, a margin of
    // 10 and a width of 440, x is 1470 and the toast ends at 1909, leaving 10 pixels free.
    // StartPos is also the origin of every drag.
    StartPos = QPoint(area.right() - ScaleForDPI(10) - width() + 1,
                      area.bottom() - ScaleForDPI(10) - height() + 1);
    move(StartPos);
}

// A drag beyond a fifth of the width counts as closing. At a width of 440 the limit is 88: an
// offset of 88 springs back, 89 dismisses.
void TfmNotificationSimple::DragEnded(int Offset)
{
    MoveTimer->stop();
    if (Offset > width() / 5) {
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.CloseActionLaterDays,
                                           Data.CloseAction);
        return;
    }
    move(StartPos);
    setWindowOpacity(1.0);
}

void TfmNotificationSimple::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) {
        FDragging = true;
        // Global coordinates are needed, as the window moves along with the pointer and local ones
        // would shift under it.
        FPressPos = Event->globalPosition().toPoint();
        MoveTimer->start();
    }
}

void TfmNotificationSimple::mouseMoveEvent(QMouseEvent *Event)
{
    if (!FDragging)
        return;
    // Only rightwards, at most twice its own width.
    const int dx =
        std::clamp(Event->globalPosition().toPoint().x() - FPressPos.x(), 0, 2 * width());
    // Measured from StartPos, not from the current place, so that moves do not add up.
    move(StartPos.x() + dx, StartPos.y());
}

void TfmNotificationSimple::mouseReleaseEvent(QMouseEvent *Event)
{
    if (!FDragging)
        return;
    FDragging = false;
    // The raw distance of the pointer, negative to the left, decides between click and drag: under
    // 4 pixels either way is a click.
    const int dx = Event->globalPosition().toPoint().x() - FPressPos.x();
    if (std::abs(dx) < 4) {
        MoveTimer->stop();
        move(StartPos);
        // A click on the body.
        TNotificationCenter::ProcessAction(this, Data.NotificationId, Data.ClickActionLaterDays,
                                           Data.ClickAction);
        return;
    }
    // Here the window's own offset counts. A drag of 50 pixels to the left has left the window at
    // StartPos, so the offset is 0 and the toast stays.
    DragEnded(x() - StartPos.x());
}

void TfmNotificationSimple::paintEvent(QPaintEvent *Event)
{
    QWidget::paintEvent(Event);
    QPainter p(this);
    p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
    // One pixel less on each side, because drawRect() with a thin pen draws its right and bottom
    // lines just outside the rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The close glyph: a cross of two lines.
    const QRect g = btnClose->geometry().adjusted(5, 5, -5, -5);
    // The cross is painted on the toast itself and shows through btnClose, which is flat and has
    // neither text nor icon.
    p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), ScaleForDPI(2)));
    p.drawLine(g.topLeft(), g.bottomRight());
    p.drawLine(g.topRight(), g.bottomLeft());
}

// ---------------------------------------------------------------------------
// Web dialog

TfmNotificationWeb::TfmNotificationWeb(const TNotification &N) : QDialog(nullptr)
{
    setObjectName(QStringLiteral("fmNotificationWeb"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(N.Title.isEmpty() ? QStringLiteral("Notification") : N.Title);
    Data = N.Data;
    auto *box = new QVBoxLayout(this);
    auto *page = new documents::TPageHost(this);
    page->SetBridgeEnabled(false);
    // Scales the page with the screen: 144 pixels per inch give a zoom of 1.5.
    page->setZoomFactor(PixelsPerInch() / 96.0);
    box->addWidget(page, 1);
    auto *bottom = new QHBoxLayout;
    cbClose =
        new QCheckBox(N.CloseCheckboxTitle.isEmpty() ? QStringLiteral("Do not show this anymore")
                                                     : N.CloseCheckboxTitle,
                      this);
    cbClose->setChecked(N.CloseCheckboxChecked);
    // Without a title in the feed the box is hidden, and ApplyCloseCheckbox() then ignores whether
    // it is checked.
    cbClose->setVisible(!N.CloseCheckboxTitle.isEmpty());
    btnClose = new QPushButton(
        N.NegativeCaption.isEmpty() ? QStringLiteral("Close") : N.NegativeCaption, this);
    btnClose->setVisible(N.HasNegative);
    btnClose->setDefault(true);
    bottom->addWidget(cbClose, 1);
    bottom->addWidget(btnClose);
    box->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this,
            [this] { Answer(Data.NegativeAction, Data.NegativeActionLaterDays); });
    // The width is at least 470 before scaling: 300 in the feed gives 470, none gives 600. The
    // height has no such minimum and falls back to 450.
    resize(std::max(ScaleForDPI(470), ScaleForDPI(N.Width > 0 ? N.Width : 600)),
           ScaleForDPI(N.Height > 0 ? N.Height : 450));
    page->Navigate(QUrl(N.Url));
}

void TfmNotificationWeb::Answer(QString Action, int Days)
{
    if (FAnswered)
        return;
    // Set before ProcessAction(), which calls close() on this dialog and so enters closeEvent();
    // the flag keeps a second answer from being stored there.
    FAnswered = true;
    // isHidden() reports the box's own state; isVisible() would also be false whenever the dialog
    // itself is not on screen.
    ApplyCloseCheckbox(Action, Days, !cbClose->isHidden(), cbClose->isChecked());
    TNotificationCenter::ProcessAction(this, Data.NotificationId, Days, Action);
}

// Escape counts as closing the window: it uses the entry's close action, not the one of the
// button.
void TfmNotificationWeb::reject()
{
    Answer(Data.CloseAction, Data.CloseActionLaterDays);
}

void TfmNotificationWeb::closeEvent(QCloseEvent *Event)
{
    // Reached without an answer when the window is closed from outside, for instance by its title
    // bar. With no form passed, ProcessAction() stores the answer without calling close() from
    // inside the close event, and the flag stops reject() from answering again.
    if (!FAnswered) {
        FAnswered = true;
        QString action = Data.CloseAction;
        int days = Data.CloseActionLaterDays;
        ApplyCloseCheckbox(action, days, !cbClose->isHidden(), cbClose->isChecked());
        TNotificationCenter::ProcessAction(nullptr, Data.NotificationId, days, action);
    }
    QDialog::closeEvent(Event);
}

} // namespace shell

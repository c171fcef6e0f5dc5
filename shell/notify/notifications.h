#pragma once

// The notification centre: a small JSON feed fetched once per run from a
// notification service, and at most one of its messages shown at a time at
// defined moments (start, exit, or a timed moment) as a toast at the bottom
// right of the screen or as a dialog with a web page. The user's answer
// decides whether and when a message may come again.
//
// Nothing is fetched unless a feed address is set: by default the program
// does not call home.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QCheckBox;
class QTimer;

namespace shell {

class TDownloadThr;

// What a notification window does with each answer.
struct TNotificationFormData {
    QString NotificationId;
    QString PositiveAction;
    int PositiveActionLaterDays = 0;
    QString NegativeAction;
    int NegativeActionLaterDays = 0;
    QString CloseAction;
    int CloseActionLaterDays = 0;
    QString ClickAction = QStringLiteral("activate");
    int ClickActionLaterDays = -1;
};

// One notification of the feed.
struct TNotification {
    QString Id;
    QString When; // "launch", "exit" or a number
    QString Title;
    QString Message;
    QString Url;
    int Width = 0, Height = 0;
    QString CloseCheckboxTitle;
    bool CloseCheckboxChecked = false;
    bool HasPositive = false, HasNegative = false;
    QString PositiveCaption, NegativeCaption;
    TNotificationFormData Data;
};

// The feed's notifications in the feed's order; false for text that is not
// a JSON object. Members that are not objects are skipped.
bool ParseNotificationFeed(const QString &Json, QList<TNotification> &Out);

// The feed address: Base + "?build=" + B + "&language=" + L + "&winversion="
// + W (each encoded), then "&" + Extra when Extra is not empty.
QString NotificationFeedUrl(const QString &Base, int Build, const QString &Language,
                            const QString &OsVersion, const QString &Extra);

// The suppression store: "notification-" + id under RegistryKey + "\notify"
// of the registry; Days -1 means 200 years.
void StoreNotificationAnswer(const QString &RegistryKey, const QString &Id, int Days,
                             const QDateTime &Now = QDateTime::currentDateTime());
bool IsNotificationSuppressed(const QString &RegistryKey, const QString &Id,
                              const QDateTime &Now = QDateTime::currentDateTime());

// The web dialog's answer: with the "Do not show this anymore" box visible,
// "close", "later" and an empty action become "close" -1 when it is checked
// and "later" 0 when not.
void ApplyCloseCheckbox(QString &Action, int &Days, bool BoxVisible, bool BoxChecked);

class TNotificationCenter : public QObject {
    Q_OBJECT
public:
    // Starts fetching the feed when BaseUrl is not empty.
    TNotificationCenter(QWidget *MainForm, const QString &Extra, const QString &Language,
                        const QString &BaseUrl, const QString &RegistryKey,
                        const QString &AppTitle);
    ~TNotificationCenter() override;

    QString FAppTitle;
    bool SkipExitNotification = false;
    // A timed moment N fires N times this many milliseconds after the feed arrived.
    static int TimedMomentUnitMs;

    // Takes a feed (the fetch's result): creates the timers and shows the
    // "launch" notification.
    void FeedArrived(const QString &Json);
    bool HasFeed() const { return FHasFeed; }
    // Shows the first eligible notification of the moment; true when one showed.
    bool ShowNotification(const QString &Action);
    // Carries out an answer and closes the window.
    static void ProcessAction(QWidget *Form, const QString &Id, int LaterDays,
                              const QString &Action);
    // The feed's address; empty when none is set.
    QString FeedUrl() const { return FUrl; }
    // The window shown now, when any.
    QWidget *Showing() const;
    // Shows the "exit" notification (modal) unless SkipExitNotification.
    void Close();
    // How a web page notification is shown; the embedded browser unless a
    // test answers.
    std::function<QWidget *(const TNotification &)> CreateWebWindow;

private:
    QPointer<QWidget> FMainForm;
    QString FRegistryKey;
    QString FUrl;
    QList<TNotification> FFeed;
    bool FHasFeed = false;
    bool FClosed = false;
    QList<QTimer *> FTimers;
    QPointer<TDownloadThr> FDownloader;
};

// The toast window.
class TfmNotificationSimple : public QWidget {
    Q_OBJECT
public:
    explicit TfmNotificationSimple(const TNotification &N, const QString &AppTitle);
    TNotificationFormData Data;
    QLabel *lbCaption, *lbTitle, *lbMessage;
    QPushButton *btnPositive, *btnNegative, *btnClose;
    QTimer *TimeoutTimer, *MoveTimer;
    static int TimeoutMs;

    // Places the toast at the bottom right of the screen.
    void PlaceOnScreen();
    // A drag to the right ended at Offset pixels right of its start.
    void DragEnded(int Offset);
    QPoint StartPos;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    bool FDragging = false;
    QPoint FPressPos;
    qint64 FFirstTick = 0;
};

// The web page dialog.
class TfmNotificationWeb : public QDialog {
    Q_OBJECT
public:
    explicit TfmNotificationWeb(const TNotification &N);
    TNotificationFormData Data;
    QCheckBox *cbClose;
    QPushButton *btnClose;
    // Runs an answer once per dialog.
    void Answer(QString Action, int Days);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *Event) override;

private:
    bool FAnswered = false;
};

// The addresses of the notification feed and of the version service; both
// are settings, empty unless the user sets them.
QString NotificationFeedSetting();
QString UpdateCheckSetting();

} // namespace shell

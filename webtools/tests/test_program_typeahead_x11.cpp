// Keys typed ahead of a closing small window, on a real X display with no
// window manager and the mouse pointer off the program's windows: Go To, the
// colour picker and a message box, each closed with Enter, and Find in Files,
// hidden with Escape; the next keys typed at once. The keys come from outside (xdotool through
// XTEST) and are sent by the X server to whichever window has the input focus at that instant, at
// two moments that lost them:
// - before the program has read the closing key: they are addressed to the small
//   window, which is gone (its X window destroyed) when the program reads
//   them;
// - while the window is being hidden: a window that lets the X server take
//   the focus away by unmapping it leaves the keyboard to whatever lies under
//   the pointer, here nothing.
// And the keys typed at once with a key that opens a window (Ctrl+G, F8), all
// read by the program in one go, go to that window, then to the editor.

#include "WebToolsProgram.h"

#include "documents/state/frmSaveConfirm.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "search/goto/frmGotoAnything.h"
#include "search/infiles/frmFindInFiles.h"
#include "shell/startup/foundationhooks.h"
#include "webtools/pickers/frmColorPicker.h"

#include "testing/TestSupport.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

constexpr const char *kChild = "CORVANE_X11_TYPEAHEAD_CHILD";

// Runs Act once, the moment an event matching Match reaches its object,
// before the object handles it.
class WhenEvent : public QObject {
public:
    WhenEvent(std::function<bool(QObject *, QEvent *)> Match, std::function<void()> Act)
        : FMatch(std::move(Match)), FAct(std::move(Act))
    {
        qApp->installEventFilter(this);
    }
    bool Done = false;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (!Done && FMatch(Watched, Event)) {
            Done = true;
            FAct();
        }
        return false;
    }

private:
    std::function<bool(QObject *, QEvent *)> FMatch;
    std::function<void()> FAct;
};

class TypeAheadOnX11 : public WebToolsProgram {
protected:
    void SetUp() override
    {
        WebToolsProgram::SetUp();
        // The typed documents go unsaved when the program ends.
        kept = documents::SetSaveConfirmHandler(
            [](const QString &) { return documents::kSaveConfirmNo; });
    }
    void TearDown() override
    {
        WebToolsProgram::TearDown();
        documents::SetSaveConfirmHandler(kept);
    }
    documents::TSaveConfirmHandler kept;

    // Keys typed on the X server's keyboard. The program reads none of them
    // until it is back in its event loop.
    static void typeOnX(const QStringList &Keys)
    {
        QProcess xdotool;
        xdotool.start("xdotool", QStringList{"key", "--delay", "0"} + Keys);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }
    static bool hasTheKeyboard(const QWidget *W)
    {
        return W && W->isVisible() && W->windowHandle() &&
               QGuiApplication::focusWindow() == W->windowHandle();
    }
    // The document begins with Lines (blanks at either end aside) and the
    // caret is on CaretLine.
    static bool hasLines(documents::TChildForm *F, const QStringList &Lines, int CaretLine)
    {
        for (int i = 0; i < Lines.size(); ++i)
            if (F->Editor->Lines()->GetStr(i).trimmed() != Lines[i].trimmed())
                return false;
        return F->Editor->CurrentPosition().y() == CaretLine;
    }
    static QWidget *modalWindow() { return QApplication::activeModalWidget(); }
    static QWidget *gotoWindow() { return search::GotoAnythingWindow(); }
    static bool waitFor(const std::function<bool()> &Done, int Ms = 5000)
    {
        return QTest::qWaitFor(Done, Ms);
    }
    // The main window up with the keyboard, and the pointer off every window
    // of ours, where a key the X server sends nowhere in particular is lost.
    void takeTheKeyboard()
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QProcess::execute("xdotool", {"mousemove", "1279", "1023"});
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return hasTheKeyboard(window.get()); }));
    }
    static constexpr const char *kSheet = ".hero {\n  background: url(../assets/img/bg.svg);\n}\n"
                                          ".lead {\n  color: #0f0;\n}\n";
};

// When the keys after the closing key reach the X server.
enum class Moment { BeforeTheClosingKeyIsRead, AsTheWindowHides };

struct Case {
    const char *Name;
    QPoint Caret;
    // Opens the small window from the document; the window once it is up
    // and has the keyboard (a modal one runs its own event loop meanwhile);
    // what is typed into it before the closing key.
    std::function<void()> Open;
    std::function<QWidget *()> Opened;
    std::function<void()> Fill;
    // The key that closes it, and those typed right after.
    QString Closing;
    QStringList KeysAfter;
    // The first lines and the caret line when every key counted.
    QStringList Lines;
    int CaretLine;
};

TEST_F(TypeAheadOnX11, KeysTypedAsASmallWindowClosesReachTheEditorInOrder)
{
    if (qEnvironmentVariable(kChild) != "1")
        GTEST_SKIP() << "runs inside TypeAheadOnX11Run";
    ASSERT_NO_FATAL_FAILURE(takeTheKeyboard());
    const QByteArray sheet = kSheet;
    const Case cases[] = {
        {"Go To Line, then End and Enter",
         QPoint(0, 0),
         [] { typeOnX({"ctrl+g"}); },
         []() -> QWidget * { return hasTheKeyboard(gotoWindow()) ? gotoWindow() : nullptr; },
         [] {
             typeOnX({"4"});
             waitFor([] { return search::GotoAnythingWindow()->edSearch->text() == ":4"; });
         },
         "Return",
         {"End", "Return"},
         {".hero {", "  background: url(../assets/img/bg.svg);", "}", ".lead {", "",
          "  color: #0f0;"},
         4},
        {"the colour picker on a colour, then End and a letter",
         QPoint(11, 4),
         [] { typeOnX({"F8"}); },
         []() -> QWidget * {
             auto *picker = qobject_cast<webtools::TfmColorPickerEx *>(modalWindow());
             return hasTheKeyboard(picker) ? picker : nullptr;
         },
         nullptr,
         "Return",
         {"End", "x"},
         {".hero {", "  background: url(../assets/img/bg.svg);", "}", ".lead {", "  color: #0f0;x",
          "}"},
         4},
        {"a message box, then a letter and Enter",
         QPoint(0, 0),
         [this] {
             // As the program tells the user something while they type.
             prompts.reset();
             shell::InstallFoundationHooks();
             QTimer::singleShot(0, [] { foundation::ShowMessage(QStringLiteral("Saved.")); });
         },
         []() -> QWidget * { return hasTheKeyboard(modalWindow()) ? modalWindow() : nullptr; },
         nullptr,
         "Return",
         {"x", "Return"},
         {"x", ".hero {", "  background: url(../assets/img/bg.svg);"},
         1},
        // A window that is hidden rather than closed.
        {"Find in Files, then Escape, a letter and Enter",
         QPoint(0, 0),
         [this] {
             // Undocked: a window of its own.
             foundation::Options.Settings.FindDocked = false;
             action("ActFindInFiles")->trigger();
         },
         []() -> QWidget * {
             return hasTheKeyboard(search::fmFindInFiles()) ? search::fmFindInFiles() : nullptr;
         },
         nullptr,
         "Escape",
         {"x", "Return"},
         {"x", ".hero {", "  background: url(../assets/img/bg.svg);"},
         1},
    };

    int file = 0;
    for (const Case &c : cases)
        for (Moment moment : {Moment::BeforeTheClosingKeyIsRead, Moment::AsTheWindowHides}) {
            const bool atOnce = moment == Moment::BeforeTheClosingKeyIsRead;
            SCOPED_TRACE(std::string(c.Name) + (atOnce ? ", typed before the closing key is read"
                                                       : ", typed as the window hides"));
            documents::TChildForm *f = open(QStringLiteral("typed-%1.css").arg(++file), sheet);
            ASSERT_TRUE(f);
            f->Editor->SetCurrentPosition(c.Caret);
            f->Editor->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitFor([&] { return hasTheKeyboard(window.get()); }));

            const Qt::Key closingKey = c.Closing == "Escape" ? Qt::Key_Escape : Qt::Key_Return;
            QPointer<QWidget> small;
            QWindow *handle = nullptr;
            bool came = false;
            WhenEvent keysAhead(
                [&](QObject *Watched, QEvent *Event) {
                    if (!small)
                        return false;
                    if (atOnce)
                        return Watched == handle && Event->type() == QEvent::KeyPress &&
                               Event->spontaneous() &&
                               static_cast<QKeyEvent *>(Event)->key() == closingKey;
                    return Watched == small.data() && Event->type() == QEvent::Hide;
                },
                [&] { typeOnX(c.KeysAfter); });
            // Driven from the event loop, which a modal window's own loop
            // then runs.
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (came || !(small = c.Opened()))
                    return;
                came = true;
                poll.stop();
                handle = small->windowHandle();
                if (c.Fill)
                    c.Fill();
                typeOnX({c.Closing});
            });
            // A window that never takes its closing key ends the case, not the run.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] {
                if (QWidget *stuck = modalWindow())
                    stuck->close();
            });
            guard.start(10000);
            c.Open();
            poll.start();

            const auto typed = [&] { return hasLines(f, c.Lines, c.CaretLine); };
            waitFor([&] { return keysAhead.Done && typed(); }, 8000);
            ASSERT_TRUE(came) << "the window did not come up";
            EXPECT_TRUE(keysAhead.Done);
            EXPECT_TRUE(typed()) << textOf(f).toStdString();
            EXPECT_TRUE(hasTheKeyboard(window.get()));
            scriptAnswers();
        }
}

// A key that brings up a window and all that follows typed in one go: what
// is meant for the window goes there, the rest to the document once it is
// gone. Go To is a window of its own; the colour picker a dialog that blocks
// the main window from the moment it is run, before it has the keyboard;
// Duplicate Line opens nothing, and runs once, before the keys typed after
// it. Typed so fast, the program reads them all before it has handed out the
// first; under a window manager the dialog gets the keyboard only a moment
// after it shows, and the keys may come in that moment too.
TEST_F(TypeAheadOnX11, KeysTypedAtOnceWithAKeyThatOpensAWindowGoThereFirst)
{
    if (qEnvironmentVariable(kChild) != "1")
        GTEST_SKIP() << "runs inside TypeAheadOnX11Run";
    ASSERT_NO_FATAL_FAILURE(takeTheKeyboard());
    const QStringList moved = {".hero {", "  background: url(../assets/img/bg.svg);",
                               "}",       ".lead {",
                               "",        "  color: #0f0;"};
    const QStringList picked = {
        ".hero {", "  background: url(../assets/img/bg.svg);", "}", ".lead {", "  color: #0f0;x",
        "}"};
    struct OneGo {
        const char *Name;
        QPoint Caret;
        QStringList Keys;
        QStringList Lines;
        int CaretLine;
        // The keys after the first typed only as the window the first opens
        // shows, before it has the keyboard.
        bool RestAsItShows = false;
    };
    const OneGo oneGo[] = {
        {"Go To Line, its line number, Enter, End and Enter",
         QPoint(0, 0),
         {"ctrl+g", "4", "Return", "End", "Return"},
         moved,
         4},
        {"the colour picker, Enter, End and a letter",
         QPoint(11, 4),
         {"F8", "Return", "End", "x"},
         picked,
         4},
        {"the colour picker, then Enter, End and a letter as it shows",
         QPoint(11, 4),
         {"F8", "Return", "End", "x"},
         picked,
         4,
         true},
        {"Duplicate Line, End and a letter",
         QPoint(0, 0),
         {"ctrl+d", "End", "x"},
         {".hero {", ".hero {x", "  background: url(../assets/img/bg.svg);"},
         1},
    };
    int file = 0;
    for (const OneGo &c : oneGo) {
        SCOPED_TRACE(c.Name);
        documents::TChildForm *f =
            open(QStringLiteral("typed-in-one-go-%1.css").arg(++file), kSheet);
        ASSERT_TRUE(f);
        f->Editor->SetCurrentPosition(c.Caret);
        f->Editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitFor([&] { return hasTheKeyboard(window.get()); }));
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *stuck = modalWindow())
                stuck->close();
        });
        guard.start(8000);
        const QStringList rest = c.Keys.mid(1);
        WhenEvent asItShows(
            [&](QObject *Watched, QEvent *Event) {
                auto *w = qobject_cast<QWidget *>(Watched);
                return c.RestAsItShows && Event->type() == QEvent::Show && w && w->isWindow() &&
                       w != window.get();
            },
            [&] { typeOnX(rest); });
        typeOnX(c.RestAsItShows ? c.Keys.mid(0, 1) : c.Keys);
        waitFor([&] { return !modalWindow() && hasLines(f, c.Lines, c.CaretLine); }, 6000);
        EXPECT_FALSE(modalWindow()) << "the dialog did not take its Enter";
        EXPECT_TRUE(hasLines(f, c.Lines, c.CaretLine)) << textOf(f).toStdString();
        EXPECT_TRUE(hasTheKeyboard(window.get()));
    }
}

TEST(TypeAheadOnX11Run, KeysTypedAsASmallWindowClosesReachTheEditorInOrder)
{
    for (const char *program : {"Xvfb", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
            << program << " is missing (tools/packages.txt installs it)";
    for (const char *test : {"KeysTypedAsASmallWindowClosesReachTheEditorInOrder",
                             "KeysTypedAtOnceWithAKeyThatOpensAWindowGoThereFirst"}) {
        SCOPED_TRACE(test);
        const testing_support::ChildRun run = testing_support::runChildTestOnX11(
            QStringLiteral("TypeAheadOnX11.") + test, kChild, 120000);
        ASSERT_TRUE(run.Started) << "no X display could be started";
        EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
    }
}

// Under a window manager, which gives a window shown the keyboard a moment
// later, on its own time.
TEST(TypeAheadOnX11Run, KeysTypedAtOnceWithAKeyThatOpensAWindowUnderAWindowManager)
{
    for (const char *program : {"Xvfb", "xdotool", "openbox"})
        ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
            << program << " is missing (tools/packages.txt installs it)";
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "TypeAheadOnX11.KeysTypedAtOnceWithAKeyThatOpensAWindowGoThereFirst", kChild, 120000, true);
    ASSERT_TRUE(run.Started) << "no X display could be started";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

} // namespace

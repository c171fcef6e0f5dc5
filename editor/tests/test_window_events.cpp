// The editor as the window system drives it: focus, enabling, the pointer leaving,
// AltGr and the template-parameter key, the scroll bars and their hint, and the limits
// HideScrollBars puts on the view.

#include "editor/EasyEditor.h"
#include "platform/KeyCodes.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace editor;
using namespace platform;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QStringList numberedRows(int n, int width = 6)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1").arg(i).leftJustified(width, u'.');
    return l;
}

struct Shown {
    TEasyEdit E;
    explicit Shown(const QStringList &lines, int w = 400, int h = 200)
    {
        E.resize(w, h);
        E.SetLines(lines);
        E.show();
        E.setFocus();
        OverwriteMode = false;
    }
    void send(Qt::Key k, Qt::KeyboardModifiers m, const QString &text = QString(),
              QEvent::Type t = QEvent::KeyPress)
    {
        QKeyEvent ev(t, k, m, text);
        QCoreApplication::sendEvent(&E, &ev);
    }
    void click(Qt::Key k, Qt::KeyboardModifiers m, const QString &text = QString())
    {
        send(k, m, text);
        send(k, m, text, QEvent::KeyRelease);
    }
    QString line(int i) const { return E.Lines()->Get(i); }
};

} // namespace

// ---------------------------------------------------------------------------
// Focus

TEST(WindowEvents, FocusMovesTheDocumentCaretAndClosesHints)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *a = new TEasyEdit;
    auto *b = new TEasyEdit;
    auto *other = new QLineEdit;
    layout->addWidget(a);
    layout->addWidget(b);
    layout->addWidget(other);
    b->SetEditSource(a->EditSource());
    a->SetLines({"shared text"});
    form.resize(400, 400);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    TCustomEasyEditSource *doc = a->EditSource();
    a->setFocus();
    EXPECT_EQ(TCustomEasyEdit::ActiveEditOf(doc), a);
    EXPECT_TRUE(doc->Focused);
    b->setFocus();
    EXPECT_EQ(TCustomEasyEdit::ActiveEditOf(doc), b);

    // A hint of the pointer or of typing does not outlive the focus.
    b->ShowPopupHint(QStringLiteral("hint"), b->mapToGlobal(QPoint(10, 10)), false);
    ASSERT_TRUE(b->PopupHint()->Visible());
    other->setFocus();
    EXPECT_FALSE(b->PopupHint()->Visible());
    EXPECT_FALSE(doc->Focused);
}

TEST(WindowEvents, DisablingDropsTheSelection)
{
    Shown s({"alpha beta"});
    s.E.SetSelection(TRect{0, 0, 5, 0}, TEasySelType::slStream);
    s.E.setEnabled(false);
    EXPECT_EQ(s.E.SelType(), TEasySelType::slNone);
}

TEST(WindowEvents, LeavingHidesPointerHintsOnly)
{
    Shown s({"text"});
    int left = 0;
    s.E.OnMouseLeave = [&](TCustomEasyEdit *) { ++left; };
    const QPoint at = s.E.mapToGlobal(QPoint(10, 10));
    struct {
        bool autoHide;
        bool staysAfterLeave;
    } rows[] = {{true, false}, {false, true}};
    for (const auto &r : rows) {
        s.E.ShowPopupHintEx(QStringLiteral("hint"), at, r.autoHide, true);
        ASSERT_TRUE(s.E.PopupHint()->Visible());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(s.E.viewport(), &leave);
        EXPECT_EQ(s.E.PopupHint()->Visible(), r.staysAfterLeave) << r.autoHide;
        s.E.HidePopupHint();
    }
    EXPECT_EQ(left, 2);
}

// ---------------------------------------------------------------------------
// Keys

TEST(WindowEvents, RightAltTypesTheLayoutsCharacterInsteadOfABinding)
{
    Shown s({""});
    int fired = 0;
    s.E.Keys().RegisterSimpleKey(
        'Q', ssCtrl | ssAlt, [&](std::uint8_t) { ++fired; }, 0);
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

    // Left Alt with Ctrl: the binding.
    s.click(Qt::Key_Q, ctrlAlt, QStringLiteral("@"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(s.line(0), "");

    // AltGr held: the same chord types the character.
    s.send(Qt::Key_AltGr, Qt::NoModifier);
    EXPECT_TRUE(s.E.RightAltDown());
    s.click(Qt::Key_Q, ctrlAlt, QStringLiteral("@"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(s.line(0), "@");
    s.send(Qt::Key_AltGr, Qt::NoModifier, QString(), QEvent::KeyRelease);
    EXPECT_FALSE(s.E.RightAltDown());
    s.click(Qt::Key_Q, ctrlAlt, QStringLiteral("@"));
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(s.line(0), "@");

    // A pending chord still takes its second key, whatever the layout types.
    int chord = 0;
    s.E.Keys().RegisterKey(
        'B', 0, [&](std::uint8_t) { ++chord; }, 0, 1, 0);
    s.click(Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(s.E.KeyState(), 1);
    s.click(Qt::Key_B, Qt::GroupSwitchModifier, QStringLiteral("b"));
    EXPECT_EQ(chord, 1);
    EXPECT_EQ(s.line(0), "@");
}

TEST(WindowEvents, CodeParameterKeyTypesNothingAndSchedulesTheJump)
{
    Shown s({""});
    int bound = 0;
    s.E.Keys().RegisterSimpleKey(
        VK_SPACE, ssCtrl, [&](std::uint8_t) { ++bound; }, 0);
    s.E.Keys().RegisterSimpleKey(
        VK_F1 + 1, 0, [&](std::uint8_t) { ++bound; }, 0);

    struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        TCustomEasyEdit::TShortCut shortCut;
        bool scheduled;
    } rows[] = {
        // A key that types a character restarts the auto-complete pause.
        {Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "),
         TCustomEasyEdit::TShortCut(VK_SPACE | TCustomEasyEdit::scCtrl), true},
        // One that types none only stops it.
        {Qt::Key_F2, Qt::NoModifier, QString(), TCustomEasyEdit::TShortCut(VK_F1 + 1), false},
    };
    for (const auto &r : rows) {
        s.E.SetCodeParamShortCut(r.shortCut);
        s.E.StartAutoCompleteTimer();
        s.click(r.key, r.mods, r.text);
        EXPECT_EQ(s.line(0), "") << r.shortCut;
        EXPECT_EQ(bound, 0) << r.shortCut;
        EXPECT_EQ(s.E.AutoCompleteTimerActive(), r.scheduled) << r.shortCut;
    }

    // The application may decline: the key then does what it is bound to.
    s.E.SetCodeParamShortCut(TCustomEasyEdit::TShortCut(VK_F1 + 1));
    int asked = 0;
    s.E.OnCodeParamShortCut = [&](TCustomEasyEdit *, std::uint16_t, TShiftState, bool &is) {
        ++asked;
        is = false;
    };
    s.click(Qt::Key_F2, Qt::NoModifier);
    EXPECT_EQ(asked, 1) << "asked once per key";
    EXPECT_EQ(bound, 1);
}

namespace {

// A find form as an application supplies it: it closes itself at once and answers the
// editor as the interface allows.
class AnsweringDialog : public QDialog, public TEasyEditorDialog {
public:
    int StartAnswer = 0;
    bool Accept = true;
    std::uint8_t RunInstead = 0xFF;
    int StartedWith = -1;
    QString TextSeen;
    int LineSeen = 0;
    int EditorDialogStart(TCustomEasyEdit *, std::uint8_t code) override
    {
        StartedWith = code;
        TextSeen = EasySearchSettings().TextToFind;
        LineSeen = EasySearchSettings().GotoLineNumber;
        return StartAnswer;
    }
    void EditorDialogAccepted(TCustomEasyEdit *, std::uint8_t &code) override
    {
        if (RunInstead != 0xFF) {
            code = RunInstead;
            EasySearchSettings().GotoLineNumber = 3;
        }
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (StartAnswer == 0)
            QTimer::singleShot(0, this, Accept ? &QDialog::accept : &QDialog::reject);
    }
};

} // namespace

TEST(WindowEvents, DialogCommandsTakeTheWordAndRunWhatTheFormAccepted)
{
    TEasySearchSettings saved;
    saved.Assign(EasySearchSettings());
    Shown s({"alpha beta", "gamma", "delta", "epsilon"});
    s.E.SetOptions(s.E.Options() + TEasyEditorOption::eoFindTextAtCursor);
    QPointer<AnsweringDialog> dlg;
    s.E.OnBeforeCreateDialog = [&](TCustomEasyEdit *, std::uint8_t, QWidget *&form, QWidget *&,
                                   bool &modal, bool &) {
        form = dlg;
        modal = false; // the form's own answer decides
    };

    // Ctrl+R: replace, opened on the selection without its line break (the form runs
    // its own command instead, a hook that does nothing here).
    dlg = new AnsweringDialog;
    dlg->RunInstead = kcFindEx;
    s.E.SetSelection(TRect{6, 0, 0, 1}, TEasySelType::slStream);
    s.click(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dlg->StartedWith, kcReplace);
    EXPECT_EQ(dlg->TextSeen, "beta");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "a modal form is freed";

    // Ctrl+O, G: go to line, offered the caret's line; the form turns it into a jump.
    dlg = new AnsweringDialog;
    dlg->RunInstead = kcGotoLine;
    s.E.SetSelection(TRect{}, TEasySelType::slNone);
    s.E.SetCurrentPosition(QPoint(1, 1));
    s.click(Qt::Key_O, Qt::ControlModifier);
    s.click(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(dlg->StartedWith, kcGotoLine);
    EXPECT_EQ(dlg->LineSeen, 2);
    EXPECT_EQ(s.E.CurrentPosition().y(), 2);

    // Cancelled, nothing runs; a form that answers non-zero is only shown.
    dlg = new AnsweringDialog;
    dlg->RunInstead = kcGotoLine;
    dlg->Accept = false;
    s.E.SetCurrentPosition(QPoint(0, 0));
    s.E.ExecuteDialog(kcFind);
    EXPECT_EQ(s.E.CurrentPosition(), QPoint(0, 0));
    EXPECT_EQ(dlg->TextSeen, "alpha");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlg = new AnsweringDialog;
    dlg->StartAnswer = 1;
    s.E.ExecuteDialog(kcFind);
    EXPECT_TRUE(dlg->isVisible());
    delete dlg;

    // Brief's Ctrl+F5 and Ctrl+F6 switch the shared search options.
    s.E.SetKeyMapping(TEasyKeyMapping::kmBrief);
    const bool cs = EasySearchSettings().CaseSensitive, re = EasySearchSettings().RegularExpr;
    s.click(Qt::Key_F5, Qt::ControlModifier);
    s.click(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(EasySearchSettings().CaseSensitive, !cs);
    EXPECT_EQ(EasySearchSettings().RegularExpr, !re);
    EasySearchSettings().Assign(saved);
}

// ---------------------------------------------------------------------------
// Scroll bars

TEST(WindowEvents, ThumbDragWaitsForReleaseAndShowsTheLine)
{
    Shown s(numberedRows(200));
    s.E.SetScrollBars(TScrollStyle::ssBoth);
    s.E.SetOptions(s.E.Options() + TEasyEditorOption::eoShowScrollHint);
    int hintLine = -1, hintPage = -1;
    s.E.OnScrollHint = [&](TCustomEasyEdit *, int line, int page, QString &) {
        hintLine = line;
        hintPage = page;
    };
    QScrollBar *bar = s.E.verticalScrollBar();

    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    EXPECT_EQ(s.E.WindowLine(), 0);
    EXPECT_EQ(hintLine, 50);
    EXPECT_EQ(hintPage, 0);
    ASSERT_TRUE(s.E.ScrollHintShown());
    EXPECT_TRUE(s.E.PopupHint()->Caption().contains(QStringLiteral("Line : \\b0 51")))
        << s.E.PopupHint()->Caption().toStdString();
    bar->setSliderDown(false);
    EXPECT_EQ(s.E.WindowLine(), 50);
    EXPECT_FALSE(s.E.ScrollHintShown());
    EXPECT_FALSE(s.E.PopupHint()->Visible());

    // With thumb tracking the view follows the thumb.
    s.E.SetOptions(s.E.Options() + TEasyEditorOption::eoThumbTracking);
    bar->setSliderDown(true);
    bar->setSliderPosition(30);
    EXPECT_EQ(s.E.WindowLine(), 30);
    bar->setSliderDown(false);
    EXPECT_EQ(s.E.WindowLine(), 30);
}

TEST(WindowEvents, ScrollBarActionsRunTheScrollCommands)
{
    Shown s(numberedRows(200));
    s.E.SetScrollBars(TScrollStyle::ssBoth);
    QScrollBar *bar = s.E.verticalScrollBar();
    std::vector<std::pair<int, int>> before;
    s.E.OnBeforeScroll = [&](TCustomEasyEdit *, bool vertical, int code, int &value) {
        if (vertical)
            before.emplace_back(code, value);
    };
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.E.WindowLine(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int rows = s.E.RowsShown();
    EXPECT_EQ(s.E.WindowLine(), 1 + rows);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], std::make_pair(1, 1));
    EXPECT_EQ(before[1], std::make_pair(3, 1 + rows));

    // The end of the document goes past the thumb's range (the last line at the top),
    // and the bar does not pull the view back.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(s.E.WindowLine(), 199);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(s.E.WindowLine(), 199);

    // A handler may change where the command goes.
    s.E.OnBeforeScroll = [](TCustomEasyEdit *, bool, int, int &value) { value = 5; };
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(s.E.WindowLine(), 5);
    EXPECT_EQ(bar->value(), 5);
}

// The horizontal thumb fills the bar while every line on screen shows whole, and
// shrinks only for lines that reach past the window.
TEST(WindowEvents, HorizontalBarSpansTheLinesOnScreen)
{
    QStringList lines = numberedRows(100);
    lines[60] = QString(300, u'w');
    Shown s(lines);
    s.E.SetScrollBars(TScrollStyle::ssBoth);
    QScrollBar *bar = s.E.horizontalScrollBar();
    const int cols = s.E.ColumnsShown();
    ASSERT_LT(cols, 300);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 0) << "short lines: nothing to scroll sideways";

    // Scrolling down to the wide line lets the bar reach its end (and the caret after it).
    s.E.SetWindowLine(55);
    EXPECT_EQ(bar->maximum(), 301 - cols);
    EXPECT_EQ(bar->pageStep(), cols);
    s.E.SetWindowLine(70);
    EXPECT_EQ(bar->maximum(), 0);

    // The arrow still scrolls past the text, and the bar follows the view.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.E.WindowChar(), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->maximum(), 1);

    // Typing a long line on screen widens the bar at once.
    s.E.SetWindowChar(0);
    s.E.SetCurrentPosition(QPoint(0, 75));
    s.E.EditSource()->InsertString(QString(200, u'x'));
    EXPECT_EQ(bar->maximum(), int(s.line(75).size()) + 1 - cols);
    s.E.SetWindowLine(0);
    EXPECT_EQ(bar->maximum(), 0);
}

TEST(WindowEvents, HideScrollBarsKeepsTheLastRowAndColumnInView)
{
    QStringList lines = numberedRows(100);
    lines[40] = QString(300, u'x');
    Shown s(lines);
    s.E.SetScrollBars(TScrollStyle::ssBoth);
    const int rows = s.E.RowsShown();

    // Without the option the view scrolls until the last row is at the top.
    s.E.SetWindowLine(1000);
    EXPECT_EQ(s.E.WindowLine(), 99);
    s.E.SetWindowChar(1000);
    EXPECT_EQ(s.E.WindowChar(), 1000);

    s.E.SetHideScrollBars(true);
    EXPECT_EQ(s.E.WindowLine(), 100 - rows);
    const int cols = s.E.ColumnsShown();
    EXPECT_EQ(s.E.WindowChar(), 301 - cols);
    // The caret after the longest line's last character is in view.
    s.E.SetCurrentPosition(QPoint(300, 40));
    EXPECT_LT(s.E.TextToPixelPoint(QPoint(300, 40)).x(), s.E.TextRect().right());
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.E.verticalScrollBar()->isVisibleTo(&s.E));
    EXPECT_TRUE(s.E.horizontalScrollBar()->isVisibleTo(&s.E));

    // Nothing to scroll: no bars.
    struct {
        QStringList text;
        bool wordWrap;
        bool vertical, horizontal;
    } rowsTable[] = {
        {{"a", "b"}, false, false, false},
        {numberedRows(100), false, true, false},
        {{QString(300, u'y')}, false, false, true},
        {{QString(300, u'y')}, true, false, false},
    };
    for (const auto &r : rowsTable) {
        s.E.SetWordWrap(false);
        s.E.SetLines(r.text);
        s.E.SetWordWrap(r.wordWrap);
        s.E.SetWindowLine(0);
        s.E.SetWindowChar(0);
        QCoreApplication::processEvents(); // bars come and go on a queued call
        EXPECT_EQ(s.E.verticalScrollBar()->isVisibleTo(&s.E), r.vertical) << r.text.size();
        EXPECT_EQ(s.E.horizontalScrollBar()->isVisibleTo(&s.E), r.horizontal)
            << r.text.size() << " wrap " << r.wordWrap;
    }
}

// ---------------------------------------------------------------------------
// Mouse

TEST(WindowEvents, DoubleClickOnAFoldedMarkOpensTheBlock)
{
    Shown s({"a {", "  color: red;", "  margin: 0;", "}", "b { }"}, 500, 300);
    s.E.SetSourceOptions(s.E.SourceOptions() | srAllowHiddenLines);
    TEasyStrings &st = s.E.EditSource()->Strings();
    for (int i = 1; i <= 2; ++i) {
        st.SetHiddenLevel(i, 1);
        st.SetVisible(i, false);
    }
    st.SetCollapsed(0, true);
    const int lh = s.E.Painter().GetDefaultLineHeight();
    // Just right of "a {", where the mark is drawn.
    const QPoint mark(s.E.TextToPixelPoint(QPoint(4, 0)).x() + 1, lh / 2);
    QTest::mouseDClick(s.E.viewport(), Qt::LeftButton, Qt::NoModifier, mark);
    EXPECT_FALSE(st.GetCollapsed(0));
    EXPECT_TRUE(st.GetLineVisible(1));
    EXPECT_EQ(s.E.SelType(), TEasySelType::slNone);
}

TEST(WindowEvents, PointerIsAnArrowOutsideTheTextColumns)
{
    Shown s(numberedRows(200), 900, 600);
    s.E.SetSelection(TRect{0, 2, 4, 2}, TEasySelType::slStream);
    const int lh = s.E.Painter().GetDefaultLineHeight();
    auto shapeAt = [&](QPoint p) {
        QTest::mouseMove(s.E.viewport(), p);
        return s.E.viewport()->cursor().shape();
    };
    const int textX = s.E.TextRect().x();
    EXPECT_EQ(shapeAt(QPoint(textX + 40, 5 * lh + 2)), Qt::IBeamCursor);
    EXPECT_EQ(shapeAt(QPoint(textX - 2, 5 * lh + 2)), Qt::ArrowCursor); // the gutter
    // Selected text can be dragged: the arrow says so.
    EXPECT_EQ(shapeAt(s.E.TextToPixelPoint(QPoint(1, 2)) + QPoint(2, 2)), Qt::ArrowCursor);

    // In page layout the columns are those of the page under the pointer.
    s.E.SetPageType(TEasyPageType::ptPageLayout);
    s.E.Pages().DefaultPage()->SetPageSize(TEasyPageSize::psA5);
    s.E.Render();
    ASSERT_GT(s.E.Pages().Count(), 0);
    const QRect page = s.E.Pages().Items(0)->PageRect();
    ASSERT_GT(page.left(), 2);
    EXPECT_EQ(shapeAt(QPoint(page.left() + 20, page.top() + 3 * lh)), Qt::IBeamCursor);
    EXPECT_EQ(shapeAt(QPoint(page.left() - 2, page.top() + 3 * lh)), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(QPoint(page.right() + 2, page.top() + 3 * lh)), Qt::ArrowCursor);
}

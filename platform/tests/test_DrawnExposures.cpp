// A window hidden over another on a real X display without a compositor: the window below
// is told by an exposure, which Qt answers by drawing the uncovered area once more. Once the
// program has drawn that area itself, the exposure is let go, and only then; an exposure
// outside what was drawn still comes.

#include "platform/KeyboardHandOff.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <QRasterWindow>
#include <QTest>

namespace {

constexpr const char *kChild = "CORVANE_X11_EXPOSURES_CHILD";

struct Counting : QRasterWindow {
    int Exposures = 0;

protected:
    // Qt tells an exposure of a window already shown as a paint of the area exposed.
    void exposeEvent(QExposeEvent *Event) override
    {
        ++Exposures;
        QRasterWindow::exposeEvent(Event);
    }
    void paintEvent(QPaintEvent *Event) override
    {
        ++Exposures;
        QRasterWindow::paintEvent(Event);
    }
};

TEST(DrawnExposures, LetGoOnlyForTheAreaDrawn)
{
    if (qEnvironmentVariable(kChild) != "1")
        GTEST_SKIP() << "runs on its own X display (DrawnExposuresOnX11)";
    const QRect over(100, 80, 200, 60); // the window above, in the one below's coordinates
    const struct {
        const char *Name;
        bool Drop;
        QRect Drawn;
        bool Exposed;
    } cases[] = {
        {"not drawn", false, QRect(), true},
        {"drawn whole", true, over, false},
        {"drawn in part", true, over.adjusted(0, 0, -100, 0), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Counting below;
        below.setGeometry(0, 0, 500, 300);
        below.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
        QRasterWindow above;
        above.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        above.setGeometry(QRect(below.mapToGlobal(over.topLeft()), over.size()));
        above.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&above));
        QTest::qWait(200);
        below.Exposures = 0;

        above.hide();
        platform::SyncWithWindowSystem();
        if (c.Drop)
            platform::DropExposuresDrawn(&below, c.Drawn);
        QTest::qWait(300);
        EXPECT_EQ(below.Exposures > 0, c.Exposed) << below.Exposures;
    }
}

TEST(DrawnExposuresOnX11, Run)
{
    const testing_support::ChildRun run =
        testing_support::runChildTestOnX11("DrawnExposures.LetGoOnlyForTheAreaDrawn", kChild);
    ASSERT_TRUE(run.Started) << "no X display could be started";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

} // namespace

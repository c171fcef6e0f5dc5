/*
 * Checks an image list that holds up to four source lists for different screen densities and
 * presents one of them as its own. The tests force a pixels-per-inch value, hand over sources of
 * distinct sizes and compare what the list shows with the source that should win. They also follow
 * changes in both directions, the destruction of sources, and the step that swaps the DPI list for
 * its chosen source in the controls of a form. That swap runs from the event loop, so a test must
 * process events before looking for it.
 */
#include "foundation/KvDpiImageList.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace foundation;

namespace {

// Forces the screen's pixels per inch for one test.
struct PpiScope {
    explicit PpiScope(int ppi) { TKvDpiImageList::SetPixelsPerInchOverride(ppi); }
    // Resets to 0 rather than to the earlier value, so scopes must not be nested: the end of an
    // inner one would also cancel the outer override.
    ~PpiScope() { TKvDpiImageList::SetPixelsPerInchOverride(0); }
};

// The owner deletes the returned list. Each image gets its own red level (0, 40, 80 and so on), so
// tests can tell images apart by content; past seven images the level would exceed 255.
TCustomImageList *makeList(QObject *owner, int size, int count)
{
    auto *l = new TCustomImageList(owner);
    l->SetWidth(size);
    l->SetHeight(size);
    for (int i = 0; i < count; ++i) {
        QPixmap pm(size, size);
        pm.fill(QColor(i * 40, 0, 0));
        l->Add(pm);
    }
    return l;
}

// A control whose image property is declared with the base type, and one
// that asks for a particular kind of list.
class FakeToolBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(foundation::TCustomImageList *Images READ Images WRITE SetImages)
public:
    using QWidget::QWidget;
    TCustomImageList *Images() const { return images; }
    void SetImages(TCustomImageList *l) { images = l; }
    TCustomImageList *images = nullptr;
};

// The property takes only the derived type, so a plain source list cannot be stored in it and the
// swap has to leave such a control alone.
class FakeDpiUser : public QWidget {
    Q_OBJECT
    Q_PROPERTY(foundation::TKvDpiImageList *Images READ Images WRITE SetImages)
public:
    using QWidget::QWidget;
    TKvDpiImageList *Images() const { return images; }
    void SetImages(TKvDpiImageList *l) { images = l; }
    TKvDpiImageList *images = nullptr;
};

} // namespace

TEST(KvDpiImageList, ChoosesByScreenPixelsPerInch)
{
    struct Case {
        int ppi;
        bool s100, s150, s200, s300;
        int expected; // 100/150/200/300, 0 for none
    };
    // With all four sources set, 96 takes the 100 list, 97 to 144 the 150, 145 to 184 the 200, and
    // 185 upwards the 300. A missing list is replaced by a smaller one, never a larger: 288 with
    // only the 150 list gives 150, but 96 without the 100 list gives none.
    const Case cases[] = {
        {96, true, false, true, false, 100},   {168, true, false, true, false, 200},
        {192, true, false, true, false, 200},  {96, true, true, true, true, 100},
        {97, true, true, true, true, 150},     {144, true, true, true, true, 150},
        {145, true, true, true, true, 200},    {184, true, true, true, true, 200},
        {185, true, true, true, true, 300},    {192, true, true, true, true, 300},
        {288, false, true, false, false, 150}, {96, false, true, true, true, 0},
        {120, false, false, false, false, 0},
    };
    for (const Case &c : cases) {
        PpiScope ppi(c.ppi);
        QObject owner;
        TCustomImageList *l100 = makeList(&owner, 16, 1), *l150 = makeList(&owner, 24, 2),
                         *l200 = makeList(&owner, 32, 3), *l300 = makeList(&owner, 48, 4);
        // Declared after the owner so that it is destroyed first and leaves the owner's children;
        // otherwise the owner would try to delete an object on the stack.
        TKvDpiImageList dpi(&owner);
        if (c.s100)
            dpi.SetImages100(l100);
        if (c.s150)
            dpi.SetImages150(l150);
        if (c.s200)
            dpi.SetImages200(l200);
        if (c.s300)
            dpi.SetImages300(l300);
        TCustomImageList *want = c.expected == 100   ? l100
                                 : c.expected == 150 ? l150
                                 : c.expected == 200 ? l200
                                 : c.expected == 300 ? l300
                                                     : nullptr;
        EXPECT_EQ(dpi.ChosenSource(), want) << c.ppi << " expects " << c.expected;
        // Counts 1 to 4 and widths 16 to 48 differ per source, so a wrong choice shows here too.
        // Without a source the list is empty and 16 wide.
        EXPECT_EQ(dpi.Count(), want ? want->Count() : 0);
        EXPECT_EQ(dpi.Width(), want ? want->Width() : 16);
    }
}

TEST(KvDpiImageList, ShowsTheSourceAndForwardsItsChanges)
{
    PpiScope ppi(96);
    QObject owner;
    TCustomImageList *src = makeList(&owner, 20, 2);
    TKvDpiImageList dpi(&owner);
    EXPECT_EQ(dpi.Count(), 0);
    EXPECT_EQ(dpi.Width(), 16);
    EXPECT_EQ(dpi.Height(), 16);
    EXPECT_TRUE(dpi.Pixmap(0).isNull());

    int changes = 0;
    QObject::connect(&dpi, &TCustomImageList::Changed, [&] { ++changes; });
    dpi.SetImages100(src);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dpi.Height(), 20);
    EXPECT_EQ(dpi.Pixmap(1).toImage(), src->Pixmap(1).toImage());
    dpi.SetWidth(64); // the size is the source's
    EXPECT_EQ(dpi.Width(), 20);
    EXPECT_TRUE(dpi.Version().isEmpty());

    src->Add(QPixmap(20, 20));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(dpi.Count(), 3);

    // Assigning to the DPI list changes the source.
    TCustomImageList *other = makeList(&owner, 20, 5);
    dpi.Assign(*other);
    EXPECT_EQ(src->Count(), 5);

    // A source that is not chosen does not raise changes.
    TCustomImageList *big = makeList(&owner, 32, 1);
    dpi.SetImages200(big);
    // Read after the 200 list is set, so only the following Add is measured. At 96 the 100 list
    // stays chosen.
    const int before = changes;
    big->Add(QPixmap(32, 32));
    EXPECT_EQ(changes, before);
}

TEST(KvDpiImageList, DropsASourceThatIsDestroyed)
{
    // 150 calls for the 200 list, which is not set, so the choice falls to the 150 list and, once
    // that is gone, to the 100 list.
    PpiScope ppi(150);
    QObject owner;
    auto *l100 = makeList(&owner, 16, 1);
    auto *l150 = makeList(&owner, 24, 1);
    TKvDpiImageList dpi(&owner);
    dpi.SetImages100(l100);
    dpi.SetImages150(l150);
    ASSERT_EQ(dpi.ChosenSource(), l150);
    int changes = 0;
    QObject::connect(&dpi, &TCustomImageList::Changed, [&] { ++changes; });

    // Deleting a child by hand also removes it from its owner, so it is not deleted twice. Each
    // loss of the chosen source must raise exactly one change.
    delete l150;
    EXPECT_EQ(dpi.Images150(), nullptr);
    EXPECT_EQ(dpi.ChosenSource(), l100);
    EXPECT_EQ(dpi.Width(), 16);
    EXPECT_EQ(changes, 1);

    delete l100;
    EXPECT_EQ(dpi.ChosenSource(), nullptr);
    EXPECT_EQ(dpi.Count(), 0);
    EXPECT_EQ(dpi.Width(), 16);
    EXPECT_EQ(changes, 2);
}

TEST(KvDpiImageList, RepointsTheOwnersControlsOnceTheFormIsBuilt)
{
    PpiScope ppi(144);
    QWidget form;
    auto *l100 = makeList(&form, 16, 1);
    auto *l150 = makeList(&form, 24, 1);
    auto *dpi = new TKvDpiImageList(&form);
    dpi->SetImages100(l100);
    dpi->SetImages150(l150);
    auto *bar = new FakeToolBar(&form);
    bar->SetImages(dpi);
    // Sits one level deeper, under a plain widget, to prove that the search goes beyond the form's
    // direct children.
    auto *inner = new FakeToolBar(new QWidget(&form));
    inner->SetImages(dpi);
    auto *other = new FakeToolBar(&form);
    other->SetImages(l100);
    auto *typed = new FakeDpiUser(&form);
    typed->SetImages(dpi);

    EXPECT_EQ(bar->images, dpi); // not before the form is done
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->images, l150);
    EXPECT_EQ(inner->images, l150);
    EXPECT_EQ(other->images, l100);
    EXPECT_EQ(typed->images, dpi);

    // With no source chosen, controls are left without a list.
    TKvDpiImageList empty(&form);
    auto *bar2 = new FakeToolBar(&form);
    bar2->SetImages(&empty);
    // Called directly, so the result is there without processing events.
    empty.ChangeImageListsForAllComponents(&form);
    EXPECT_EQ(bar2->images, nullptr);
    empty.ChangeImageListsForAllComponents(nullptr);
}

TEST(KvDpiImageList, NeverShowsItself)
{
    PpiScope ppi(96);
    TKvDpiImageList dpi;
    // The list answers from its source, so accepting itself as one would make a call such as
    // Count() ask itself without end.
    dpi.SetImages100(&dpi);
    EXPECT_EQ(dpi.ChosenSource(), nullptr);
    EXPECT_EQ(dpi.Count(), 0);
}

#include "test_kv_dpi_image_list.moc"

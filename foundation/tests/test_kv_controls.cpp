/*
 * Checks the program's own widgets: a button with a picture, a popup's shadow, a list with
 * self-drawn rows and a link label. Where a widget exposes its decision, as with CurrentPicture or
 * KvPlaceButtonContent, the test compares values; elsewhere it grabs the widget into an image and
 * looks for pure colours that were planted beforehand. The button's style hook is shared by the
 * whole process, so the test that registers it first requires it to be absent and removes it at
 * the end. Events are recorded in vectors, which pins their order as well as their number.
 */
#include "foundation/KvBitBtn.h"
#include "foundation/KvDropShadow.h"
#include "foundation/KvLinkLabel.h"
#include "foundation/KvListView.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Each picture gets its own hue, 60 degrees apart, so they can be told apart by pixels; 0 is pure
// red. Hues end at 359, which limits count to 6. The list belongs to owner and is deleted with it.
TCustomImageList *pictures(QObject *owner, int count)
{
    auto *l = new TCustomImageList(owner);
    for (int i = 0; i < count; ++i) {
        QPixmap pm(16, 16);
        pm.fill(QColor::fromHsv(i * 60, 255, 255));
        l->Add(pm);
    }
    return l;
}

} // namespace

TEST(KvBitBtn, PictureFollowsEnabledState)
{
    // Declared before the button so that the button is destroyed first and detaches itself; the
    // form would otherwise delete a child living on the stack.
    QWidget form;
    auto *images = pictures(&form, 5);
    TKvBitBtn button(&form);
    EXPECT_EQ(button.Version(), "TKvBitBtn v1.0");
    EXPECT_EQ(button.ImageIndex(), -1);
    EXPECT_EQ(button.DisabledIndex(), -1);
    EXPECT_TRUE(button.CurrentPicture().pixmap.isNull());

    button.SetImages(images);
    button.SetImageIndex(1);
    auto pic = button.CurrentPicture();
    EXPECT_EQ(pic.index, 1);
    EXPECT_FALSE(pic.greyed);

    // With no disabled picture chosen, the normal one is kept and greyed.
    button.setEnabled(false);
    pic = button.CurrentPicture();
    EXPECT_EQ(pic.index, 1);
    EXPECT_TRUE(pic.greyed);

    // A picture meant for the disabled state is used as it is, without greying.
    button.SetDisabledIndex(3);
    pic = button.CurrentPicture();
    EXPECT_EQ(pic.index, 3);
    EXPECT_FALSE(pic.greyed);
    EXPECT_EQ(pic.pixmap.toImage(), images->Pixmap(3).toImage());

    // Without a list picture the button's own picture is used.
    QPixmap own(8, 8);
    own.fill(Qt::black);
    button.SetGlyph(own);
    // The button is still disabled and its disabled index is still 3, yet the list is passed over:
    // with no normal index the button's own picture is taken, and greyed.
    button.SetImageIndex(-1);
    pic = button.CurrentPicture();
    EXPECT_EQ(pic.index, -1);
    EXPECT_EQ(pic.pixmap.size(), QSize(8, 8));
    EXPECT_TRUE(pic.greyed);

    // A list that goes away is dropped.
    button.SetImageIndex(1);
    // The button must notice the deletion itself. Index 1 is still set, but without a list there
    // is no picture to report.
    delete images;
    EXPECT_EQ(button.Images(), nullptr);
    EXPECT_EQ(button.CurrentPicture().index, -1);
}

TEST(KvBitBtn, PaintsThePictureInColourOrGreyed)
{
    QWidget form;
    auto *images = new TCustomImageList(&form);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images->Add(red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    images->Add(blue);
    TKvBitBtn button(&form);
    button.resize(80, 30);
    button.SetImages(images);
    button.SetImageIndex(0);
    button.SetMargin(4);

    // Scans the middle row from the left and returns the first strongly coloured pixel. Pure red
    // and blue have saturation 255 and greys have 0, so a greyed picture yields the invalid colour
    // at the end.
    auto centreOfPicture = [&] {
        const QImage shot = button.grab().toImage();
        // The picture sits at the margin inside the contents, centred vertically.
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, shot.height() / 2);
            if (c.saturation() > 200)
                return c;
        }
        return QColor();
    };
    EXPECT_EQ(centreOfPicture(), QColor(Qt::red));
    button.setEnabled(false);
    EXPECT_FALSE(centreOfPicture().isValid()); // greyed: no saturated colour left
    button.SetDisabledIndex(1);
    EXPECT_EQ(centreOfPicture(), QColor(Qt::blue));
}

TEST(KvBitBtn, PlacesPictureAndCaption)
{
    // The area does not start at 0,0, so a placement that forgets the offset fails; the expected
    // points spell it out as 2 + x and 3 + y.
    const QRect c(2, 3, 100, 40);
    const QSize g(16, 16), t(30, 12);
    struct Case {
        TButtonLayout layout;
        int margin, spacing;
        bool rtl;
        QSize text;
        QPoint glyph;
        QPoint caption;
    };
    // In the first case the picture starts at 25 and the caption at 25 + 16 + 4 = 45. Across the
    // other direction each is centred alone: (40 - 16) / 2 = 12 and (40 - 12) / 2 = 14. With the
    // picture on the right, the caption takes 25 and the picture 25 + 30 + 4 = 59. A set margin of
    // 5 moves the caption to 5 + 16 + 4 = 25.
    const Case cases[] = {
        // Centred: margin (100 - (16 + 4 + 30) + 1) / 2 = 25.
        {blGlyphLeft, -1, 4, false, t, {2 + 25, 3 + 12}, {2 + 45, 3 + 14}},
        {blGlyphRight, -1, 4, false, t, {2 + 59, 3 + 12}, {2 + 25, 3 + 14}},
        // Right-to-left swaps left and right.
        {blGlyphLeft, -1, 4, true, t, {2 + 59, 3 + 12}, {2 + 25, 3 + 14}},
        {blGlyphLeft, 5, 4, false, t, {7, 15}, {2 + 25, 17}},
        // Negative spacing spreads: (100 - 16 - 30) / 3 = 18 for both.
        {blGlyphLeft, -1, -1, false, t, {2 + 18, 15}, {2 + 52, 17}},
        // A set margin with negative spacing: (100 - 5 - 16 - 30) / 2 = 24.
        {blGlyphLeft, 5, -1, false, t, {7, 15}, {2 + 45, 17}},
        // No caption: no spacing, the picture alone is centred.
        {blGlyphLeft, -1, 4, false, QSize(), {2 + 42, 15}, {2 + 58, 3 + 20}},
        // Vertical: (40 - (16 + 4 + 12) + 1) / 2 = 4.
        {blGlyphTop, -1, 4, false, t, {2 + 42, 3 + 4}, {2 + 35, 3 + 24}},
        {blGlyphBottom, -1, 4, false, t, {2 + 42, 3 + 20}, {2 + 35, 3 + 4}},
    };
    for (const Case &k : cases) {
        const TKvButtonPlacement p =
            KvPlaceButtonContent(c, g, k.text, k.layout, k.margin, k.spacing, k.rtl);
        EXPECT_EQ(p.glyph, k.glyph) << k.layout << " " << k.margin << " " << k.spacing;
        EXPECT_EQ(p.caption.topLeft(), k.caption) << k.layout << " " << k.margin;
        // A default QSize is -1 by -1 and not valid; the placement must return it as 0 by 0.
        EXPECT_EQ(p.caption.size(), k.text.isValid() ? k.text : QSize(0, 0));
    }
}

TEST(KvBitBtn, TheStyleDrawsOneFormInOrderOfPrecedence)
{
    using H = TKvBitBtnStyleHook;
    // Each case switches off the flag that won before it while the weaker ones stay on, so the
    // result shows the order and not just the mapping.
    struct Case {
        bool enabled, down, hot, defaulted;
        H::TState form;
    } cases[] = {
        {false, true, true, true, H::bsDisabled}, {true, true, true, true, H::bsPressed},
        {true, false, true, true, H::bsHot},      {true, false, false, true, H::bsDefaulted},
        {true, false, false, false, H::bsNormal},
    };
    for (const Case &c : cases)
        EXPECT_EQ(H::StateOf(c.enabled, c.down, c.hot, c.defaulted), c.form)
            << c.enabled << c.down << c.hot << c.defaulted;
}

// Without the style hook a disabled caption is embossed and a pressed button moves
// its content; with it the style draws, and under a skin the caption takes the
// style's colour rather than the button's own.
TEST(KvBitBtn, ClassicAndStyledDrawing)
{
    const QColor light(0, 255, 0), own(0, 0, 255);
    QWidget form;
    TKvBitBtn button(&form);
    button.resize(120, 34);
    button.setText("WWWW");
    // Glyphs drawn without smoothing: their pixels take exactly the pen's colour.
    QFont font = button.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(18);
    font.setBold(true);
    button.setFont(font);
    QPalette pal = button.palette();
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::ButtonText, own);
    button.setPalette(pal);
    // Counts exact matches and leaves out a 4-pixel border, so that a frame drawn in the highlight
    // colour is not mistaken for the caption.
    auto count = [&](const QColor &c) {
        const QImage shot = button.grab().toImage();
        int n = 0;
        for (int y = 4; y < shot.height() - 4; ++y)
            for (int x = 4; x < shot.width() - 4; ++x)
                n += shot.pixelColor(x, y) == c;
        return n;
    };
    // The first half needs the classic drawing; a hook left registered by another test would make
    // its checks meaningless.
    ASSERT_FALSE(TKvBitBtnStyleHook::Registered());
    EXPECT_GT(count(own), 0) << "the caption in the button's colour";
    button.setEnabled(false);
    EXPECT_GT(count(light), 0) << "an embossed caption shows the highlight";

    // Pressed: the picture moves one pixel right and down.
    button.setEnabled(true);
    auto *images = pictures(&form, 1);
    button.SetImages(images);
    button.SetImageIndex(0);
    // Looks for the red of picture 0 two rows below the middle and returns its left edge, or -1 if
    // it is not there.
    auto pictureLeft = [&] {
        const QImage shot = button.grab().toImage();
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, shot.height() / 2 + 2) == QColor(Qt::red))
                return x;
        return -1;
    };
    const int up = pictureLeft();
    // Stops here if the picture was not found, since -1 + 1 would be no useful position to compare
    // with.
    ASSERT_GE(up, 0);
    button.setDown(true);
    EXPECT_EQ(pictureLeft(), up + 1);
    button.setDown(false);
    button.SetImageIndex(-1);

    // From here on the same button is drawn by the style, with no change to the button itself.
    TKvBitBtnStyleHook::Register();
    button.setEnabled(false);
    EXPECT_EQ(count(light), 0) << "the style's disabled caption is not embossed";
    button.setEnabled(true);
    EXPECT_GT(count(own), 0) << "the system style keeps the button's own colour";
    TKvBitBtnStyleHook::SetSystemStyle(false);
    EXPECT_EQ(count(own), 0) << "a skin's text colour";
    // Both settings outlive this test, so they are put back for the ones that follow.
    TKvBitBtnStyleHook::SetSystemStyle(true);
    TKvBitBtnStyleHook::Unregister();
}

TEST(KvDropShadow, FollowsItsPopupAndDarkensOnlyBesideIt)
{
    QWidget popup(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    popup.setGeometry(100, 100, 80, 40);
    // The shadow becomes a child of the popup, so it is deleted along with it and needs no cleanup
    // here.
    TKvDropShadow *shadow = TKvDropShadow::Attach(&popup);
    ASSERT_TRUE(shadow) << "the off-screen platform composes translucent windows";
    EXPECT_EQ(shadow->parent(), &popup);
    EXPECT_FALSE(shadow->isVisible());
    popup.show();
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(), shadow->ShadowGeometry());
    EXPECT_GT(shadow->geometry().right(), popup.frameGeometry().right());
    EXPECT_GT(shadow->geometry().bottom(), popup.frameGeometry().bottom());

    // Moving and resizing touch only the popup; the shadow has to follow without being told.
    popup.move(150, 130);
    EXPECT_EQ(shadow->geometry(), shadow->ShadowGeometry());
    popup.resize(100, 60);
    EXPECT_EQ(shadow->geometry(), shadow->ShadowGeometry());

    QImage shot(shadow->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so without this the alpha checks would read noise.
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so any alpha found comes from the
    // shadow's own painting.
    shadow->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // Turns a screen position into one inside the image by subtracting the shadow's origin.
    const QPoint under = popup.frameGeometry().center() - shadow->pos();
    EXPECT_EQ(qAlpha(shot.pixel(under)), 0) << "nothing is drawn under the popup";
    // right() is the last column inside the popup, 249 for a popup at 150 that is 100 wide; + 2
    // gives 251, just outside it.
    const int edge = popup.frameGeometry().right() + 2 - shadow->pos().x();
    EXPECT_GT(qAlpha(shot.pixel(edge, shot.height() / 2)), 0) << "a shadow right of it";

    popup.hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST(KvListView, RowHeight)
{
    TKvListView view;
    EXPECT_EQ(view.ItemHeight(), 19);
    view.setColumnCount(2);
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(&view, {QString("item %1").arg(i), "x"});
    view.resize(200, 150);
    view.show();
    // Measures the row as laid out, through item 1, so a stored height that does not reach the
    // layout is noticed.
    auto rowHeight = [&] { return view.visualItemRect(view.topLevelItem(1)).height(); };
    EXPECT_EQ(rowHeight(), 19);

    view.SetItemHeight(20);
    EXPECT_EQ(rowHeight(), 20);
    const QSize before = view.size();
    view.SetItemHeight(24);
    EXPECT_EQ(rowHeight(), 24);
    // A new row height must change the rows without resizing the widget.
    EXPECT_EQ(view.size(), before);

    // Icon styles are not owner-drawn and measure rows themselves.
    view.SetViewStyle(vsIcon);
    EXPECT_FALSE(view.OwnerDraw());
    EXPECT_NE(rowHeight(), 24);
    // The 24 set before the icon style is still in force when an owner-drawn style returns.
    view.SetViewStyle(vsList);
    EXPECT_TRUE(view.OwnerDraw());
    EXPECT_EQ(rowHeight(), 24);
    EXPECT_TRUE(view.isHeaderHidden());
}

TEST(KvListView, DrawsRowsItselfOrThroughTheEvent)
{
    TKvListView view;
    view.setColumnCount(2);
    view.setHeaderLabels({"Name", "Size"});
    auto *item = new QTreeWidgetItem(&view, {"alpha", "10"});
    new QTreeWidgetItem(&view, {"beta"});
    view.resize(240, 120);
    view.show();
    view.setCurrentItem(item);
    item->setSelected(true);

    // The selected row is filled with the highlight colour.
    const QImage shot = view.viewport()->grab().toImage();
    const QRect r = view.visualItemRect(item);
    // Taken 2 pixels before the end of column 0, well to the right of the short text, so that only
    // the row's background is hit.
    EXPECT_EQ(shot.pixelColor(view.columnWidth(0) - 2, r.center().y()),
              view.palette().color(QPalette::Highlight));

    // The small image goes at the left of column 0, centred in the row.
    TCustomImageList images;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    view.SetSmallImages(&images);
    auto *second = view.topLevelItem(1);
    // The picture is chosen per item through this role. The second row is not selected, so no
    // highlight interferes with the red.
    second->setData(0, TKvListView::ImageIndexRole, 0);
    const QImage withImage = view.viewport()->grab().toImage();
    const QRect r2 = view.visualItemRect(second);
    // x = 8 is the middle of a 16-pixel picture standing at the left edge.
    EXPECT_EQ(withImage.pixelColor(8, r2.center().y()), QColor(Qt::red));
    second->setData(0, TKvListView::ImageIndexRole, 5); // beyond the list: no picture
    EXPECT_NE(view.viewport()->grab().toImage().pixelColor(8, r2.center().y()), QColor(Qt::red));

    std::vector<QString> drawn;
    // Once set, the handler is called for each visible row from the top; the star marks the
    // selected one.
    view.OnDrawItem = [&](TKvListView *, QTreeWidgetItem *it, QPainter *, const QRect &rect,
                          bool selected) {
        drawn.push_back(it->text(0) + (selected ? "*" : ""));
        EXPECT_EQ(rect.height(), 19);
    };
    // Grabbing paints at once, so the handler has run before the next line reads its record.
    view.viewport()->grab();
    EXPECT_EQ(drawn, (std::vector<QString>{"alpha*", "beta"}));
}

TEST(KvLinkLabel, ClickOpensTheAddressThenRunsOnClick)
{
    TKvLinkLabel label;
    label.setText("Corvane");
    EXPECT_EQ(label.Version(), "TKvLinkLabel v1.0");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);

    std::vector<QString> log;
    // Replaces the opening of the address, so the test records it instead of starting a browser.
    label.OpenAddress = [&](const QString &a) { log.push_back("open " + a); };
    QObject::connect(&label, &TKvLinkLabel::clicked, [&] { log.push_back("click"); });
    label.resize(80, 20);
    label.show();

    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<QString>{"click"})); // empty address: only the event

    label.SetAddress("https://example.org/");
    QTest::mouseClick(&label, Qt::LeftButton);
    // The log keeps growing: the first "click" is from the earlier press, and the address is
    // opened before the event runs.
    EXPECT_EQ(log, (std::vector<QString>{"click", "open https://example.org/", "click"}));

    QTest::mouseClick(&label, Qt::RightButton);
    // Still three entries: the right button neither opens the address nor raises the event.
    EXPECT_EQ(log.size(), 3u);
}

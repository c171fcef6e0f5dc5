// The preview's rules without a browser: zoom steps, which requests a page
// may make and which addresses reach the desktop, when a refresh runs and
// whether it navigates or reloads, what the source box means, device sizes,
// bookmarklets and where the preview and its rulers go.

#include "documents/preview/previewrules.h"
#include "documents/window/childdoc.h"
#include "testing/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace documents;

TEST(PreviewZoom, StepsFollowTheTableAndStopAtTheEnds)
{
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(0), 1.0);
    // The steps are uneven, so a factor cannot be worked out from a fixed increment: from 3 to 5
    // two steps add 0.5, while from 5 to 6 one step adds as much.
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(-7), 0.25);
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(3), 1.5);
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(5), 2.0);
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(6), 2.5);
    EXPECT_DOUBLE_EQ(ZoomFactorForStep(11), 5.0);

    // Eleven presses walk from the neutral step 0 to the top one, where the factor 5.0 reads as
    // 500%. One more press must return the same step rather than run past the table.
    int step = 0;
    for (int i = 0; i < 11; ++i)
        step = NextZoomStep(step, '+');
    EXPECT_EQ(ZoomStatusText(step), QStringLiteral("Zoom 500%"));
    EXPECT_EQ(NextZoomStep(step, '+'), kMaxZoomStep); // stops there

    // The way down is shorter than the way up: seven presses reach 0.25, and a further one stays
    // there.
    step = 0;
    for (int i = 0; i < 7; ++i)
        step = NextZoomStep(step, '-');
    EXPECT_EQ(ZoomStatusText(step), QStringLiteral("Zoom 25%"));
    EXPECT_EQ(NextZoomStep(step, '-'), kMinZoomStep);
    // The '0' key goes straight back to the neutral step instead of moving by one.
    EXPECT_EQ(NextZoomStep(4, '0'), 0);
    EXPECT_EQ(ZoomStatusText(-6), QStringLiteral("Zoom 33%"));
}

TEST(PreviewRequests, FileAddressesOfOtherHostsAndFromNetworkPagesAreRefused)
{
    const QUrl filePage = QUrl::fromLocalFile(QStringLiteral("/home/me/site/index.html"));
    const QUrl webPage(QStringLiteral("http://127.0.0.1:8000/index.html"));
    const struct {
        // A file address is let through when it names no host and the asking page is not from the
        // network. Even localhost counts as a host. The path plays no part here: a font under
        // /usr/share is allowed for a page in a home folder.
        const char *Url;
        // The page that makes the request. An empty one stands for the address being opened as the
        // page itself, and the rule about hosts applies to it just the same.
        QUrl Page;
        bool Allowed;
    } cases[] = {
        {"file:///home/me/site/style.css", filePage, true},
        {"file:///usr/share/fonts/x.woff", filePage, true},
        {"file://server/share/style.css", filePage, false},
        {"file://localhost/home/me/site/style.css", filePage, false},
        {"FILE://server/share/style.css", filePage, false},
        {"file:///home/me/site/index.html", QUrl(), true},    // the page itself
        {"file://server/share/index.html", QUrl(), false},    // nor as a page
        {"file:///etc/passwd", webPage, false},               // a network page
        {"http://cdn.example.com/lib.css", filePage, true},   // the network is fine
        {"https://fonts.example.com/font.woff2", webPage, true},
        {"data:text/css,body{}", filePage, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviewRequestAllowed(QUrl(QString::fromLatin1(c.Url)), c.Page), c.Allowed)
            << c.Url;
}

TEST(PreviewRequests, OnlyWebAndMailAddressesGoToTheDesktop)
{
    // The refused rows include addresses with an accepted scheme but nothing to go to: a mailto
    // without a recipient and an http address without a host. Capitals in the scheme make no
    // difference. Schemes that would start some other program are turned down along with file and
    // ftp.
    const struct {
        const char *Url;
        bool Outside;
    } cases[] = {
        {"http://example.com/", true},
        {"https://example.com/page", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:someone@example.com", true},
        {"mailto:", false},
        {"http:///nohost", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/", false},
        {"javascript:alert(1)", false},
        {"ssh://example.com", false},
        {"vscode://file/etc", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MayOpenOutside(QUrl(QString::fromLatin1(c.Url))), c.Outside) << c.Url;
}

TEST(PreviewRefresh, TheTimerRefreshesOnlyAnActiveChangedPreviewOutsideCompletion)
{
    // The first three rows are due, one for each previewed type with a different tab. Each later
    // row differs from the first in a single condition: inactive, tab 0, nothing changed, a PHP
    // document, or completion open. So any one of these is enough to hold the refresh back.
    const struct {
        bool Active;
        int Tab;
        bool NeedRefresh;
        int DocType;
        bool Completion;
        bool Due;
    } cases[] = {
        {true, 2, true, dtHTML, false, true},   {true, 1, true, dtCSS, false, true},
        {true, 3, true, dtMarkdown, false, true}, {false, 2, true, dtHTML, false, false},
        {true, 0, true, dtHTML, false, false},  {true, 2, false, dtHTML, false, false},
        {true, 2, true, dtPHP, false, false},   {true, 2, true, dtHTML, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimedRefreshDue(c.Active, c.Tab, c.NeedRefresh, c.DocType, c.Completion), c.Due)
            << c.Tab << ' ' << c.DocType;
}

TEST(PreviewRefresh, NavigatesForANewAddressOrAStalePageAndReloadsOtherwise)
{
    // Two files stand for one document: the temporary copy that shows unsaved text, and the saved
    // file. The engine reports what it shows as a URL, while the addresses are plain paths, so
    // both forms are needed.
    const QString copy = QStringLiteral("/site/prev3-abcdefgh~.html");
    const QString doc = QStringLiteral("/site/index.html");
    const QString copyUrl = QUrl::fromLocalFile(copy).toString();
    const QString docUrl = QUrl::fromLocalFile(doc).toString();
    using A = TRefreshAction;
    const struct {
        const char *Case;
        // Old is the address used before, Address the one wanted now and Engine what the browser
        // really shows. Reloading needs all three to agree, with a fragment or an added final
        // slash ignored. Otherwise the engine would reload the wrong page.
        QString Old, Address, Engine;
        // Forces a navigation even when the addresses agree, as the "reload flag" row shows
        // against "same document".
        bool Flag;
        A Action;
    } cases[] = {
        {"modified, same copy", copy, copy, copyUrl, false, A::Reload},
        {"saved: the engine still shows the copy", copy, doc, copyUrl, false, A::Navigate},
        {"saved, address unchanged, copy shown", doc, doc, copyUrl, false, A::Navigate},
        {"same document", doc, doc, docUrl, false, A::Reload},
        {"anchor of a rule", doc, doc, docUrl + QStringLiteral("#2"), false, A::Reload},
        {"reload flag", doc, doc, docUrl, true, A::Navigate},
        {"nothing loaded yet", doc, doc, QString(), false, A::Navigate},
        {"blank page", doc, doc, QStringLiteral("about:blank"), false, A::Navigate},
        {"user followed a link", doc, doc, QStringLiteral("file:///site/other.html"), false,
         A::Navigate},
        {"web address", QStringLiteral("http://localhost/a"), QStringLiteral("http://localhost/a"),
         QStringLiteral("http://localhost/a"), false, A::Reload},
        {"server added the slash", QStringLiteral("http://localhost"),
         QStringLiteral("http://localhost"), QStringLiteral("http://localhost/"), false, A::Reload},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecideRefresh(c.Old, c.Address, c.Engine, c.Flag), c.Action) << c.Case;
    // The engine still shows the copy although the saved file is wanted, so it is stale. When the
    // copy itself is wanted, the same engine address is current.
    EXPECT_TRUE(PreviewShowsStaleFile(copyUrl, doc));
    EXPECT_FALSE(PreviewShowsStaleFile(copyUrl, copy));
}

TEST(PreviewSourceBox, TypedTextBecomesAnAddressAPageOrAMessage)
{
    QTemporaryDir dir;
    // A real file is needed, because the existence of a path decides between LocalPage and
    // Missing.
    const QString page = testing_support::writeFile(dir.filePath("page.html"), "<p>x</p>");
    using K = TPreviewSourceChoice;
    const struct {
        int DocType;
        QString Text;
        bool First;
        // The document type matters as much as the text: a Markdown or XML document leaves the
        // choice Unchanged whatever is typed here, and a style sheet answers an ftp address with
        // Reset.
        K::TKind Kind;
        QString Address;
    } cases[] = {
        {dtHTML, QString::fromLatin1(kGeneratePreviewFile), true, K::Generated, {}},
        {dtHTML, QString(), false, K::Generated, {}},
        {dtHTML, QStringLiteral("localhost:8080/index.php"), false, K::WebAddress,
         QStringLiteral("http://localhost:8080/index.php")},
        {dtHTML, QStringLiteral("https://example.com"), false, K::WebAddress,
         QStringLiteral("https://example.com")},
        {dtPHP, QStringLiteral("example.com/a.php"), false, K::WebAddress,
         QStringLiteral("http://example.com/a.php")},
        {dtSVG, page, false, K::LocalPage, page},
        {dtHTML, QUrl::fromLocalFile(page).toString(), false, K::LocalPage, page},
        {dtHTML, dir.filePath("missing.html"), false, K::Missing, dir.filePath("missing.html")},
        {dtCSS, page, false, K::LocalPage, page},
        {dtCSS, dir.filePath("gone.html"), false, K::Missing, dir.filePath("gone.html")},
        {dtCSS, QStringLiteral("ftp://example.com/x.html"), false, K::Reset, {}},
        {dtCSS, QStringLiteral("example.com/x.html"), false, K::WebAddress,
         QStringLiteral("http://example.com/x.html")},
        {dtMarkdown, QStringLiteral("whatever"), false, K::Unchanged, {}},
        {dtXML, QStringLiteral("example.com"), false, K::Unchanged, {}},
    };
    for (const auto &c : cases) {
        const TPreviewSourceChoice r = InterpretPreviewSource(c.DocType, c.Text, c.First);
        EXPECT_EQ(r.Kind, c.Kind) << c.Text.toStdString();
        EXPECT_EQ(r.Address, c.Address) << c.Text.toStdString();
    }
}

TEST(PreviewSizes, SizeLinesGiveWidthAndHeightOrFitTheWindow)
{
    const struct {
        const char *Text;
        bool Sized;
        // Both numbers are written even when the line is refused, with 0 for a part that could not
        // be read. "0 x 768" yields 0 and 768 but is no size, so callers must go by the result and
        // not by the numbers.
        int Width, Height;
    } cases[] = {
        {"1024 x 768 - Tablet", true, 1024, 768},
        {"1024 x 768", true, 1024, 768},
        {"360 x 640 - Phone - portrait", true, 360, 640},
        {"Tablet - 1024 x 768", false, 0, 0},
        {"", false, 0, 0},
        {"1024 x tall", false, 1024, 0}, // the width is read, the height is not
        {"1024x768", false, 0, 0},
        {"0 x 768", false, 0, 768},
    };
    for (const auto &c : cases) {
        // Starting at -1 shows that both values are set in every case, since no row expects -1.
        int w = -1, h = -1;
        EXPECT_EQ(ParsePreviewSize(QString::fromLatin1(c.Text), w, h), c.Sized) << c.Text;
        EXPECT_EQ(w, c.Width) << c.Text;
        EXPECT_EQ(h, c.Height) << c.Text;
    }
}

TEST(PreviewSizes, TheShippedFilesListSizesAndBookmarklets)
{
    const QString data = testing_support::dataDir();
    const QStringList sizes = LoadPreviewSizes(data + QStringLiteral("/preview_sizes.ini"));
    // The minimum ends the test early, so that an empty list cannot pass the loop below without a
    // single check.
    ASSERT_GE(sizes.size(), 6);
    for (const QString &line : sizes) {
        int w = 0, h = 0;
        // Each line of the shipped file has to begin with a width and a height. An entry with text
        // in front of the numbers would fail here.
        EXPECT_TRUE(ParsePreviewSize(line, w, h)) << line.toStdString();
    }
    // A missing file gives an empty list and no error.
    EXPECT_TRUE(LoadPreviewSizes(data + QStringLiteral("/no such file.ini")).isEmpty());

    const QList<TBookmarklet> marks =
        LoadBookmarklets(data + QStringLiteral("/preview/bookmarklets/bookmarklets.ini"));
    ASSERT_GE(marks.size(), 3);
    // Script names in the list are relative to the folder of the list itself, and each one must
    // exist there.
    for (const TBookmarklet &b : marks)
        EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/preview/bookmarklets/") + b.Script))
            << b.Script.toStdString();
}

TEST(PreviewSizes, BookmarkletsEndAtTheFirstGap)
{
    QTemporaryDir dir;
    // Entries are read as numbered pairs from 1 on. Number 2 has an empty name but a script, so it
    // counts and gets a default name. Number 3 has no script, which ends the reading, and the
    // complete number 4 is not reached.
    const QString ini = testing_support::writeFile(dir.filePath("b.ini"), "[Bookmarklets]\r\n"
                                                                          "Name1=One\r\n"
                                                                          "Script1=one.js\r\n"
                                                                          "Name2=\r\n"
                                                                          "Script2=two.js\r\n"
                                                                          "Name3=Three\r\n"
                                                                          "Name4=Four\r\n"
                                                                          "Script4=four.js\r\n");
    const QList<TBookmarklet> marks = LoadBookmarklets(ini);
    // Has to stop the test on failure, since the lines below index into the list.
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].Name, QStringLiteral("One"));
    EXPECT_EQ(marks[1].Name, QStringLiteral("Bookmarklet")); // an empty name
    EXPECT_EQ(marks[1].Script, QStringLiteral("two.js"));
}

TEST(PreviewLayout, RulersFrameTheBrowserAndABigSizeScrolls)
{
    // Fit to the window: the rulers along the top and left, the browser in the rest.
    TPreviewLayout fit = LayoutPreview(QSize(600, 400), 0, 0, true, 20);
    EXPECT_EQ(fit.Browser, QRect(20, 20, 580, 380));
    EXPECT_EQ(fit.RulerX, QRect(0, 0, 600, 20));
    EXPECT_EQ(fit.RulerY, QRect(0, 20, 20, 380));
    EXPECT_EQ(fit.Canvas, QSize(600, 400));
    EXPECT_EQ(LayoutPreview(QSize(600, 400), 0, 0, false, 20).Browser, QRect(0, 0, 600, 400));

    // A small device is centred, its rulers hugging it.
    TPreviewLayout phone = LayoutPreview(QSize(600, 800), 360, 640, true, 20);
    EXPECT_EQ(phone.Browser, QRect(130, 90, 360, 640));
    EXPECT_EQ(phone.RulerX, QRect(110, 70, 380, 20));
    EXPECT_EQ(phone.RulerY, QRect(110, 90, 20, 640));

    // Larger than the box: right of and below the rulers, and the box scrolls.
    TPreviewLayout big = LayoutPreview(QSize(600, 400), 1024, 768, true, 20);
    EXPECT_EQ(big.Browser, QRect(20, 20, 1024, 768));
    EXPECT_EQ(big.RulerX.topLeft(), QPoint(0, 0));
    EXPECT_EQ(big.Canvas, QSize(1044, 788));
}

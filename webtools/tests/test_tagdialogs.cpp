// The HTML tag dialogs: the attribute list they read, the answers they build
// in insert and replace mode, safe attribute values and URLs, picture sizes
// read from file headers (whole, cut short, or not pictures at all), and the
// Insert commands editing real documents in the main window.

#include "webtools/tagdialogs/html_dialogs.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/linku.h"
#include "webtools/tagdialogs/picturesize.h"
#include "webtools/tagdialogs/tableu.h"
#include "webtools/tagdialogs/tagcommands.h"
#include "webtools/tagdialogs/tagform.h"

#include "InspectorPrint.h"
#include "TagCommandFixture.h"
#include "TagDialogScript.h"

#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "shell/common/mz_swatches.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace webtools;
using foundation::TGetAppData;
using foundation::TSetAppData;

namespace {

// The line end that EXPECT_TEXT adds to the expected text: what text() returns for a document ends
// with one more CR LF than the expected strings spell out.
const QString kTagCrLf = QStringLiteral("\r\n");

// Builds the settings that put a dialog in replace mode. The value of DoingReplace has to be
// "true" in lower case; "TRUE" leaves the dialog inserting.
QString replaceConfig()
{
    QString config;
    foundation::AppendConfigValue(config, QStringLiteral("HTMLSpec"), QStringLiteral("x.ini"));
    foundation::AppendConfigValue(config, QStringLiteral("DoingReplace"), QStringLiteral("true"));
    return config;
}

// The input for a dialog that edits an existing element. Attributes holds one name=value pair per
// line, and each line needs its closing CR LF, the last one too, or ForEachAttribute drops it.
TGetAppData replacingAppData(const QString &Attributes)
{
    TGetAppData get;
    get.ConfigString = replaceConfig();
    get.sData = Attributes;
    return get;
}

// A failed open ends only this helper, not the test that called it, because ASSERT_TRUE returns
// from the function it stands in. The file is closed when f goes out of scope, so the bytes can be
// read back as soon as the helper returns.
void writeBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// --- attribute list, values and URLs ----------------------------------------

TEST(TagDialogFramework, AttributeListIsReadLineByLine)
{
    // Read is the list as the callback sees it, each pair written as name=value and a bar. A
    // nameless entry arrives under "*unknown*", and a line without "=" arrives with an empty
    // value, so "checked" and "disabled=" look alike.
    struct Case {
        const char *List;
        const char *Read;
    } cases[] = {
        {"NAME=x\r\nid=y\r\n", "NAME=x|id=y|"},
        // An empty name is skipped and the lines after it still read.
        {"=z\r\nid=y\r\n", "*unknown*=z|id=y|"},
        // The last line without its CR LF is lost.
        {"src=a.png\r\nalt=b", "src=a.png|"},
        {"disabled=\r\nchecked\r\n", "disabled=|checked=|"},
        {"", ""},
    };
    for (const Case &c : cases) {
        QString read;
        // Appending to one string checks the order and the number of the calls as well as their
        // content.
        ForEachAttribute(QString::fromLatin1(c.List),
                         [&](const QString &N, const QString &V) { read += N + u'=' + V + u'|'; });
        EXPECT_EQ(read, QString::fromLatin1(c.Read)) << c.List;
    }
}

TEST(TagDialogFramework, ValuesAreEscapedOnceOnTheWayIn)
{
    // An ampersand is escaped unless it begins a well-formed reference. In the last row the first
    // one is followed by a space, the second has no name before its semicolon and the third has no
    // digits after "#", so all three are escaped.
    struct Case {
        const char *Typed;
        const char *Written;
    } cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"a<b", "a&lt;b"},
        // References already in the value come back as they were.
        {"Tom &amp; Jerry", "Tom &amp; Jerry"},
        {"&copy; 2024 &#169; &#xA9;", "&copy; 2024 &#169; &#xA9;"},
        {"page.php?a=1&b=2", "page.php?a=1&amp;b=2"},
        {"& ;&;&#;", "&amp; ;&amp;;&amp;#;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeAttrValue(QString::fromUtf8(c.Typed)), QString::fromUtf8(c.Written))
            << c.Typed;
    // The quote is escaped, so the value cannot end its attribute early; the ">" stays as typed,
    // since it closes nothing inside quotes. AddAttr also puts the space before the name.
    QString tag = QStringLiteral("<img");
    AddAttr(tag, QStringLiteral("alt"), QStringLiteral("\"><script>"));
    EXPECT_EQ(tag, QStringLiteral("<img alt=\"&quot;>&lt;script>\""));
}

TEST(TagDialogFramework, PathsBecomeValidUrls)
{
    // The paths are UTF-8 and each byte outside ASCII is escaped by itself: é is the two bytes C3
    // A9 and becomes %C3%A9. Backslashes turn into slashes, a %20 already there is not escaped
    // again, and the "?", "=" and "#" of a full URL keep their meaning.
    struct Case {
        const char *Path;
        const char *Url;
    } cases[] = {
        {"images/my photo.png", "images/my%20photo.png"},
        {"café/naïve.jpg", "caf%C3%A9/na%C3%AFve.jpg"},
        {"img\\a.png", "img/a.png"},
        {"already%20escaped.png", "already%20escaped.png"},
        {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathToUrl(QString::fromUtf8(c.Path)), QString::fromLatin1(c.Url)) << c.Path;
}

TEST(TagDialogFramework, RelativeUrlsAcrossFolders)
{
    // The result climbs from the document's folder to the common one and then goes down to the
    // target. From /site/a/b/ to /site/x/ that is two steps up, giving "../../x/", with the space
    // in the file name escaped as in PathToUrl.
    struct Case {
        const char *Document;
        const char *Target;
        const char *Url;
    } cases[] = {
        {"/site/index.html", "/site/img/logo.png", "img/logo.png"},
        {"/site/pages/about.html", "/site/img/logo.png", "../img/logo.png"},
        {"/site/a/b/c.html", "/site/x/y z.png", "../../x/y%20z.png"},
        {"/site/index.html", "/site/index.html", "index.html"},
        {"/site/index.html", "/other/ä.png", "../other/%C3%A4.png"},
        // An untitled document has no folder to be relative to.
        {"", "/site/img/logo.png", "/site/img/logo.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativeUrl(QString::fromUtf8(c.Document), QString::fromUtf8(c.Target)),
                  QString::fromUtf8(c.Url))
            << c.Document << " -> " << c.Target;
}

TEST(TagDialogFramework, CancelGivesCodeZeroAndAnEmptyAnswer)
{
    // The buffer starts with old text, so the test fails if a cancelled dialog merely leaves its
    // answer untouched. Passing false as the last argument makes the scripted dialog end with
    // cancel.
    TSetAppData set;
    set.TextBuffA = QStringLiteral("stale");
    EXPECT_EQ(answer<TLinkForm>(ShowLinkDialog, TGetAppData(), set, {}, false), 0);
    EXPECT_TRUE(set.TextBuffA.isEmpty());
    EXPECT_TRUE(set.TextBuffB.isEmpty());
}

TEST(TagDialogFramework, OnlyTheExactValueTrueMeansReplaceMode)
{
    // The codes tell the caller how to read the answer. In these tests an insert gives 2 when the
    // whole text is in TextBuffA, and 3 when TextBuffA holds the opening tag and TextBuffB the
    // closing one; replace mode gives 6.
    TGetAppData get;
    foundation::AppendConfigValue(get.ConfigString, QStringLiteral("DoingReplace"),
                                  QStringLiteral("TRUE"));
    TSetAppData set;
    EXPECT_EQ(answer<TLinkForm>(ShowLinkDialog, get, set), 3);
    get.ConfigString = replaceConfig();
    EXPECT_EQ(answer<TLinkForm>(ShowLinkDialog, get, set), 6);
}

// --- picture sizes -------------------------------------------------------------

class PictureSizes : public ::testing::Test {
protected:
    // Full path of a file in the test's own temporary folder. The folder is new for each test and
    // is deleted with the fixture, so tests may reuse names.
    QString path(const char *Name) { return dir.filePath(QString::fromLatin1(Name)); }
    QTemporaryDir dir;
};

// Qt writes PNG, JPEG and BMP; GIF and WebP are written byte by byte (a
// one-pixel GIF and WebP headers of each kind), as Qt may lack their writers.
TEST_F(PictureSizes, EachFormatGivesItsSizeFromTheHeader)
{
    // Width and height differ, so a reader that swaps them fails. Every file below must give this
    // same 123 by 45.
    QImage image(123, 45, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path("a.png")));
    ASSERT_TRUE(image.save(path("a.jpg")));
    ASSERT_TRUE(image.save(path("a.bmp")));
    writeBytes(path("a.gif"), QByteArray::fromHex("474946383961"
                                                  "7b002d00"
                                                  "800000"
                                                  "ffffff000000"
                                                  "2c00000000"
                                                  "01000100"
                                                  "00"
                                                  "0202440100"
                                                  "3b"));
    // VP8L: 14 bits width-1, 14 bits height-1.
    const quint32 bits = (123 - 1) | ((45 - 1) << 14);
    // The size field packs both numbers into 32 bits: 122 | (44 << 14) is 721018, or 0x000B007A.
    // The loop below writes it lowest byte first, as 7A 00 0B 00.
    QByteArray vp8l = QByteArray("RIFF") + QByteArray::fromHex("1a000000") + "WEBPVP8L" +
                      QByteArray::fromHex("0d000000") + char(0x2F);
    for (int i = 0; i < 4; ++i)
        vp8l += char((bits >> (8 * i)) & 0xFF);
    // Zero bytes stand where the compressed picture would be, so the size can come only from the
    // header and not from decoding the picture.
    vp8l += QByteArray(8, '\0');
    writeBytes(path("lossless.webp"), vp8l);
    // VP8X: 24-bit width-1 and height-1.
    QByteArray vp8x = QByteArray("RIFF") + QByteArray::fromHex("1e000000") + "WEBPVP8X" +
                      QByteArray::fromHex("0a000000") + QByteArray(4, '\0') +
                      QByteArray::fromHex("7a0000") + QByteArray::fromHex("2c0000");
    writeBytes(path("extended.webp"), vp8x);
    // The declaration and the comment before the root element have to be skipped. One size carries
    // the unit "px" and the other none; both count as pixels.
    writeBytes(path("a.svg"), "<?xml version=\"1.0\"?>\n<!-- logo -->\n"
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"123px\" "
                              "height=\"45\"><rect/></svg>");
    // Only the width is given, so the height follows from the proportions of the viewBox: 123 * 90
    // / 246 = 45.
    writeBytes(path("box.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "viewBox=\"0 0 246 90\" width=\"123\"></svg>");

    for (const char *name : {"a.png", "a.jpg", "a.bmp", "a.gif", "lossless.webp", "extended.webp",
                             "a.svg", "box.svg"}) {
        const TPictureSize size = ReadPictureSize(path(name));
        EXPECT_TRUE(size.Ok) << name << ": " << size.Error.toStdString();
        EXPECT_EQ(size.Width, 123) << name;
        EXPECT_EQ(size.Height, 45) << name;
    }
}

TEST_F(PictureSizes, DamagedOrFakePicturesGiveAMessageAndNoSize)
{
    QImage image(50, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path("whole.png")));
    ASSERT_TRUE(image.save(path("whole.jpg")));
    // Twenty bytes hold the PNG signature (8), the length and name of the first chunk (8) and the
    // width (4). The file ends just before the height, so a reader that checks only the signature
    // or the width would go wrong here.
    writeBytes(path("cut.png"), readBytes(path("whole.png")).left(20));
    // A JPEG keeps its size in the frame header, which comes after the quantization tables; 30
    // bytes do not reach that far.
    writeBytes(path("cut.jpg"), readBytes(path("whole.jpg")).left(30));
    // One byte follows the signature, where the width and the height need two each.
    writeBytes(path("cut.gif"), "GIF89a\x01");
    writeBytes(path("cut.webp"), "RIFF\x10\0\0\0WEBPVP8L");
    writeBytes(path("cut.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" wid");
    // The extension promises a PNG but the content is plain text, so the name alone must not
    // decide that the file is a picture.
    writeBytes(path("text.png"), "this is not a picture at all, only text in a file");
    writeBytes(path("empty.jpg"), "");
    // Percentages depend on where the picture is placed, and there is no viewBox to fall back on,
    // so no pixel size can be given.
    writeBytes(path("percent.svg"), "<svg width=\"100%\" height=\"50%\"></svg>");
    // Well-formed markup, but its root element is not svg.
    writeBytes(path("html.svg"), "<html><body>no</body></html>");
    // The last name, missing.png, is never written: a file that does not exist must fail with a
    // message like the damaged ones.
    for (const char *name : {"cut.png", "cut.jpg", "cut.gif", "cut.webp", "cut.svg", "text.png",
                             "empty.jpg", "percent.svg", "html.svg", "missing.png"}) {
        const TPictureSize size = ReadPictureSize(path(name));
        EXPECT_FALSE(size.Ok) << name;
        EXPECT_FALSE(size.Error.isEmpty()) << name;
    }
}

// First drives a TImageForm directly, where each change of the source looks up the picture at
// once, then runs the whole dialog in replace mode to check the order in which attributes are
// applied.
TEST_F(PictureSizes, ImageDialogLooksUpTheSizeBesideTheDocument)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pages")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my images")));
    QImage image(31, 17, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path("my images/pic.png")));
    // Just the eight-byte PNG signature: the file is recognised as a PNG but has no size to give.
    writeBytes(path("my images/broken.png"), "\x89PNG\r\n\x1a\n");

    // The form is never shown. The document's path goes into Data before Prepare, because the
    // relative sources below are looked up from that document's folder.
    TImageForm form;
    form.Data.DocFileName = path("pages/index.html");
    form.Prepare();
    // The source is a URL, so %20 has to be turned back into a space to find the folder "my
    // images" on disk. Further down the same folder is found with a plain space as well.
    form.edSource->setText(QStringLiteral("../my%20images/pic.png"));
    EXPECT_EQ(form.edWidth->text(), QStringLiteral("31"));
    EXPECT_EQ(form.edHeight->text(), QStringLiteral("17"));
    // isHidden() is the check to use here: isVisible() is false for every child of a form that has
    // not been shown, whether or not the label was hidden on purpose.
    EXPECT_TRUE(form.lblSizeMessage->isHidden());
    // A damaged picture keeps the sizes and says why.
    form.edSource->setText(QStringLiteral("../my images/broken.png"));
    EXPECT_EQ(form.edWidth->text(), QStringLiteral("31"));
    EXPECT_FALSE(form.lblSizeMessage->isHidden());
    EXPECT_FALSE(form.lblSizeMessage->text().isEmpty());
    // "Fix" keeps the sizes; a missing file clears them.
    form.cbFix->setChecked(true);
    form.edSource->setText(QStringLiteral("nothing.png"));
    EXPECT_EQ(form.edWidth->text(), QStringLiteral("31"));
    form.cbFix->setChecked(false);
    // The name has to differ from the one above, because QLineEdit reports no change when it is
    // given the text it already has, and the lookup would not run again.
    form.edSource->setText(QStringLiteral("nothing else.png"));
    EXPECT_TRUE(form.edWidth->text().isEmpty());
    EXPECT_TRUE(form.edHeight->text().isEmpty());

    // Read from the element: with the picture present, a src after the
    // sizes wins over them; a src before them loses.
    TSetAppData set;
    // The attributes are applied in the order listed. Here src comes last, so its lookup replaces
    // the 5 by 6 already read with the picture's own 31 by 17.
    TGetAppData get =
        replacingAppData(QStringLiteral("width=5\r\nheight=6\r\nsrc=../my images/pic.png\r\n"));
    get.DocFileName = path("pages/index.html");
    answer<TImageForm>(ShowImageDialog, get, set,
                       [](TImageForm &F) { EXPECT_EQ(F.edWidth->text(), QStringLiteral("31")); });
    // Now src comes first: its lookup sets 31, then width=5 overwrites it. The sizes written in
    // the element survive only in this order.
    get.sData = QStringLiteral("src=../my images/pic.png\r\nwidth=5\r\nheight=6\r\n");
    answer<TImageForm>(ShowImageDialog, get, set,
                       [](TImageForm &F) { EXPECT_EQ(F.edWidth->text(), QStringLiteral("5")); });
    // The source was read with a plain space and is written back as a valid URL.
    EXPECT_TRUE(set.TextBuffA.contains(QStringLiteral("src=\"../my%20images/pic.png\"")))
        << set.TextBuffA.toStdString();
}

// --- dialog answers ----------------------------------------------------------------

TEST(ImageDialog, InsertWritesTheImageAndItsLink)
{
    TSetAppData set;
    TGetAppData get;
    get.DocIsXHTML = true;
    EXPECT_EQ(answer<TImageForm>(ShowImageDialog, get, set,
                                 [](TImageForm &F) {
                                     // With "Fix" on, naming a picture that cannot be found does
                                     // not clear the sizes.
                                     F.cbFix->setChecked(true);
                                     F.edSource->setText(QStringLiteral("a b.png"));
                                     F.edWidth->setText(QStringLiteral("10"));
                                     F.edAlt->setText(QStringLiteral("Tom & \"Jerry\""));
                                     // While this box is ticked the dialog writes "border: 0" into
                                     // the style, which would change the expected tag.
                                     F.cbNoBorder->setChecked(false);
                                     F.cbxFloat->setCurrentText(QStringLiteral("left"));
                                     F.edUrl->setText(QStringLiteral("https://x.org/?a=1&b=2"));
                                     F.cbxTarget->setCurrentText(QStringLiteral("_blank"));
                                 }),
              2);
    // The empty height leaves no attribute behind, the float goes into the style, and the
    // ampersands of both the link and the alternative text are escaped. DocIsXHTML is what ends
    // the image with " />".
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<a href=\"https://x.org/?a=1&amp;b=2\" target=\"_blank\">"
                             "<img src=\"a%20b.png\" width=\"10\" style=\"float: left\" "
                             "alt=\"Tom &amp; &quot;Jerry&quot;\" /></a>"));
    // The URL left at "http://" writes no link.
    answer<TImageForm>(ShowImageDialog, TGetAppData(), set, [](TImageForm &F) {
        F.cbNoBorder->setChecked(false);
        F.edSource->setText(QStringLiteral("x.png"));
    });
    // An empty alt is still written, unlike other empty fields, and without DocIsXHTML the tag
    // ends in a plain ">".
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<img src=\"x.png\" alt=\"\">"));
}

TEST(ImageDialog, ReplaceModeAnswersTheLinkSeparately)
{
    TSetAppData set;
    // Inside a link with target "_blank", the target cleared.
    EXPECT_EQ(answer<TImageForm>(
                  ShowImageDialog,
                  replacingAppData(QStringLiteral("src=x.png\r\nborder=0\r\nstyle=float: right; "
                                           "margin: 2px\r\nahref=a.html\r\natarget=_BLANK\r\n")),
                  set,
                  [](TImageForm &F) {
                      // The target was given as "_BLANK"; it is matched to the list entry without
                      // regard to case.
                      EXPECT_EQ(F.cbxTarget->currentText(), QStringLiteral("_blank"));
                      EXPECT_TRUE(F.cbNoBorder->isChecked());
                      // The float is picked out of a style that also holds a margin.
                      EXPECT_EQ(F.cbxFloat->currentText(), QStringLiteral("right"));
                      F.cbxTarget->setCurrentText(QString());
                  }),
              6);
    // TextBuffC describes the link around the image, which came in as ahref and atarget. The first
    // tag carries the attributes to set; the second, after the CR LF, names with empty values
    // those to remove.
    EXPECT_EQ(set.TextBuffC, QStringLiteral("<a href=\"a.html\">\r\n<a target=\"\">"));
    // TextBuffB works the same way for the image: an empty value means that the attribute goes.
    // The border attribute is dropped because "border: 0" in the style takes its place.
    EXPECT_TRUE(set.TextBuffB.contains(QStringLiteral(" border=\"\"")));
    EXPECT_TRUE(set.TextBuffB.contains(QStringLiteral(" width=\"\"")));
    // The margin, which the dialog has no field for, stays in the style between the float and the
    // new border.
    EXPECT_TRUE(set.TextBuffA.contains(QStringLiteral("style=\"float: right; margin: 2px; "
                                                      "border: 0\"")))
        << set.TextBuffA.toStdString();
}

TEST(LinkDialog, ReplaceModeChoosesTheTabFromTheHref)
{
    // The href decides the tab: a mailto address in any letter case opens the second, while a "#"
    // link and an element with a name or id open the third. There the radio button tells a link to
    // a bookmark from the bookmark itself.
    struct Case {
        const char *Attributes;
        int Tab;
        const char *Field; // the text of the tab's main field
        bool Bookmark;     // "Create Bookmark" chosen
    } cases[] = {
        {"href=page.html\r\ntitle=T\r\n", 0, "page.html", false},
        {"HREF=MailTo:me@x.org?cc=a@x.org&subject=Hi there&body=b\r\n", 1, "me@x.org", false},
        {"href=#top\r\n", 2, "top", false},
        {"name=old\r\n", 2, "old", true},
        {"id=sec\r\n", 2, "sec", true},
    };
    for (const Case &c : cases) {
        TSetAppData set;
        answer<TLinkForm>(
            ShowLinkDialog, replacingAppData(QString::fromLatin1(c.Attributes)), set, [&](TLinkForm &F) {
                EXPECT_EQ(F.TabControl->currentIndex(), c.Tab) << c.Attributes;
                QLineEdit *field = c.Tab == 0 ? F.edURL : c.Tab == 1 ? F.edTo : F.edName;
                EXPECT_EQ(field->text(), QString::fromLatin1(c.Field));
                if (c.Tab == 1) {
                    // The subject ends at the next "&", so the body parameter after it does not
                    // run into the field.
                    EXPECT_EQ(F.edSubject->text(), QStringLiteral("Hi there"));
                }
                if (c.Tab == 2) {
                    EXPECT_EQ(F.rbBookmark->isChecked(), c.Bookmark);
                }
            });
        // Only the row with a name also checks the written answer; the other rows check what the
        // dialog reads.
        if (QByteArray(c.Attributes).startsWith("name=")) {
            // A bookmark keeps its old "name", gains "id" and loses any href.
            EXPECT_EQ(set.TextBuffA, QStringLiteral("<a id=\"old\">"));
            EXPECT_EQ(set.TextBuffB, QStringLiteral("<a href=\"\" target=\"\" title=\"\">"));
        }
    }
}

TEST(LinkDialog, EmailAndQuickPicks)
{
    TSetAppData set;
    EXPECT_EQ(answer<TLinkForm>(ShowLinkDialog, TGetAppData(), set,
                                [](TLinkForm &F) {
                                    // The answer is built from the tab in front, so the mail tab
                                    // has to be shown before OK.
                                    F.ShowTab(1);
                                    F.edTo->setText(QStringLiteral("me@x.org"));
                                }),
              3);
    // The subject parameter is written even when its field is empty.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<a href=\"mailto:me@x.org?subject=\">"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("</a>"));

    TLinkForm form;
    form.Prepare();
    for (const auto &[before, pick, after] :
         {std::tuple{"http://x.org", "https://", "https://x.org"},
          std::tuple{"mailto:a@b", "https://", "https://a@b"},
          std::tuple{"x.org", "ftp://", "ftp://x.org"}}) {
        form.edURL->setText(QString::fromLatin1(before));
        form.QuickPick(QString::fromLatin1(pick));
        EXPECT_EQ(form.edURL->text(), QString::fromLatin1(after));
    }
}

TEST(LinkDialog, OffersTheAnchorsOfTheDocument)
{
    // Both id and name count as anchors, in any letter case and with double, single or no quotes.
    // They come in document order, and the second "top" is not listed again.
    EXPECT_EQ(DocumentAnchors(QStringLiteral(
                  "<h1 id=\"top\">x</h1><a name='old'></a><p ID=sec>y</p><div id=\"top\">")),
              (QStringList{QStringLiteral("top"), QStringLiteral("old"), QStringLiteral("sec")}));
}

TEST(TableDialog, InsertBuildsTheSkeleton)
{
    TGetAppData get;
    get.CodeIndent = QStringLiteral("  ");
    TSetAppData set;
    EXPECT_EQ(answer<TTableForm>(ShowTableDialog, get, set,
                                 [](TTableForm &F) {
                                     F.edRows->setText(QStringLiteral("2"));
                                     F.edColumns->setText(QStringLiteral("3"));
                                 }),
              2);
    // Rows are indented by one CodeIndent and cells by two, so with two spaces a cell line starts
    // with four. Two rows of three cells are this string twice.
    const QString row = QStringLiteral("  <tr>\r\n") +
                        QStringLiteral("    <td></td>\r\n").repeated(3) +
                        QStringLiteral("  </tr>\r\n");
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<table>\r\n") + row + row + QStringLiteral("</table>"));
    // No rows is a valid choice and leaves just the two table tags.
    answer<TTableForm>(ShowTableDialog, get, set,
                       [](TTableForm &F) { F.edRows->setText(QStringLiteral("0")); });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<table>\r\n</table>"));
}

// The number fields of the table and cell dialogs step with their up-downs
// and with Up and Down, within their ranges.
TEST(TableDialog, NumberFieldsStepWithTheirUpDowns)
{
    TTableForm table;
    // Finds the up-down by the field it serves, so the test does not depend on object names or on
    // the order of the children. It returns null for a field without one.
    const auto upDownOf = [](QWidget &Dialog, QLineEdit *Field) -> TUpDown * {
        for (TUpDown *u : Dialog.findChildren<TUpDown *>())
            if (u->Buddy() == Field)
                return u;
        return nullptr;
    };
    const struct {
        QLineEdit *field;
        int min, max;
    } ranges[] = {
        {table.edRows, 0, 99},     {table.edColumns, 0, 99},  {table.edWidth, 0, 9999},
        {table.edHeight, 0, 9999}, {table.edBorder, 0, 9999}, {table.edCellPad, 0, 9999},
        {table.edCellSp, 0, 9999},
    };
    for (const auto &r : ranges) {
        TUpDown *u = upDownOf(table, r.field);
        ASSERT_TRUE(u) << r.field->objectName().toStdString();
        EXPECT_EQ(u->Min(), r.min);
        EXPECT_EQ(u->Max(), r.max);
    }

    // An empty field stands at the lowest value; the arrows stop at the ends.
    TUpDown *rows = upDownOf(table, table.edRows);
    QToolButton *up = rows->findChild<QToolButton *>("btnUp");
    QToolButton *down = rows->findChild<QToolButton *>("btnDown");
    ASSERT_TRUE(up && down);
    // The empty field counts as 0, so one click gives 1, and the Up key in the field then goes on
    // to 2 through the same stepping.
    up->click();
    EXPECT_EQ(table.edRows->text(), "1");
    QTest::keyClick(table.edRows, Qt::Key_Up);
    EXPECT_EQ(table.edRows->text(), "2");
    table.edRows->setText("99");
    up->click();
    EXPECT_EQ(table.edRows->text(), "99");
    table.edRows->setText("0");
    QTest::keyClick(table.edRows, Qt::Key_Down);
    EXPECT_EQ(table.edRows->text(), "0");
    // Typed letters and signs are swallowed; digits and editing keys go in.
    table.edCellPad->clear();
    // Of "1a-2." only the digits go in, leaving "12"; Backspace makes it "1" and the last key
    // "13".
    QTest::keyClicks(table.edCellPad, "1a-2.");
    QTest::keyClick(table.edCellPad, Qt::Key_Backspace);
    QTest::keyClicks(table.edCellPad, "3");
    EXPECT_EQ(table.edCellPad->text(), "13");
    // The label still leads to the field.
    bool labelled = false;
    for (QLabel *l : table.findChildren<QLabel *>())
        labelled = labelled || l->buddy() == table.edRows;
    EXPECT_TRUE(labelled);
    // A field that is off (the counts while editing a table) does not step.
    table.edRows->setEnabled(false);
    // The up-down follows the enabled state of its field. Step is then called directly, past the
    // disabled buttons, and still must not change the text.
    EXPECT_FALSE(rows->isEnabled());
    rows->Step(1);
    EXPECT_EQ(table.edRows->text(), "0");

    TCellForm cell;
    // A span starts at 1 and not at 0, so Down on 1 changes nothing while Up gives 2.
    TUpDown *span = upDownOf(cell, cell.edColSpan);
    ASSERT_TRUE(span);
    cell.edColSpan->setText("1");
    QTest::keyClick(cell.edColSpan, Qt::Key_Down);
    EXPECT_EQ(cell.edColSpan->text(), "1");
    QTest::keyClick(cell.edColSpan, Qt::Key_Up);
    EXPECT_EQ(cell.edColSpan->text(), "2");
}

TEST(TableDialog, RowsThatAreNotNumbersKeepTheDialogOpen)
{
    // The handler collects the messages instead of letting a message box open, and stays in place
    // only until the end of the test.
    QStringList messages;
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; },
        {});
    TSetAppData set;
    // OK is refused because of "2x" and the dialog stays open, so the result is 0, as for a
    // cancel, and the message has come exactly once.
    EXPECT_EQ(answer<TTableForm>(ShowTableDialog, TGetAppData(), set,
                                 [](TTableForm &F) { F.edRows->setText(QStringLiteral("2x")); }),
              0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a valid number.")});
}

TEST(TableDialog, EditingMovesLegacyAttributesToCss)
{
    TSetAppData set;
    EXPECT_EQ(answer<TTableForm>(ShowTableDialog,
                                 replacingAppData(QStringLiteral("width=80%\r\ncellpadding=1\r\n"
                                                          "cellspacing=4\r\nbgcolor=red\r\n")),
                                 set,
                                 [](TTableForm &F) {
                                     // "80%" is split into the number field and the unit list.
                                     EXPECT_EQ(F.edWidth->text(), QStringLiteral("80"));
                                     EXPECT_EQ(F.cbxWidth->currentText(), QStringLiteral("%"));
                                     // The counts build a new table only; when an existing one is
                                     // edited they are switched off.
                                     EXPECT_FALSE(F.edRows->isEnabled());
                                 }),
              6);
    // Width and colour move into the style, with "red" written as its hex value. The cellspacing
    // stays an attribute.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<table cellspacing=\"4\" style=\"width: 80%; "
                                            "background-color: #FF0000\">"));
    // The old attributes are named for removal whether or not the table had them: height and
    // bordercolor are listed although neither was passed in.
    EXPECT_EQ(set.TextBuffB,
              QStringLiteral("<table width=\"\" height=\"\" bordercolor=\"\" bgcolor=\"\" "
                             "cellpadding=\"\">"));
}

TEST(CellDialog, HeaderSwitchAndSpans)
{
    TSetAppData set;
    // The pseudo attribute "#tag#" tells the dialog which element it is editing, here a th, and so
    // sets the header box.
    EXPECT_EQ(answer<TCellForm>(ShowCellDialog,
                                replacingAppData(QStringLiteral("colspan=2\r\nnowrap=nowrap\r\n"
                                                         "#tag#=th\r\n")),
                                set,
                                [](TCellForm &F) {
                                    EXPECT_TRUE(F.cbHCell->isChecked());
                                    EXPECT_TRUE(F.cbNowrap->isChecked());
                                    F.cbHCell->setChecked(false);
                                    // A span of 0 means no span: the attribute is left out of
                                    // TextBuffA and listed for removal in TextBuffB.
                                    F.edColSpan->setText(QStringLiteral("0"));
                                }),
              6);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<td style=\"white-space: nowrap\">"));
    EXPECT_TRUE(set.TextBuffB.contains(QStringLiteral(" colspan=\"\"")));
    // TextBuffC carries the element name to use from now on, so the caller can turn the th into a
    // td.
    EXPECT_EQ(set.TextBuffC, QStringLiteral("td"));
    EXPECT_EQ(answer<TCellForm>(ShowCellDialog, TGetAppData(), set), 3);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<td>"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("</td>"));
}

TEST(LineDialog, NoShadingGivesAVisibleLine)
{
    TSetAppData set;
    TGetAppData get;
    get.DocIsXHTML = true;
    EXPECT_EQ(answer<TLineForm>(ShowLineDialog, get, set,
                                [](TLineForm &F) {
                                    F.edWidth->setText(QStringLiteral("50"));
                                    // click() acts as the user would and also emits the clicked
                                    // signal, which setChecked() does not.
                                    F.cbNoshade->click();
                                }),
              2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<hr style=\"width: 50%; height: 1px; "
                                            "background-color: #000000; border: none\" />"));
    // No attribute says "no shading" here; the dialog works it out from the style, and reads the
    // height from there too.
    answer<TLineForm>(ShowLineDialog,
                      replacingAppData(QStringLiteral("style=border:0;height:3px;color:red\r\n")), set,
                      [](TLineForm &F) {
                          EXPECT_TRUE(F.cbNoshade->isChecked());
                          EXPECT_EQ(F.edHeight->text(), QStringLiteral("3"));
                      });
    // The colour has no field in the dialog and must come through the edit. Either spacing after
    // the colon is accepted.
    EXPECT_TRUE(set.TextBuffA.contains(QStringLiteral("color:red")) ||
                set.TextBuffA.contains(QStringLiteral("color: red")))
        << set.TextBuffA.toStdString();
}

TEST(LinkCommand, MailParametersAfterTheSubjectAreKept)
{
    // The dialog has no field for the body, so what follows the subject in the old address is
    // appended to the new one, while the old subject itself gives way. In the second case nothing
    // follows the subject and the tag comes back unchanged.
    EXPECT_EQ(KeepMailParameters(QStringLiteral("<a href=\"mailto:new@x.org?subject=New\">"),
                                 QStringLiteral("mailto:old@x.org?subject=Old&body=Hello")),
              QStringLiteral("<a href=\"mailto:new@x.org?subject=New&body=Hello\">"));
    EXPECT_EQ(KeepMailParameters(QStringLiteral("<a href=\"mailto:n@x.org?subject=\">"),
                                 QStringLiteral("mailto:o@x.org?subject=Old")),
              QStringLiteral("<a href=\"mailto:n@x.org?subject=\">"));
}

// --- the commands on real documents ---------------------------------------------

#define EXPECT_TEXT(Form, Expected)                                                                \
    EXPECT_EQ(text(Form).toStdString(), (QString(Expected) + kTagCrLf).toStdString())

// Editing keeps what the dialog does not manage exactly as it was: unknown
// and duplicate attributes, their quoting, and the empty-element ending.
TEST_F(TagDialogCommands, EditingTheLinkKeepsEverythingElse)
{
    documents::TChildForm *f = page(
        "<p><a data-x='1' HREF=old.html data-x=\"2\" title='say \"hi\"' onclick=go()>Go</a></p>");
    caretAt(f, "<a data");
    QString seen;
    // The script has to be in place before run, since the command opens the dialog and the edit is
    // done when run returns. It stores what the fields showed in seen, to be compared afterwards.
    script<TLinkForm>([&](TLinkForm &F) {
        seen = F.edURL->text() + u'|' + F.edTitle->text();
        F.edURL->setText(QStringLiteral("new page.html"));
    });
    run("ActHTMLLink");
    EXPECT_EQ(seen, QStringLiteral("old.html|say \"hi\""));
    // Only the changed href and the title are written anew, in double quotes, which turns the
    // quotes inside the title into references. HREF keeps its capitals, and both data-x attributes
    // and the unquoted onclick stay as they were.
    EXPECT_TEXT(f, QStringLiteral("<p><a data-x='1' HREF=\"new%20page.html\" data-x=\"2\" "
                                  "title=\"say &quot;hi&quot;\" onclick=go()>Go</a></p>"));
}

TEST_F(TagDialogCommands, EditingAnXhtmlImageKeepsItSelfClosing)
{
    documents::TChildForm *f = page("<p><img src=\"a.png\" alt=\"A &amp; B\" width=\"9\" /></p>");
    caretAt(f, "<img");
    script<TImageForm>([](TImageForm &F) {
        // The field shows the reference as it stands in the source. Since escaping leaves
        // references alone, it is written back without being escaped twice.
        EXPECT_EQ(F.edAlt->text(), QStringLiteral("A &amp; B"));
        F.cbNoBorder->setChecked(false);
        // Emptying the field removes the width attribute from the element.
        F.edWidth->clear();
    });
    run("ActHTMLImage");
    EXPECT_TEXT(f, QStringLiteral("<p><img src=\"a.png\" alt=\"A &amp; B\" /></p>"));
}

TEST_F(TagDialogCommands, ImageLinkAddedChangedAndRemoved)
{
    documents::TChildForm *f = page("<p><img src=\"a.png\" alt=\"\"></p>");
    caretAt(f, "<im");
    // Sets up the next run of the image dialog with a link address. The inner lambda copies Url
    // because it runs after withUrl has returned, when a reference to the parameter would no
    // longer be valid.
    auto withUrl = [this](const char *Url) {
        script<TImageForm>([Url](TImageForm &F) {
            F.cbNoBorder->setChecked(false);
            F.edUrl->setText(QString::fromLatin1(Url));
        });
    };
    // The caret is not set again between the three runs, so each edit has to leave it where the
    // next command still finds the image.
    withUrl("big.html");
    run("ActHTMLImage");
    EXPECT_TEXT(f, QStringLiteral("<p><a href=\"big.html\"><img src=\"a.png\" alt=\"\"></a></p>"));
    withUrl("other.html");
    run("ActHTMLImage");
    EXPECT_TEXT(f,
                QStringLiteral("<p><a href=\"other.html\"><img src=\"a.png\" alt=\"\"></a></p>"));
    // An empty address takes away both tags of the link and leaves the image.
    withUrl("");
    run("ActHTMLImage");
    EXPECT_TEXT(f, QStringLiteral("<p><img src=\"a.png\" alt=\"\"></p>"));
    // The three edits undo one by one.
    f->Editor->Undo();
    // One Undo brings back the opening and the closing tag together, so each command has to make
    // all its changes as a single undo step.
    EXPECT_TEXT(f,
                QStringLiteral("<p><a href=\"other.html\"><img src=\"a.png\" alt=\"\"></a></p>"));
}

TEST_F(TagDialogCommands, InsertTableAndRenameCell)
{
    documents::TChildForm *f = page("<body>\r\n</body>");
    caretAt(f, "<body>\r\n");
    script<TTableForm>([](TTableForm &F) {
        F.edRows->setText(QStringLiteral("1"));
        F.edColumns->setText(QStringLiteral("2"));
    });
    run("ActHTMLTable");
    EXPECT_TRUE(text(f).contains(QStringLiteral("<table>\r\n")));
    EXPECT_TRUE(text(f).contains(QStringLiteral("<td></td>")));
    caretAt(f, "<t");
    caretAt(f, "<td");
    script<TCellForm>([](TCellForm &F) { F.cbHCell->setChecked(true); });
    run("ActHTMLCell");
    // Ticking the header box renames the opening and the closing tag alike; a change to only one
    // of them would leave no complete th pair.
    EXPECT_TRUE(text(f).contains(QStringLiteral("<th></th>"))) << text(f).toStdString();
    // Of the two cells only the one at the caret has changed.
    EXPECT_EQ(text(f).count(QStringLiteral("<td></td>")), 1);
}

// Keyword look-up in the help the program ships: the guide's headings, bold
// commands and code names make its index; a keyword opens its topic in the
// browser, an unknown one the index; and the guide the build puts beside the
// program answers for its own topics.

#include "OptionsFixture.h"
#include "foundation/helpindex.h"
#include "foundation/sysprocs.h"

#include <QUrl>

using testing_support::readFile;
using testing_support::writeFile;

namespace {

const char kGuide[] = "# Sample guide\n\n"
                      "Intro with **File > Open Folder** and `-ftplog`.\n\n"
                      "## Start, open and save\n\n"
                      "Use **File > Open Folder** again, and **Save All**.\n\n"
                      "```\n# not a heading\n```\n\n"
                      "## The live preview\n\n"
                      "Press **F12**; the `PreviewTimer` option, ![pic](images/main.png).\n\n"
                      "### Notes\n\n"
                      "## Notes\n\n"
                      "Second notes: **Save All**.\n";

class HelpIndexTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        foundation::ShellServices().OpenUrl = [this](const QString &Url) {
            opened << Url;
            return true;
        };
    }
    QStringList opened;
};

TEST_F(HelpIndexTest, HeadingsBoldCommandsAndCodeNamesIndexTheirTopic)
{
    const foundation::THelpIndex index = foundation::ReadHelpIndex(QString::fromUtf8(kGuide));
    QStringList topics;
    for (const foundation::THelpTopic &t : index.Topics)
        topics << t.Anchor + u'/' + QString::number(t.Level);
    // The code block's line is no heading; a second title gets a number.
    EXPECT_EQ(topics.join(u' ').toStdString(), "sample-guide/1 start-open-and-save/2 "
                                               "the-live-preview/2 notes/3 notes-1/2");
    const struct {
        const char *Keyword;
        int Topic;
    } cases[] = {
        {"The live preview", 2},
        {"the LIVE preview", 2},
        {"File > Open Folder", 0}, // its first mention
        {"Open Folder", 0},
        {"&Open Folder...", 0},
        {"-ftplog", 0},
        {"Save All", 1},
        {"PreviewTimer", 2},
        {"F12", 2},
        {"Notes", 3},
        {"not a heading", -1},
        {"Nothing like it", -1},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foundation::FindHelpTopic(index, QString::fromUtf8(c.Keyword)), c.Topic) << c.Keyword;
    EXPECT_TRUE(index.Html.contains("<h2 id=\"the-live-preview\">"));
    EXPECT_TRUE(index.Html.contains("<h2 id=\"notes-1\">"));
}

TEST_F(HelpIndexTest, AKeywordOpensItsTopicAndAnUnknownOneTheIndex)
{
    const QString guide = dir.filePath("help/guide.md");
    writeFile(guide, kGuide);

    EXPECT_TRUE(foundation::HtmlHelpKeyword(guide, "Open Folder"));
    ASSERT_EQ(opened.size(), 1);
    const QString topicPage = QUrl(opened[0]).toLocalFile();
    EXPECT_TRUE(topicPage.endsWith("/help/topic.html")) << topicPage.toStdString();
    const QString page = QFileInfo(topicPage).absolutePath() + "/guide.html";
    EXPECT_TRUE(QString::fromUtf8(readFile(topicPage)).contains("url=guide.html#sample-guide"));
    const QString html = QString::fromUtf8(readFile(page));
    EXPECT_TRUE(html.contains("<h2 id=\"start-open-and-save\">"));
    // Pictures are read beside the guide, wherever the page is written.
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(dir.filePath("help/images/main.png")).toString()))
        << html.toStdString();
    // Written in the program's private temporary folder.
    EXPECT_TRUE(topicPage.startsWith(foundation::GetTempDir()));

    opened.clear();
    EXPECT_TRUE(foundation::HtmlHelpKeyword(guide, "PreviewTimer"));
    EXPECT_TRUE(QString::fromUtf8(readFile(QUrl(opened.value(0)).toLocalFile()))
                    .contains("url=guide.html#the-live-preview"));

    opened.clear();
    EXPECT_FALSE(foundation::HtmlHelpKeyword(guide, "<b>gone</b>"));
    ASSERT_EQ(opened.size(), 1);
    const QString indexPage = QString::fromUtf8(readFile(QUrl(opened[0]).toLocalFile()));
    EXPECT_TRUE(opened[0].endsWith("/help/index.html"));
    EXPECT_TRUE(indexPage.contains("&lt;b&gt;gone&lt;/b&gt;")) << indexPage.toStdString();
    EXPECT_TRUE(indexPage.contains("<a href=\"guide.html#the-live-preview\">PreviewTimer</a>"));
    EXPECT_LT(indexPage.indexOf(">-ftplog<"), indexPage.indexOf(">Save All<"));

    // No help, nothing shown.
    opened.clear();
    EXPECT_FALSE(foundation::HtmlHelpKeyword(dir.filePath("help/missing.md"), "Save All"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HelpIndexTest, TheShippedGuideAnswersForItsTopics)
{
    // The guide the build puts beside the program (the test program's folder).
    platform::setProgramFolderOverride(QString());
    ASSERT_TRUE(QFileInfo::exists(foundation::ShippedHelpFile())) << foundation::ShippedHelpFile().toStdString();
    const foundation::THelpIndex index = foundation::ReadHelpIndex(QString::fromUtf8(readFile(foundation::ShippedHelpFile())));
    for (const char *keyword : {"Known limits", "The live preview", "Find and go to"})
        EXPECT_GE(foundation::FindHelpTopic(index, keyword), 0) << keyword;
    EXPECT_TRUE(foundation::HtmlHelpKeyword(QString(), "Known limits"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(readFile(QUrl(opened[0]).toLocalFile()))
                    .contains("url=user-guide.html#known-limits"));

    // A caller written for compiled help names its ".chm" file, there or not:
    // the program's guide answers, not the file's bytes read as a page.
    const QString compiled = dir.filePath("Corvane.chm");
    writeFile(compiled, QByteArray("ITSF\x03\0\0\0`\0\0\0", 12));
    for (const QString &file : {compiled, dir.filePath("missing/Corvane.CHM")}) {
        opened.clear();
        EXPECT_TRUE(foundation::HtmlHelpKeyword(file, "The live preview")) << file.toStdString();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(QString::fromUtf8(readFile(QUrl(opened[0]).toLocalFile()))
                        .contains("url=user-guide.html#the-live-preview"));
    }
}

} // namespace

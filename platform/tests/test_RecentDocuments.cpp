/*
 * Tests adding files to the desktop's shared list of recent documents, an XBEL file under
 * XDG_DATA_HOME. The fixture points that variable at a temporary folder, so the user's real list
 * is not touched, and hrefs() reads back what was written. The tests seed or damage the list, add
 * files through addToRecentDocuments() and compare the order of entries and the raw text.
 */
#include "platform/RecentDocuments.h"
#include "testing/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

class RecentDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv() gives an empty value both for an unset and for an empty variable, so had keeps
        // the two apart for TearDown().
        had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    }
    void TearDown() override
    {
        if (had)
            qputenv("XDG_DATA_HOME", old);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // The hrefs of the list, in order; empty when it is not well-formed XML.
    QStringList hrefs()
    {
        QXmlStreamReader xml(testing_support::readFile(platform::recentDocumentsFile()));
        QStringList out;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("bookmark"))
                out.append(xml.attributes().value("href").toString());
        }
        // A parse error replaces the hrefs read so far with one "error: " entry, so a failed
        // comparison shows the reason.
        return xml.hasError() ? QStringList{"error: " + xml.errorString()} : out;
    }
    QTemporaryDir dir;
    QByteArray old;
    bool had = false;
};

} // namespace

TEST_F(RecentDocumentsTest, AFileIsAddedOnceAndMovesToTheEnd)
{
    // Another program's list, with an entry that must survive.
    testing_support::writeFile(
        platform::recentDocumentsFile(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
        "desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <bookmark href=\"file:///home/u/other.txt\" added=\"2020-01-01T00:00:00Z\" "
        "modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\">\n"
        "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
        "</metadata></info>\n"
        "  </bookmark>\n"
        "</xbel>\n");
    // The space and the "&" exercise both encodings: the URL turns the space into %20, and the "&"
    // has to be escaped in the XML. Neither file is created, so adding does not depend on the file
    // existing.
    const QString a = dir.filePath("site & co/a.css"), b = dir.filePath("b.html");
    const QString hrefA = QString::fromUtf8(QUrl::fromLocalFile(a).toEncoded());
    const QString hrefB = QString::fromUtf8(QUrl::fromLocalFile(b).toEncoded());
    ASSERT_TRUE(platform::addToRecentDocuments(a, "Corvane", "corvane %u"));
    ASSERT_TRUE(platform::addToRecentDocuments(b, "Corvane", "corvane %u"));
    // The list goes from other, a, b to other, b, a: the second add of a moves its entry instead
    // of leaving two.
    ASSERT_TRUE(platform::addToRecentDocuments(a, "Corvane", "corvane %u"));
    EXPECT_EQ(hrefs(), (QStringList{"file:///home/u/other.txt", hrefB, hrefA}));
    const QString text =
        QString::fromUtf8(testing_support::readFile(platform::recentDocumentsFile()));
    EXPECT_TRUE(text.contains("type=\"text/css\""));
    // This looks at the raw text because an XML reader would already have turned &apos; back into
    // a quote.
    EXPECT_TRUE(text.contains("exec=\"&apos;corvane %u&apos;\""));
}

TEST_F(RecentDocumentsTest, AMissingOrBrokenListStartsAgain)
{
    ASSERT_TRUE(platform::addToRecentDocuments(dir.filePath("a.css"), "Corvane", "corvane %u"));
    EXPECT_EQ(hrefs().size(), 1);
    // The overwritten list holds no entry to keep, so b.css has to be the only one afterwards.
    testing_support::writeFile(platform::recentDocumentsFile(), "not xml at all");
    ASSERT_TRUE(platform::addToRecentDocuments(dir.filePath("b.css"), "Corvane", "corvane %u"));
    EXPECT_EQ(hrefs().size(), 1);
}

// Coming back to a document whose preview shows, in the whole program: the
// page is loaded again only when something it shows may have changed, so a
// page's scripts (and the box an error of theirs brings up) do not run again
// each time the user looks at another document and returns.

#include "shell/tests/MenuWalkFixture.h"

#include "documents/open/mz_documents.h"
#include "documents/tests/PageWaits.h"
#include "editor/EasyEditor.h"
#include "search/startup/searchseam.h"

#include <QTest>

namespace {

class PreviewReturn : public menuwalk::MenuWalk {
protected:
    void InstallAbove() override { search::InstallSearch(); }

    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = writeFile(Name, Text);
        EXPECT_TRUE(shell::Hooks().Documents.OpenFile(file, false)) << file.toStdString();
        return documents::FindDocumentByFileName(file);
    }
    int errorBoxes() const
    {
        return int(questions.filter(QStringLiteral("An error has occurred in the script")).size());
    }
    // Long enough for the preview's timed refresh to have run twice.
    static void refreshTicks() { QTest::qWait(2 * 1000 + 600); }
};

TEST_F(PreviewReturn, APageNothingChangedSinceItShowedIsNotLoadedAgain)
{
    foundation::Options.Tools.NoDebugger = false;
    foundation::Options.Settings.PreviewTimer = 1;
    documents::TChildForm *page =
        open("site/page.html", "<!DOCTYPE html>\n<html>\n<body>\n<p>page</p>\n<script>\n"
                               "window.addEventListener('load', function () { nothere(); });\n"
                               "</script>\n</body>\n</html>\n");
    documents::TChildForm *other = open("site/other.css", "p { color: red; }\n");
    ASSERT_TRUE(page && other);
    page->Show();
    page->TabSetChange(documents::kTabPreview);
    ASSERT_TRUE(page_waits::waitUntil([&] { return errorBoxes() == 1; }, 20000));
    refreshTicks();
    ASSERT_EQ(errorBoxes(), 1) << "the page loaded again on its own";

    // To the style sheet and back, nothing edited: the page stays as it is.
    other->Show();
    QTest::qWait(300);
    page->Show();
    ASSERT_EQ(documents::GetActiveChild(), page);
    refreshTicks();
    EXPECT_EQ(errorBoxes(), 1) << "coming back loaded the page again";

    // Something edited meanwhile: coming back shows the page anew.
    other->Show();
    other->Editor->SetSelText(QStringLiteral("/* edited */\n"));
    page->Show();
    EXPECT_TRUE(page_waits::waitUntil([&] { return errorBoxes() == 2; }, 10000))
        << "an edit elsewhere did not bring the page up to date";
}

} // namespace

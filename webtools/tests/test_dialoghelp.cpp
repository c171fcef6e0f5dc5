// The Help button of each web tool dialog opens the page its topic names:
// the program's own help pages for its dialogs, outside references for the
// elements and for Tidy's options.

#include "shell/tests/ShellFixture.h"

#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "testing/UrlCatcher.h"
#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/cssbuilders/frmCssValueDialogs.h"
#include "webtools/externaltools/frmAddTool.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/frmSelectFont.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/tableu.h"
#include "webtools/tidy/frmTidy.h"

#include <QAbstractButton>
#include <QDesktopServices>

#include <functional>
#include <memory>

namespace {

// Clicks the Help button of each dialog and compares the address Qt is asked to open with the one
// expected for its topic. While a test runs, http and https addresses go to the catcher, so no
// browser starts and the address can be read back. helpButton() finds the button by its caption,
// so the dialogs need not expose it.
class DialogHelp : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &web, "open");
    }
    void TearDown() override
    {
        // The handlers are registered for the whole process and point at web, a member of this
        // fixture, so they must be removed before it is destroyed.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        ShellFixture::TearDown();
    }
    testing_support::UrlCatcher web;
};

// Ignores the "&" that marks the shortcut key, so "&Help" matches too. The caption is compared in
// English, and a dialog without such a button gives nullptr.
QAbstractButton *helpButton(const QWidget &Dialog)
{
    for (QAbstractButton *b : Dialog.findChildren<QAbstractButton *>())
        if (b->text().remove(u'&') == QLatin1String("Help"))
            return b;
    return nullptr;
}

TEST_F(DialogHelp, EachDialogOpensTheTopicItNames)
{
    using namespace webtools;
    // Each dialog is made by a function, so only one exists at a time. The expected pages are
    // worked out here, before the help address is changed further down.
    const struct {
        const char *name;
        std::function<QWidget *()> make;
        QString page;
    } dialogs[] = {
        {"box", [] { return new TfmCssBox(nullptr); }, foundation::HelpTopicURL("css/dlgbox.htm")},
        {"box shadow", [] { return new TfmCssBox(nullptr, true); },
         foundation::HelpTopicURL("css/dlgbox.htm")},
        {"colour picker", [] { return new TfmColorPickerEx(nullptr); },
         foundation::HelpTopicURL("dialogs/dlgcolor.htm")},
        {"font", [] { return new TfmCssSelectFont(nullptr); },
         foundation::HelpTopicURL("css/dlgfont.htm")},
        {"external tool", [] { return new TfmAddTool(nullptr); },
         foundation::HelpTopicURL("customizing/tools/command.htm")},
        {"tidy tasks", [] { return new TfmTidy(nullptr); },
         foundation::HelpTopicURL("html/htmltidy.htm")},
        {"media query", [] { return new TfmCssMediaType(); }, MediaQueryHelpUrl()},
        {"table", [] { return new TTableForm(); }, foundation::HtmlElementHelpUrl("table")},
        {"list item", [] { return new TListItemForm(); }, foundation::HtmlElementHelpUrl("option")},
    };
    for (const auto &d : dialogs) {
        const std::unique_ptr<QWidget> dialog(d.make());
        QAbstractButton *help = helpButton(*dialog);
        ASSERT_TRUE(help) << d.name;
        // Emptied for each dialog, so that exactly one address means one click opened one page.
        web.urls.clear();
        help->click();
        // Must stop the test on failure, since first() may not be called on an empty list.
        ASSERT_EQ(web.urls.size(), 1) << d.name;
        EXPECT_EQ(web.urls.first().toString(), d.page) << d.name;
    }
    // The pages lie under the help address, however it is written.
    const QString kept = foundation::ProductURLs.strURLHelp;
    // Written without a slash at the end; the result must still have one between address and
    // topic.
    foundation::ProductURLs.strURLHelp = QStringLiteral("https://example.org/help");
    EXPECT_EQ(foundation::HelpTopicURL("css/dlgbox.htm"),
              QStringLiteral("https://example.org/help/css/dlgbox.htm"));
    // The address is shared by the whole program, so it is put back for later tests. The check
    // above is an EXPECT, which lets the test reach this line even when it fails.
    foundation::ProductURLs.strURLHelp = kept;
}

} // namespace

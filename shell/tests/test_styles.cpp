// The interface styles: the files each one reads for the screen's scaling,
// the dark skin applied to the whole program, and the highlighters reloaded
// only when the look turns dark or light.

#include "ShellFixture.h"

#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "platform/AppPaths.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/themes/stylemanager.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>

using namespace shell;

// A program folder of its own with the shipped skin, dock styles and CSS
// rules copied in, so that a test can take a file away.
class InterfaceStyles : public ShellFixture {
protected:
    // Runs before each test. The base fixture goes first, as the private folder is built under its
    // dir, and the override comes last, once the copies are in place. GoogleTest makes a new
    // fixture object for each test, so a test can rename or delete its copies without touching the
    // shipped files or another test.
    void SetUp() override
    {
        ShellFixture::SetUp();
        program = dir.filePath("prog");
        for (const char *sub : {"skins", "dockstyles", "parsers"}) {
            const QString source = testing_support::dataDir() + "/" + sub;
            // Takes just the files directly in each folder, as the iterator isn't asked to enter
            // subfolders.
            QDirIterator it(source, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = program + "/data/" + sub + "/" + it.fileName();
                // QFile::copy does not create missing folders, so the target's folder has to exist
                // first.
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile::copy(file, target);
            }
        }
        platform::setProgramFolderOverride(program);
        // Taken before a test picks a style; the light checks later compare the program's palette
        // with this one.
        lightPalette = QApplication::palette();
        // Stands in for the reload of open editors and counts the requests. It captures this, so
        // it may be called only while the fixture object lives.
        Hooks().Documents.RefreshAllEditors = [this] { ++editorRefreshes; };
    }
    // Undoes SetUp with the base fixture last. The look is kept in program-wide state such as
    // DarkInterface and the application's palette and style sheet, which a new fixture object
    // alone would not put back.
    void TearDown() override
    {
        TMirovelStyleManager::Reset();
        TDataMain::Free();
        platform::setProgramFolderOverride(QString());
        ShellFixture::TearDown();
    }
    // The unscaled dark skin in the private folder, which the missing-file test moves away and
    // later removes.
    QString skinFile() const { return program + "/data/skins/Dark.vsf"; }
    QString program;
    QPalette lightPalette;
    int editorRefreshes = 0;
};

// Uses empty files in a folder of their own, since only names and existence matter here. No
// unscaled file is created, yet "Dark.vsf" and "Dark.xml" are expected below the first step: the
// plain name is the fallback and is returned without a check that it exists.
TEST_F(InterfaceStyles, ScaledVariantsAreTakenOnlyWhereTheScreenAsksAndTheFileExists)
{
    const QString folder = dir.filePath("scaled");
    // A failed ASSERT_TRUE in here leaves only the lambda, not the test, which would then go on
    // without the file.
    auto touch = [&](const QString &Relative) {
        QDir().mkpath(QFileInfo(folder + Relative).absolutePath());
        QFile f(folder + Relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("/data/skins/Dark_150.vsf");
    touch("/data/skins/Dark_200.vsf");
    touch("/data/dockstyles/Dark_150.xml");
    touch("/data/dockstyles/Dark_200.xml");
    touch("/data/dockstyles/LightBlue_150.xml");
    // The rows sit on both sides of each step: 133 still gives the plain name and 134 the "_150"
    // one. LightBlue has no "_200" file, so at 192 it falls back to "_150" while Dark takes
    // "_200".
    const struct {
        int Ppi;
        const char *Skin, *Dock, *LightBlue;
    } cases[] = {
        {96, "Dark.vsf", "Dark.xml", "LightBlue.xml"},
        {120, "Dark.vsf", "Dark.xml", "LightBlue.xml"},
        {133, "Dark.vsf", "Dark.xml", "LightBlue.xml"},
        {134, "Dark_150.vsf", "Dark_150.xml", "LightBlue_150.xml"},
        {144, "Dark_150.vsf", "Dark_150.xml", "LightBlue_150.xml"},
        {162, "Dark_150.vsf", "Dark_150.xml", "LightBlue_150.xml"},
        // Dock styles go to "_200" a step before the skin does.
        {163, "Dark_150.vsf", "Dark_200.xml", "LightBlue_150.xml"},
        {192, "Dark_200.vsf", "Dark_200.xml", "LightBlue_150.xml"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QFileInfo(TMirovelStyleManager::DarkSkinFileFor(folder, c.Ppi)).fileName(),
                  c.Skin)
            << c.Ppi;
        EXPECT_EQ(
            QFileInfo(TMirovelStyleManager::DockStyleFileFor(folder, "Dark", c.Ppi)).fileName(),
            c.Dock)
            << c.Ppi;
        EXPECT_EQ(QFileInfo(TMirovelStyleManager::DockStyleFileFor(folder, "LightBlue", c.Ppi))
                      .fileName(),
                  c.LightBlue)
            << c.Ppi;
    }
}

// The valid indexes end at 7, so 8 is the first one past the list; -1 covers the lower side.
TEST_F(InterfaceStyles, AnIndexOutsideTheListGivesFlatBlue)
{
    EXPECT_EQ(InterfaceStyleCaptions().size(), kInterfaceStyleCount);
    for (int index : {-1, 8, 9, 1000})
        EXPECT_STREQ(InterfaceStyle(index).Caption, "Flat Blue") << index;
    // The option keeps the 9 as it was given, and only the look falls back. Code that reads
    // UIStyle2 must therefore go through the same range check instead of using it as an array
    // index.
    InterfaceStyleListClick(9, false);
    EXPECT_EQ(foundation::Options.Settings.UIStyle2, 9);
    EXPECT_FALSE(DarkInterface);
    EXPECT_EQ(LayoutSettings().FDockStyle, "LightBlue");
    EXPECT_TRUE(qApp->styleSheet().contains("#f0f5fb")) << qApp->styleSheet().toStdString();
}

// Goes from light to dark, back to light and then between light styles, counting editor reloads on
// the way: one for each change between dark and light, so 1, then 2, then still 2.
TEST_F(InterfaceStyles, TheDarkStylePaintsTheWholeProgramAndTheHighlightersDark)
{
    TDataMain *data = TDataMain::Create();
    // The highlighter is loaded while the look is still light, so that the colour read next is the
    // light one to compare with.
    ASSERT_TRUE(data->InitParserScript(*data->CSSParser));
    // Looks the style up by name at each call, so it sees the values of the latest load. A missing
    // style gives -1 both before and after the switch, which makes the "colour has changed" check
    // below fail rather than pass unnoticed.
    auto commentColour = [&] {
        const int i = data->CSSParser->Styles().IndexOfName("tcsscomment");
        return i < 0 ? -1 : int(data->CSSParser->Styles().Items(i)->FontColor());
    };
    const int lightComment = commentColour();

    InterfaceStyleListClick(2, false);
    EXPECT_TRUE(DarkInterface);
    EXPECT_TRUE(DarkSkinLoaded);
    EXPECT_TRUE(foundation::ShellServices().DarkThemeFlag);
    EXPECT_EQ(LayoutSettings().FDockStyle, "Dark");
    // Every widget paints with the skin's palette: light text on dark ground.
    const QPalette p = QApplication::palette();
    // Lightness runs from 0 to 255. The limits leave room for changes to the skin's exact colours
    // while still demanding a dark ground and light text.
    EXPECT_LT(p.color(QPalette::Base).lightness(), 60);
    EXPECT_LT(p.color(QPalette::Window).lightness(), 60);
    EXPECT_GT(p.color(QPalette::Text).lightness(), 200);
    EXPECT_GT(p.color(QPalette::WindowText).lightness(), 200);
    // Disabled text may be dimmer than the 200 asked of normal text, but has to stand out from a
    // ground below 60.
    EXPECT_GT(p.color(QPalette::Disabled, QPalette::WindowText).lightness(), 90);
    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains("QMenu::item:disabled")) << "the skin's own rules";
    EXPECT_TRUE(sheet.contains("QTabBar#DocumentTabBar")) << "the dark dock style";
    // The white captions of the bars leave room for dimmed disabled ones.
    EXPECT_TRUE(sheet.contains("QToolBar QToolButton:disabled"));
    // The highlighters were loaded again with their dark colours.
    EXPECT_EQ(editorRefreshes, 1);
    EXPECT_NE(commentColour(), lightComment);

    // Another dark-free style: back to the desktop's palette, reloaded once.
    InterfaceStyleListClick(3, false);
    EXPECT_FALSE(DarkInterface);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), lightPalette.color(QPalette::Base));
    EXPECT_EQ(editorRefreshes, 2);
    EXPECT_EQ(commentColour(), lightComment);
    // Between two light styles nothing is reloaded.
    InterfaceStyleListClick(0, false);
    InterfaceStyleListClick(5, false);
    EXPECT_EQ(editorRefreshes, 2);
    EXPECT_FALSE(qApp->styleSheet().contains("QMenu::item:disabled"));
}

// The first half must run before the skin has been read: once it is held in memory, taking the
// file away no longer stops the change to dark.
TEST_F(InterfaceStyles, TheDarkSkinIsReadOncePerRunAndAMissingOneLeavesTheLightLook)
{
    // Without the skin file the change is abandoned; the choice is kept.
    ASSERT_TRUE(QFile::rename(skinFile(), skinFile() + ".away"));
    InterfaceStyleListClick(2, false);
    // The stored choice and the look on screen can differ: UIStyle2 says 2 while DarkInterface
    // stays false.
    EXPECT_EQ(foundation::Options.Settings.UIStyle2, 2);
    EXPECT_FALSE(DarkInterface);
    EXPECT_FALSE(DarkSkinLoaded);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), lightPalette.color(QPalette::Base));
    EXPECT_TRUE(messages.isEmpty());

    ASSERT_TRUE(QFile::rename(skinFile() + ".away", skinFile()));
    InterfaceStyleListClick(2, false);
    ASSERT_TRUE(DarkInterface);
    // Once read, the file is not needed again for the rest of the run.
    ASSERT_TRUE(QFile::remove(skinFile()));
    // Leaves the dark style and returns to it, so the second change has to work from what was read
    // earlier, with the file gone.
    InterfaceStyleListClick(1, false);
    InterfaceStyleListClick(2, false);
    EXPECT_TRUE(DarkInterface);
    EXPECT_LT(QApplication::palette().color(QPalette::Base).lightness(), 60);
}

// The readers return false for a file they can't take, and ReadSkin leaves the caller's sheet as
// it was.
TEST_F(InterfaceStyles, ASkinOrDockStyleFileOfTheWrongKindIsNotTaken)
{
    QPalette palette;
    QString sheet = "unchanged";
    // Complete and well formed, but its name is not the one asked for.
    const QString other = writeFile("other.vsf", "<skin name=\"Someone Else\"><stylesheet>"
                                                 "QMenu{}</stylesheet></skin>");
    EXPECT_FALSE(TMirovelStyleManager::ReadSkin(other, "Mirovel Dark", palette, sheet));
    // The name is right, but the text ends with its elements still open.
    const QString broken = writeFile("broken.vsf", "<skin name=\"Mirovel Dark\"><palette>");
    EXPECT_FALSE(TMirovelStyleManager::ReadSkin(broken, "Mirovel Dark", palette, sheet));
    EXPECT_EQ(sheet, "unchanged");
    const QString notDock = writeFile("x.xml", "<skin name=\"x\"/>");
    EXPECT_FALSE(TMirovelStyleManager::ReadDockStyle(notDock, sheet));

    // A dock style that does not read leaves the one in use.
    ASSERT_TRUE(TMirovelStyleManager::ApplyDockStyle("Default"));
    EXPECT_FALSE(TMirovelStyleManager::ApplyDockStyle("NoSuchStyle"));
    EXPECT_EQ(LayoutSettings().FDockStyle, "Default");
}

// Style 3 is a light style, yet has white status text like the dark style 2. The highlight colour
// therefore has to follow the bar's text colour and not DarkInterface: red over the default text,
// pale cream over white.
TEST_F(InterfaceStyles, AHighlightedMessageStaysReadableOnAStatusBarWithWhiteText)
{
    TMirovel w;
    const struct {
        int Style;
        const char *Plain, *Highlighted;
    } cases[] = {
        {0, "", "color: rgb(255,0,0); font-weight: bold;"},
        {3, "color: #ffffff;", "color: rgb(255,240,208); font-weight: bold;"},
        {2, "color: #ffffff;", "color: rgb(255,240,208); font-weight: bold;"},
    };
    for (const auto &c : cases) {
        InterfaceStyleListClick(c.Style, false);
        // From the second round on, the bar still holds the highlighted message of the round
        // before, so the exact match with Plain also shows that no bold or colour is left over.
        SetStatusMessage("Saved", false);
        EXPECT_EQ(w.StatusPanelMain->styleSheet(), c.Plain) << c.Style;
        SetStatusMessage("Not saved", true);
        EXPECT_EQ(w.StatusPanelMain->styleSheet(), c.Highlighted) << c.Style;
        EXPECT_EQ(GetStatusMessage(), "Not saved");
    }
}

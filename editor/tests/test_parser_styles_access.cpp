/*
 * Saves the token styles of a CSS highlighter to the settings and loads them into a second parser
 * to compare them token by token. The fixture redirects the configuration directory to a temporary
 * folder and loads the script into a named parser before each test. Both directions go through the
 * access object, which addresses styles by token name.
 */
#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStylesAccess.h"
#include "foundation/global.h"
#include "testing/TestFolders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace editor;

namespace {

// The options keep each highlighter's colours under the registry key of its
// language; a scheme written and read back must give the same styles.
class ParserStylesAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        SetParserScriptsDir(testing_support::dataDir() + "/parsers");
        parser.setObjectName(QStringLiteral("CSSParser"));
        ASSERT_TRUE(InitParserScript(parser));
    }
    // The environment variable and the scripts directory outlive the fixture, so both are set back
    // here; later tests would otherwise look in a folder that is deleted with it.
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", oldConfig);
        SetParserScriptsDir(QString());
    }

    QTemporaryDir dir;
    QByteArray oldConfig;
    TEasyEditorParser parser;
    const QString key = QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\Parsers\\CSS");
};

TEST_F(ParserStylesAccessTest, SchemeRoundTripsThroughTheSettings)
{
    TEasyParserStylesAccess access(parser);
    EXPECT_EQ(access.ComponentName(), "CSSParser");
    EXPECT_GT(access.RuleCount(), 1);
    const QStringList tokens = access.TokenNames();
    ASSERT_FALSE(tokens.isEmpty());

    // Give every token its own colours so a mix-up between tokens shows.
    int n = 0;
    for (const QString &t : tokens) {
        // Colours grow with n and the style wraps to stay within 0 to 15. Token 17 gets 0x010214,
        // 0x112244 and style 1.
        foundation::TParserStyleColors c{0x010203 + n, 0x112233 + n, n % 16};
        access.SetStyle(t, c);
        ++n;
    }
    foundation::SaveParserColors(access, key);

    // A parser that never saw the SetStyle calls, so matching values must have come from the
    // settings.
    TEasyEditorParser fresh;
    fresh.setObjectName(QStringLiteral("CSSParser"));
    ASSERT_TRUE(InitParserScript(fresh));
    TEasyParserStylesAccess freshAccess(fresh);
    foundation::LoadParserColors(freshAccess, key, nullptr);

    // Restarts the numbering in the same token order, so each token is compared with the values
    // written for it.
    n = 0;
    for (const QString &t : tokens) {
        foundation::TParserStyleColors got;
        ASSERT_TRUE(freshAccess.GetStyle(t, got)) << t.toStdString();
        EXPECT_EQ(got, (foundation::TParserStyleColors{0x010203 + n, 0x112233 + n, n % 16}))
            << t.toStdString();
        ++n;
    }
}

TEST_F(ParserStylesAccessTest, UnknownStyleIsLeftAlone)
{
    TEasyParserStylesAccess access(parser);
    foundation::TParserStyleColors c;
    EXPECT_FALSE(access.GetStyle(QStringLiteral("no-such-token"), c));
    access.SetStyle(QStringLiteral("no-such-token"), {1, 2, 3}); // must not crash or add
    // Asked again because a SetStyle that added the name would make this succeed.
    EXPECT_FALSE(access.GetStyle(QStringLiteral("no-such-token"), c));
}

} // namespace

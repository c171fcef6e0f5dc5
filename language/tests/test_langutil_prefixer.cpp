#include "language/langutil_prefixer.h"

#include "foundation/colorutils.h"
#include "testing/TestFolders.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

const QString kPrefixes = testing_support::testDir() + "/fixtures/prefixes.ini";

std::string prefixize(const char *css)
{
    static const bool names = [] {
        foundation::SetColorNamesFile(testing_support::testDir() + "/fixtures/colors.ini");
        return true;
    }();
    Q_UNUSED(names);
    return PrefixizeCss(
               QString::fromLatin1(css).replace(QLatin1String("\n"), QLatin1String("\r\n")),
               kPrefixes)
        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .toStdString();
}

} // namespace

TEST(Prefixer, PropertiesAndValues)
{
    const struct {
        const char *css, *result;
    } cases[] = {
        // Only a prefixed declaration: the standard and the other prefixes go
        // before it (inserted at one place, they read in reverse order of adding).
        {"a {\n  -webkit-transform: scale(2);\n}", "a {\n  -ms-transform: scale(2);\n  transform: "
                                                   "scale(2);\n  -webkit-transform: scale(2);\n}"},
        // Complete already: unchanged.
        {"a {\n  -webkit-user-select: none;\n  -moz-user-select: none;\n  user-select: none;\n}",
         "a {\n  -webkit-user-select: none;\n  -moz-user-select: none;\n  user-select: none;\n}"},
        // An obsolete name becomes the standard one; its line disappears.
        {"a {\n  -moz-border-radius: 3px;\n  color: red;\n}",
         "a {\n  border-radius: 3px;\n  color: red;\n}"},
        // Alternative values go before the standard value, once.
        {"a {\n  display: flex;\n}",
         "a {\n  display: -ms-flexbox;\n  display: -webkit-flex;\n  display: flex;\n}"},
        {"a {\n  display: -webkit-flex;\n  display: flex;\n}",
         "a {\n  display: -webkit-flex;\n  display: -ms-flexbox;\n  display: flex;\n}"},
        // Property names inside values follow the declaration's prefix, but
        // only names that have that prefix.
        {"a {\n  transition: transform .3s, width 1s;\n}",
         "a {\n  -webkit-transition: -webkit-transform .3s, width 1s;\n  transition: transform "
         ".3s, "
         "width 1s;\n}"},
        {"a {\n  -webkit-transition: -webkit-transform .3s;\n}",
         "a {\n  transition: transform .3s;\n  -webkit-transition: -webkit-transform .3s;\n}"},
        {"", ""},
        {"b {}\n\n", "b {}"},
        // A nested rule between its parent's declarations: both are
        // prefixed in place.
        {"a {\n  display: flex;\n  &:hover {\n    user-select: none;\n  }\n  transform: none;\n}",
         "a {\n  display: -ms-flexbox;\n  display: -webkit-flex;\n  display: flex;\n  &:hover {\n"
         "    -webkit-user-select: none;\n    -moz-user-select: none;\n    user-select: none;\n"
         "  }\n  -webkit-transform: none;\n  -ms-transform: none;\n  transform: none;\n}"},
        // A sheet on one line: each added declaration on a line of its own,
        // with the blanks that open the line it was written on.
        {"  a{display:flex;-moz-border-radius:1px}b{user-select:none}",
         "  a{display:-ms-flexbox;\n  display:-webkit-flex;\n  display:flex;border-radius:1px;\n  "
         "}b{-webkit-user-select:none;\n  -moz-user-select:none;\n  user-select:none}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prefixize(c.css), c.result) << c.css;
}

TEST(Prefixer, LinearGradients)
{
    EXPECT_EQ(
        prefixize("a {\n  background-image: linear-gradient(to bottom, #fff 0%, #000 100%);\n}"),
        "a {\n"
        "  background-image: -webkit-gradient(linear, top, bottom, color-stop(0, #fff), "
        "color-stop(1, #000));\n"
        "  background-image: -moz-linear-gradient(top, #fff, #000);\n"
        "  background-image: -webkit-linear-gradient(top, #fff, #000);\n"
        "  background-image: linear-gradient(to bottom, #fff 0%, #000 100%);\n}");
    // An angle keeps its value and gets no two-point variant.
    EXPECT_EQ(prefixize("a {\n  background-image: linear-gradient(45deg, red, blue 50%);\n}"),
              "a {\n"
              "  background-image: -moz-linear-gradient(45deg, red, blue 50%);\n"
              "  background-image: -webkit-linear-gradient(45deg, red, blue 50%);\n"
              "  background-image: linear-gradient(45deg, red, blue 50%);\n}");
    // A prefixed gradient that disagrees with the standard one is rewritten.
    const std::string out =
        prefixize("a {\n  background-image: -webkit-linear-gradient(top, red, green);\n"
                  "  background-image: linear-gradient(to bottom, red, blue);\n}");
    EXPECT_NE(out.find("-webkit-linear-gradient(top, red, blue)"), std::string::npos) << out;
    EXPECT_EQ(out.find("green"), std::string::npos) << out;
}

TEST(Prefixer, RadialGradients)
{
    EXPECT_EQ(
        prefixize("a {\n  background-image: radial-gradient(circle closest-corner at center, red, "
                  "blue);\n}"),
        "a {\n"
        "  background-image: -webkit-radial-gradient(center, circle closest-corner, red, blue);\n"
        "  background-image: radial-gradient(circle closest-corner at center, red, blue);\n}");
    EXPECT_EQ(prefixize("a {\n  background-image: -webkit-radial-gradient(red, blue);\n}"),
              "a {\n"
              "  background-image: -webkit-radial-gradient(red, blue);\n"
              "  background-image: radial-gradient(red, blue);\n}");
}

TEST(Prefixer, HtmlStyleBlocksAndMissingFile)
{
    const QString page = QStringLiteral("<p>x</p><style>a {\r\n  display: flex;\r\n}</style>\r\n");
    const QString out = PrefixizeHtmlStyles(page, kPrefixes);
    EXPECT_TRUE(out.contains(QLatin1String("display: -ms-flexbox;"))) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QLatin1String("<p>x</p><style>")));
    EXPECT_FALSE(out.endsWith(QLatin1String("\r\n")));

    // A closing tag on its own line stays there, and an unchanged block is left alone.
    const QString ownLine =
        PrefixizeHtmlStyles(QStringLiteral("<style>\r\na {\r\n  display: flex;\r\n}\r\n</style>"
                                           "<style>\r\nb { color: red; }\r\n</style>"),
                            kPrefixes);
    EXPECT_TRUE(ownLine.contains(QLatin1String("}\r\n</style>"))) << ownLine.toStdString();
    EXPECT_TRUE(ownLine.endsWith(QLatin1String("<style>\r\nb { color: red; }\r\n</style>")))
        << ownLine.toStdString();

    EXPECT_EQ(PrefixizeCss(QStringLiteral("a {\n  display: flex;\n}\n"),
                           kPrefixes + QStringLiteral(".missing")),
              QStringLiteral("a {\r\n  display: flex;\r\n}"));
}

/*
 * Runs the CSS validator, the outline parser and the prefixer over whole style sheets read from
 * the fixtures folder. The parameterised suites take a fixture's file name as their parameter, so
 * a sheet joins a suite by adding its name to the instantiation. A sheet is read into a QString
 * and passed to ValidateCssText, and errorsOf turns the records that come back into text to
 * compare with an empty string. The prefixing suite first sends the sheet through PrefixizeCss, so
 * there the validator reads generated CSS. The last test pins exact warnings and selector names
 * for one sheet.
 */
#include "language/langutil_prefixer.h"
#include "language/langutil_style.h"
#include "language/validcss.h"

#include "foundation/colorutils.h"

#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// The program's own data folder: the default profile and the colour names.
QString profileFolder()
{
    return testing_support::dataDir();
}

// Returns text and not a count, so a failed comparison with "" prints where the trouble is. Start
// counts from 1, hence the Start - 1 for mid(), and the quoted excerpt stops at 80 characters
// because a message may span a whole rule.
QString errorsOf(const QString &css, const TCSSVldtnRslts &results)
{
    QString out;
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages)
            if (m.MsgType == msgError)
                out += QStringLiteral("%1: %2 [%3]\n")
                           .arg(m.Start)
                           .arg(m.MsgToShow, css.mid(m.Start - 1, std::min(m.Length, 80)));
    return out;
}

} // namespace

class RealWorldSheets : public ::testing::TestWithParam<const char *> {};

// Style sheets of widely used packages are valid CSS: no errors, and
// validation runs to the end (a summary, not a fatal stop).
TEST_P(RealWorldSheets, ValidateWithoutErrors)
{
    const QString css = QString::fromUtf8(testing_support::readFile(
        testing_support::testDir() + "/fixtures/" + QLatin1String(GetParam())));
    // An empty sheet would give no errors either, so the checks below would prove nothing without
    // this stop.
    ASSERT_FALSE(css.isEmpty());
    bool nothing = true;
    TCSSVldtnRslts results;
    ValidateCssText(css, QStringLiteral("CSS Actual"), false, nothing, profileFolder(), results);
    EXPECT_FALSE(nothing);
    EXPECT_EQ(errorsOf(css, results).toStdString(), "");
    int errors, warnings;
    CountCssMessages(results, errors, warnings);
    RecordProperty("warnings", warnings);
    if (qEnvironmentVariableIsSet("CORVANE_DUMP_WARNINGS"))
        for (const TCSSVldtnRslt &r : results)
            for (const TVldtnMsg &m : r.Messages)
                if (m.MsgType == msgWarning)
                    qInfo("%d: %s [%s]", m.Start, qPrintable(m.MsgToShow),
                          qPrintable(css.mid(m.Start - 1, std::min(m.Length, 60))));
    // The bound also relies on the sheet raising at least one warning: ValidateCssText replaces
    // the records of a text without messages by a single summary record, and the size would then
    // be 1.
    EXPECT_GT(results.size(), 10); // every rule got its record: nothing stopped early
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealWorldSheets,
                         ::testing::Values("normalize.css", "animate.css", "bootstrap.css",
                                           "fontawesome-all.css"));

class RealWorldPrefixing : public ::testing::TestWithParam<const char *> {};

// Outlining and prefixing real sheets completes, and the prefixed sheet
// still validates without errors.
TEST_P(RealWorldPrefixing, PrefixedSheetStillValidates)
{
    foundation::SetColorNamesFile(testing_support::testDir() + "/fixtures/colors.ini");
    const QString css = QString::fromUtf8(testing_support::readFile(
        testing_support::testDir() + "/fixtures/" + QLatin1String(GetParam())));
    TStyleSelectors rules;
    ParseStyleSheet(css, true, rules);
    // A floor, not an exact count: it catches an outline that gives up early in the sheet.
    EXPECT_GT(rules.size(), 50);

    const QString prefixed =
        PrefixizeCss(css, testing_support::sourceDir() + "/data/prefixizer.ini");
    // A rough guard against truncated output. The exact size is left open, since prefixing may
    // change the length of the sheet.
    EXPECT_GT(prefixed.size(), css.size() / 2);
    bool nothing = true;
    TCSSVldtnRslts results;
    ValidateCssText(prefixed, QStringLiteral("CSS Actual"), false, nothing, profileFolder(),
                    results);
    EXPECT_EQ(errorsOf(prefixed, results).toStdString(), "");
    EXPECT_GT(results.size(), 10);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealWorldPrefixing,
                         ::testing::Values("bootstrap.css", "animate.css"));

// Today's CSS against the shipped profile: nothing is an error, and the
// outline reads every rule with its full selector.
TEST(TodaysCss, ValidatesAndOutlinesWithTheShippedProfile)
{
    const QString css = QString::fromUtf8(
        testing_support::readFile(testing_support::testDir() + "/fixtures/modern.css"));
    ASSERT_FALSE(css.isEmpty());
    bool nothing = true;
    TCSSVldtnRslts results;
    ValidateCssText(css, QStringLiteral("CSS Actual"), false, nothing, profileFolder(), results);
    EXPECT_EQ(errorsOf(css, results).toStdString(), "");
    // The texts are joined and compared as a whole, so an extra warning, a missing one or a
    // changed wording all fail and show up in the output.
    QStringList warnings;
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages)
            if (m.MsgType == msgWarning)
                warnings << m.MsgToShow;
    // The one true warning: clip is declared twice, as a fallback.
    EXPECT_EQ(warnings.join(u'\n').toStdString(),
              "Property \"clip\" is defined in \".visually-hidden\" more than once");

    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    QStringList names;
    for (const TStyleSelector &r : rules)
        names << r.Name;
    // Looks names up by membership, so neither the order of the outline nor additional entries
    // matter here.
    for (const char *expected :
         {".card .title", ".card:hover", ".card > img", ".dark .card",
          ".card(@media (width >= 48em))", ".card .title(@media (width >= 48em))",
          ".card(@starting-style)", ".card .title(@container card (min-width: 30em))",
          "img(@scope (.card) to (.content))", ".toast(@starting-style)",
          "a[href^=\"http://\"], a[href^='https://'](@layer base)", ".hero", ".stack",
          "@page :first @top-center", "@font-feature-values Font One @styleset"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
    // A property name that starts with "&" or a value that holds "{" would mean that a nested rule
    // was read as a declaration of its parent.
    for (const TStyleSelector &r : rules)
        for (const TCSSProperty &p : r.Properties)
            EXPECT_FALSE(p.PropertyName.startsWith(u'&') || p.PropertyValue.contains(u'{'))
                << qPrintable(r.Name);
}

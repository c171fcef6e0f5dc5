// The CSS levels the program ships as profiles: the same sheet checked
// against each gives the results its level defines, and every listed profile
// is a file the validator reads whole, written only in type words it knows.

#include "language/validcss.h"

#include "foundation/datafiles.h"

#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const char *const kLevels[] = {"CSS 1", "CSS 2.1", "CSS 3", "CSS Actual"};

// Every message of a check of Css against Profile, one per line; empty for
// a sheet the profile accepts.
QString profileMessages(const QString &Css, const QString &Profile)
{
    bool nothing = true;
    language::TCSSVldtnRslts results;
    language::ValidateCssText(Css, Profile, false, nothing, testing_support::dataDir(), results);
    QStringList out;
    for (const language::TCSSVldtnRslt &r : results)
        for (const language::TVldtnMsg &m : r.Messages)
            if (m.MsgType != language::msgInfo)
                out << m.MsgToShow;
    return out.join(u'\n');
}

QStringList listedProfiles()
{
    QStringList names;
    for (const QString &line : QString::fromUtf8(testing_support::readFile(
                                                     testing_support::dataDir() + "/cssdefs/css.dat"))
                                   .split(u'\n'))
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    return names;
}

} // namespace

TEST(CssProfiles, EachLevelAcceptsWhatItDefinesAndNothingLater)
{
    // For each sheet, what each level says of it in the order of kLevels:
    // "" accepted, otherwise the one message expected.
    const struct {
        const char *Css;
        const char *Said[4];
    } cases[] = {
        {".a { color: red; margin: 0 auto; font: bold 12px/1.5 serif }", {"", "", "", ""}},
        {".a { border-radius: 4px }",
         {"CSS 1 does not support property \"border-radius\"",
          "CSS 2.1 does not support property \"border-radius\"", "", ""}},
        {".a { display: flex }",
         {"\"flex\" is not a valid value for \"display\"",
          "\"flex\" is not a valid value for \"display\"", "", ""}},
        {".a { display: inline-block }",
         {"\"inline-block\" is not a valid value for \"display\"", "", "", ""}},
        {".a { position: fixed; top: 0 }",
         {"CSS 1 does not support property \"position\"\nCSS 1 does not support property \"top\"",
          "", "", ""}},
        {".a { width: 2rem }", {"\"2rem\" is not a valid value for \"width\"",
                                "\"2rem\" is not a valid value for \"width\"", "", ""}},
        // A function the level does not list is left unchecked, and said so.
        {".a { background-image: linear-gradient(red, blue) }",
         {"Value was not validated. \"linear-gradient(red, blue)\" - this Functional Notation is "
          "not supported by this CSS Validator.",
          "Value was not validated. \"linear-gradient(red, blue)\" - this Functional Notation is "
          "not supported by this CSS Validator.",
          "", ""}},
        // Aural properties belong to CSS 2.1 alone.
        {".a { azimuth: left-side }",
         {"CSS 1 does not support property \"azimuth\"", "",
          "CSS 3 does not support property \"azimuth\"",
          "CSS Actual does not support property \"azimuth\""}},
        {".a { white-space: pre-wrap }",
         {"\"pre-wrap\" is not a valid value for \"white-space\"", "", "", ""}},
    };
    for (const auto &c : cases)
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(profileMessages(QString::fromLatin1(c.Css), QLatin1String(kLevels[level]))
                          .toStdString(),
                      c.Said[level])
                << kLevels[level] << ": " << c.Css;
}

// A profile is data anyone may edit: each listed one must be there, list its
// properties, give each a value list, and write only type words the value
// check reads or names its "%types" defines; an unknown word would be a
// keyword no value matches, and the property would reject every value.
TEST(CssProfiles, EveryListedProfileIsReadWholeInTypeWordsTheValidatorKnows)
{
    const QStringList names = listedProfiles();
    for (const char *level : kLevels)
        EXPECT_TRUE(names.contains(QLatin1String(level))) << level;
    const QRegularExpression typeWord(QStringLiteral("<[^<>|]*>"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = testing_support::dataDir() + "/cssdefs/" + name + ".ini";
        ASSERT_TRUE(QFileInfo(path).isFile());
        const foundation::TMemDataFile file(path);
        QStringList properties, types, groups, units;
        file.ReadSectionValues(QStringLiteral("%properties"), properties);
        file.ReadSection(QStringLiteral("%types"), types);
        file.ReadSection(QStringLiteral("%groups"), groups);
        file.ReadSection(QStringLiteral("%units"), units);
        properties.removeAll(QString());
        ASSERT_FALSE(properties.isEmpty());
        EXPECT_TRUE(units.contains(QStringLiteral("<length>")));

        const auto checkWords = [&](const QString &Where, const QString &List) {
            for (auto m = typeWord.globalMatch(List); m.hasNext();) {
                const QString word = m.next().captured(0);
                EXPECT_TRUE(language::CssTypeWords().contains(word) || types.contains(word))
                    << Where.toStdString() << ": " << word.toStdString();
            }
        };
        for (const QString &type : std::as_const(types))
            checkWords("%types " + type, file.ReadString(QStringLiteral("%types"), type, {}));
        for (const QString &property : std::as_const(properties)) {
            const QString value = file.ReadString(property, QStringLiteral("value"), {});
            EXPECT_FALSE(value.isEmpty()) << property.toStdString();
            checkWords(property, value);
            for (int n = 1; file.ValueExists(property, QStringLiteral("sub%1").arg(n)); ++n) {
                const QString sub = file.ReadString(property, QStringLiteral("sub%1").arg(n), {});
                EXPECT_TRUE(sub.contains(u',')) << property.toStdString() << " sub" << n;
                checkWords(property + " sub", sub.section(u',', 1));
            }
            const QString group = file.ReadString(property, QStringLiteral("group"), {});
            EXPECT_TRUE(groups.contains(group))
                << property.toStdString() << " in group " << group.toStdString();
        }
        // The validator reads the same properties, each with a value list.
        const auto profile = language::CssProfile::load(testing_support::dataDir(), name);
        EXPECT_EQ(profile->properties.size(), properties.size());
        for (const QString &property : std::as_const(properties))
            EXPECT_FALSE(profile->propertyTypes(property).types.isEmpty()) << property.toStdString();
    }
}

// The character tables of the scanners are built at compile time: code that runs while
// the program starts, before main (another unit's table, a plug-in's registration),
// gets the same answers as code that runs later, whatever order the units start in.

#include "language/langutil.h"
#include "language/langutil_calls.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// Taken while this unit starts, which may be before the units that define the tables.
struct TStartUpAnswers {
    bool CallFound = false;
    QString CallName;
    bool NameChar = false;
    TStartUpAnswers()
    {
        TFunctionData d;
        const QString text = QStringLiteral("el.classList.add(");
        CallFound = GetMemberAccessContext(text, int(text.size()), false, d, QStringLiteral("JS"));
        CallName = d.Name;
        NameChar = csNameChars.has(QLatin1Char('a'));
    }
};
const TStartUpAnswers StartUp;

// Compile-time tables: these would not compile were any of them built at start-up.
static_assert(csAlnum.has(u'7') && csAlnum.has(u'Q') && !csAlnum.has(u'-'));
static_assert(csNameChars.has(u'-') && !csBlanks.has(u'a') && csBlanks.has(u'\t'));
static_assert(!csAlnum.has(QChar(0x00E9)) && !csAlnum.has(QChar(0x4E00)));

} // namespace

TEST(StartUpOrder, ScannersAnswerBeforeMain)
{
    EXPECT_TRUE(StartUp.CallFound);
    EXPECT_EQ(StartUp.CallName, QStringLiteral("add"));
    EXPECT_TRUE(StartUp.NameChar);
}

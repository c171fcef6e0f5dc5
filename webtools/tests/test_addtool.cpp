// The external tool definition dialog: what OK accepts, the quoting of a
// bare %file, and a tool defined through it reaching its program with every
// macro filled, whatever the file is called.

#include "webtools/externaltools/frmAddTool.h"

#include "webtools/externaltools/externaltools.h"

#include "foundation/prompts.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace webtools;

// These tests drive the tool dialog in two ways: directly, with its fields filled in and accept()
// called, and through EditExternalTool, where a timer presses OK. The parameters that come out of
// the second way go on to ToolArguments, which splits them into the program's arguments. Together
// they show that the quotes the dialog adds keep a file name in one piece.
TEST(AddToolDialog, OkNeedsTitleAndPathAndQuotesABareFile)
{
    QStringList messages;
    foundation::ScopedPromptHandlers prompts{
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; }};
    const struct {
        const char *Name, *Title, *Path, *Params;
        bool Ok;
        const char *After;
    } cases[] = {
        {"bare file is quoted", "Lint", "/usr/bin/stylelint", "%file", true, "\"%file\""},
        {"file with other text stays", "Lint", "/usr/bin/x", "--fix %file", true, "--fix %file"},
        {"upper-case bare macro stays", "Lint", "/usr/bin/x", "%FILE", true, "%FILE"},
        {"folder macro", "Open", "/usr/bin/x", "%dir", true, "%dir"},
        {"no path", "Lint", "", "%file", false, "%file"},
        {"no title", " ", "/usr/bin/x", "", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        TfmAddTool dialog(nullptr);
        dialog.edName->setText(QLatin1String(c.Title));
        dialog.edPath->setText(QLatin1String(c.Path));
        dialog.edParams->setText(QLatin1String(c.Params));
        dialog.show();
        // Focus starts on the parameters, so finding it on the name field later shows that the
        // refusal moved it.
        dialog.edParams->setFocus();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Ok);
        // A refused OK leaves the parameters as typed: with no path, %file gets no quotes.
        EXPECT_EQ(dialog.edParams->text(), QLatin1String(c.After));
        if (!c.Ok) {
            EXPECT_EQ(messages,
                      QStringList{QStringLiteral("Please specify Name and Path field values.")});
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            // A widget has focus only in the active window, so the check is waived where the
            // platform does not activate the dialog.
            EXPECT_TRUE(dialog.edName->hasFocus() || !dialog.isActiveWindow());
        }
    }
}

TEST(AddToolDialog, ADefinedToolGetsEveryMacroAsItsOwnArgument)
{
    QString name = QStringLiteral("Check");
    QString path = QStringLiteral("/usr/bin/env");
    QString params = QStringLiteral("%file");
    // The dialog answers OK on its own once shown.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->accept();
    });
    ASSERT_TRUE(EditExternalTool(nullptr, name, path, params, false, false));
    EXPECT_EQ(params, QStringLiteral("\"%file\""));

    // Spaces, both kinds of quotes and shell syntax in one name: splitting after the macro is
    // filled in, or passing it through a shell, would break it up.
    const QString file = QStringLiteral("/site/-rf a b/\"q\" $(touch x) 'y'.css");
    EXPECT_EQ(ToolArguments(params, file), QStringList{file});
    // Quoted text joins the text it touches, so --in= and the file form one argument. The bare
    // %DIR also stays whole despite the spaces in the folder.
    EXPECT_EQ(ToolArguments(QStringLiteral("--in=\"%file\" \"%dir\" %DIR"), file),
              (QStringList{QStringLiteral("--in=") + file, QStringLiteral("/site/-rf a b/"),
                           QStringLiteral("/site/-rf a b/")}));
}

// The completion list's "Choose..." entries in the program as main() wires
// it: once the main window stands, they open the web tools' builders and
// pickers, not the plain text boxes the shell keeps for when none is there.

#include "WholeProgram.h"

#include "documents/completion/completion.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/pickers/pickersseam.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

namespace {

class ValueChoosers : public WholeProgram {
protected:
    void TearDown() override
    {
        webtools::ResetCssCommandDialogs();
        webtools::ResetPickerDialogs();
        WholeProgram::TearDown();
    }
};

TEST_F(ValueChoosers, TheCompletionEntriesOpenTheWebToolsBuilders)
{
    QStringList opened;
    webtools::TCssCommandDialogs &d = webtools::CssCommandDialogs();
    d.EditTextShadow = [&](QWidget *, QString &, const QString &) {
        opened << "text shadow builder";
        return false;
    };
    d.EditCssGradient = [&](QWidget *, QString &) {
        opened << "gradient builder";
        return false;
    };
    d.EditNumberValue = [&](QWidget *, QString &, int, const QString &, bool) {
        opened << "number dialog";
        return false;
    };
    webtools::PickerDialogs().PickColor = [&](QWidget *, QString &, const QString &,
                                              const QString &) {
        opened << "colour picker";
        return false;
    };
    documents::TValueChooserHooks &h = documents::ValueChooserHooks();
    QString value = "1px 1px 2px #000";
    ASSERT_TRUE(h.EditTextShadow && h.EditCssGradient && h.EditNumberValue && h.PickColor);
    h.EditTextShadow(value);
    h.EditCssGradient(value);
    h.EditNumberValue(value, 1, {"px", "em"});
    h.PickColor(value);
    EXPECT_EQ(opened, QStringList({"text shadow builder", "gradient builder", "number dialog",
                                   "colour picker"}));

    // The box shadow and font entries have no stand-in to catch: the window
    // that opens must be the tool's own, not a line of text.
    for (const auto &choose : {h.EditBoxShadow, h.SelectFontFamily}) {
        ASSERT_TRUE(choose);
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = qobject_cast<QInputDialog *>(modal) ? QStringLiteral("a text box")
                                                            : QStringLiteral("a builder");
                modal->close();
            }
        });
        QString v;
        choose(v);
        EXPECT_EQ(shown, "a builder");
    }
}

} // namespace

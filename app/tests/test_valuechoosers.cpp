// The chooser entries of the completion lists ("Choose Color...",
// "Text Shadow..." and the others) in the program as main() wires it: each
// opens the web tools' own dialog, not a stand-in the shell installs later.

#include "WholeProgram.h"

#include "documents/completion/completion.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "editor/EasyPopupForm.h"
#include "editor/EasyStrings.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/pickers/pickersseam.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QTimer>

namespace {

class ValueChoosers : public WholeProgram {
protected:
    // The name of the dialog accepting Caption opened for the value after
    // "Prefix"; the dialog is cancelled.
    QString dialogOf(const QString &Prefix, const QString &Caption)
    {
        const QString file =
            writeFile(QStringLiteral("choosers.css"), "p {\n  " + Prefix.toUtf8() + "\n}\n");
        EXPECT_TRUE(documents::OpenFile(file, false));
        documents::TChildForm *f = documents::GetActiveChild();
        if (!f)
            return QStringLiteral("no document");
        editor::TEasyEdit &e = *f->Editor;
        e.SetCurrentPosition(QPoint(int(2 + Prefix.size()), 1));
        f->Completion().ForceCompletion();
        const qsizetype at = e.PopupWindow().CodeStrings().indexOf(Caption);
        if (at < 0 || !e.PopupWindowVisible())
            return QStringLiteral("no entry ") + Caption;
        QString seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                seen = d->objectName().isEmpty() ? QString::fromLatin1(d->metaObject()->className())
                                                 : d->objectName();
                d->reject();
            }
        });
        poll.start(20);
        e.PopupListBox()->SetSelectedIndex(int(at));
        e.AcceptPopupChoice(nullptr, true);
        f->CloseWindow();
        return seen;
    }
};

} // namespace

TEST_F(ValueChoosers, EachChooserEntryOpensTheWebToolsDialog)
{
    const struct {
        const char *prefix, *caption, *dialog;
    } cases[] = {
        {"text-shadow: ", "Text Shadow...", "fmCssTextShadow"},
        {"box-shadow: ", "Box Shadow...", "fmCssBox"},
        {"background-image: ", "Gradient...", "fmCssGradient"},
        {"color: ", "Choose Color...", "fmColorPickerEx"},
        {"font-family: ", "Choose Font...", "fmCssSelectFont"},
        {"width: ", "Length...", "fmEditNum"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialogOf(QLatin1String(c.prefix), QLatin1String(c.caption)).toStdString(),
                  c.dialog)
            << c.caption;
}

namespace {

// The hooks themselves, each answered by the web tools' dialog of its kind.
class ChooserHooks : public WholeProgram {
protected:
    void TearDown() override
    {
        webtools::ResetCssCommandDialogs();
        webtools::ResetPickerDialogs();
        WholeProgram::TearDown();
    }
};

TEST_F(ChooserHooks, TheHooksCallTheWebToolsBuilders)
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

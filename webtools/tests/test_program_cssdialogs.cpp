// The CSS dialogs in the running program, answered as a user answers them:
// what they write into a framework's rule changes only what the user changed,
// and every declaration they add ends with ";" at the rule's own indent.

#include "WebToolsProgram.h"

#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/cssbuilders/frmCssBuilders.h"

#include "editor/EasyEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace program_cssdialogs {

class ProgramCssDialogs : public WebToolsProgram {
protected:
    // Runs Command; the dialog of type Form it opens is answered by Answer
    // (which ends it), as the user does once it shows.
    template <typename Form>
    void runAnswering(const char *Command, const std::function<void(Form *)> &Answer)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *form = qobject_cast<Form *>(QApplication::activeModalWidget());
                form && form->isVisible() && !answered) {
                answered = true;
                Answer(form);
            }
        });
        poll.start();
        // The command is offered once the caret's context is known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return action(Command)->isEnabled(); })) << Command;
        action(Command)->trigger();
        EXPECT_TRUE(answered) << Command;
    }
};

// The rule of the report, as a framework writes it: the line is drawn by the
// top border alone.
const QString kHrHead = "hr {\n  margin-top: 1rem;\n  margin-bottom: 1rem;\n  border: 0;";
const QString kHrTop = "\n  border-top: 1px solid rgba(0, 0, 0, 0.1);\n";
const QString kHr = kHrHead + kHrTop + "}\n";

TEST_F(ProgramCssDialogs, BoxPropertiesWriteOnlyTheFieldsTheUserTyped)
{
    documents::TChildForm *f = openAt("site.css", (kHrHead + '|' + kHrTop + "}\n").toUtf8());
    ASSERT_NE(f, nullptr);
    runAnswering<webtools::TfmCssBox>("ActCSSBox", [](webtools::TfmCssBox *Box) {
        Box->edWidth->setText("50%");
        Box->edPadding[webtools::bsAll]->setText("4");
        Box->accept();
    });
    EXPECT_EQ(textOf(f), kHrHead + kHrTop + "  width: 50%;\n  padding: 4px;\n}\n");
    f->Editor->Undo();
    EXPECT_EQ(textOf(f), kHr);

    // A border width for all sides refines "border: 0" and leaves the top
    // border, which is more specific, in charge of the line.
    runAnswering<webtools::TfmCssBox>("ActCSSBox", [](webtools::TfmCssBox *Box) {
        Box->edBorder[webtools::bsAll]->setText("2");
        Box->accept();
    });
    EXPECT_EQ(textOf(f), kHrHead + "\n  border-width: 2px;" + kHrTop + "}\n");

    // Nothing changed, nothing written.
    f->Editor->Undo();
    runAnswering<webtools::TfmCssBox>("ActCSSBox", [](webtools::TfmCssBox *Box) { Box->accept(); });
    EXPECT_EQ(textOf(f), kHr);
    EXPECT_FALSE(f->IsModified());
}

TEST_F(ProgramCssDialogs, BuildersEndTheirDeclarationAndReplaceThePictureInPlace)
{
    // The caret on the selector's line: a declaration added goes at the
    // indent of the rule's own, not at the caret's column.
    documents::TChildForm *f =
        openAt("hero.css", ".hero {|\n    background-image: url(img/hero.jpg);\n"
                           "    color: #fff;\n}\n");
    ASSERT_NE(f, nullptr);
    runAnswering<webtools::TfmCssGradient>("ActCSSGradient", [](webtools::TfmCssGradient *G) {
        EXPECT_TRUE(G->ReplacementNoteShown()) << "the picture is said to go";
        G->accept();
    });
    runAnswering<webtools::TfmCssTextShadow>("ActCSSTextShadow", [](webtools::TfmCssTextShadow *T) {
        T->cbxPresets->setCurrentText("Pressed");
        T->accept();
    });
    EXPECT_EQ(textOf(f), ".hero {\n"
                         "    background-image: linear-gradient(to bottom, #5CC3FF, #0060BF);\n"
                         "    color: #fff;\n"
                         "    text-shadow: 0px 1px 0px #FFFFFF;\n"
                         "}\n");
}

} // namespace program_cssdialogs

// Every dialog of the web tools: no control is drawn over another, and a label
// that marks a letter with "&" is the buddy of the field it names, so the
// letter is underlined and Alt with it reaches the field, instead of "&X:"
// showing as it is written.

#include "shell/tests/ShellFixture.h"
#include "testing/FormLabels.h"

#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/charmap/frmChar.h"
#include "webtools/cssbuilders/frmCssBuilders.h"
#include "webtools/cssbuilders/frmCssValueDialogs.h"
#include "webtools/externaltools/frmAddTool.h"
#include "webtools/formatters/formattersettings.h"
#include "webtools/formatters/frmCSSBeautyCssComb.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/frmSelectFont.h"
#include "webtools/tagdialogs/formu.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/linku.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tableu.h"
#include "webtools/tidy/frmTidy.h"
#include "webtools/validators/csevalidator.h"
#include "webtools/validators/frmW3Validator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace dialog_labels {

QStringList unlinkedMnemonics(const QWidget &Dialog)
{
    // An empty list means that the dialog passes; both checks in this file report their finds as
    // text in this way.
    return testing_support::UnlinkedMnemonics(Dialog);
}

// A control's rectangle in the dialog, cut to what its ancestors let show.
QRect shownRect(const QWidget *W, const QWidget *Dialog)
{
    // mapTo needs Dialog to be an ancestor of W, which holds for what findChildren returns in
    // overlappingControls.
    QRect r(W->mapTo(Dialog, QPoint(0, 0)), W->size());
    // A label 200 pixels wide in a scroll area's viewport of 120 is cut to 120, and one scrolled
    // wholly out of view ends with an empty rectangle. Without the cut, such hidden parts would
    // count as drawn over whatever lies beside the viewport.
    for (const QWidget *p = W->parentWidget(); p && p != Dialog; p = p->parentWidget())
        r &= QRect(p->mapTo(Dialog, QPoint(0, 0)), p->size());
    return r;
}

// Pairs of visible controls of a shown dialog that are drawn over each other.
bool isControl(const QWidget *W)
{
    // qobject_cast takes derived classes too, so a check box passes as QAbstractButton and a tree
    // or table as QAbstractItemView. Plain containers such as a group box are not listed, because
    // lying under other controls is what they are for.
    return qobject_cast<const QLabel *>(W) || qobject_cast<const QAbstractButton *>(W) ||
           qobject_cast<const QLineEdit *>(W) || qobject_cast<const QComboBox *>(W) ||
           qobject_cast<const QAbstractSpinBox *>(W) || qobject_cast<const QTabBar *>(W) ||
           qobject_cast<const QAbstractItemView *>(W) || qobject_cast<const QTextEdit *>(W) ||
           qobject_cast<const QPlainTextEdit *>(W);
}

// Collects the controls first, then compares them in pairs. The dialog must already be shown and
// its events processed: isVisible is false for the children of a hidden window, so one that was
// not shown would give an empty list and pass unchecked.
QStringList overlappingControls(QWidget &Dialog)
{
    QList<const QWidget *> controls;
    for (const QWidget *w : Dialog.findChildren<QWidget *>()) {
        // Controls on a tab page that is not in front drop out as invisible, those scrolled out of
        // view by their empty rectangle.
        if (!w->isVisible() || shownRect(w, &Dialog).isEmpty() || !isControl(w))
            continue;
        // The parts of a control (a tab bar's scroll buttons) are its own business.
        bool part = false;
        // Goes up through all ancestors below the dialog, not just the parent: a cell editor's
        // parent is the view's viewport, a plain widget, and the view itself comes one step
        // higher.
        for (const QWidget *p = w->parentWidget(); p && p != &Dialog; p = p->parentWidget())
            part = part || isControl(p);
        if (!part)
            controls << w;
    }
    QStringList found;
    // Starting j at i + 1 meets each pair once and no control with itself: three controls give
    // three comparisons.
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls[i], *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Rectangles must share a pixel to intersect. A label 10 wide at x = 0 covers columns
            // 0 to 9, so a field at x = 10 merely touches it, while one at x = 9 is reported. A
            // control without an object name appears under its class name.
            if (shownRect(a, &Dialog).intersects(shownRect(b, &Dialog)))
                found << QStringLiteral("%1 over %2")
                             .arg(a->objectName().isEmpty() ? a->metaObject()->className()
                                                            : a->objectName(),
                                  b->objectName().isEmpty() ? b->metaObject()->className()
                                                            : b->objectName());
        }
    return found;
}

class DialogLabels : public ShellFixture {};

// Makes each dialog of the web tools in turn and hands it to Check with its name.
void forEachDialog(const std::function<void(const char *, QWidget &)> &Check);

TEST_F(DialogLabels, NoControlIsDrawnOverAnother)
{
    forEachDialog([](const char *Name, QWidget &Dialog) {
        // show() and a round of events make the children visible and let the layouts place them;
        // overlappingControls depends on both.
        Dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(overlappingControls(Dialog), QStringList()) << Name;
    });
}

TEST_F(DialogLabels, EveryMarkedLetterLeadsToItsField)
{
    // The dialogs are checked as they were built, without being shown, since a label's buddy does
    // not depend on being drawn.
    forEachDialog([](const char *Name, QWidget &Dialog) {
        EXPECT_EQ(unlinkedMnemonics(Dialog), QStringList()) << Name;
    });
}

void forEachDialog(const std::function<void(const char *, QWidget &)> &Check)
{
    using namespace webtools;
    // The table holds functions that make the dialogs, not the dialogs themselves, so nothing is
    // built until its turn comes. A new row puts a dialog under both tests; the text beside it
    // serves to tell which dialog failed.
    const std::pair<const char *, std::function<QWidget *()>> dialogs[] = {
        {"text shadow", [] { return new TfmCssTextShadow(); }},
        {"gradient", [] { return new TfmCssGradient(); }},
        {"number", [] { return new TfmEditNum(); }},
        {"paragraph", [] { return new TfmCssParagraph(); }},
        {"media query", [] { return new TfmCssMediaType(); }},
        {"box", [] { return new TfmCssBox(nullptr); }},
        {"colour picker", [] { return new TfmColorPickerEx(nullptr); }},
        {"font", [] { return new TfmCssSelectFont(nullptr); }},
        {"character map", [] { return new TfmChar(); }},
        {"external tool", [] { return new TfmAddTool(nullptr); }},
        {"prettier settings", [] { return new TfmCSSBeautyPrettier(); }},
        {"html formatter settings", [] { return new TfmHTMLBeauty(); }},
        {"csscomb settings", [] { return new TfmCSSBeautyCssComb(); }},
        {"tidy tasks", [] { return new TfmTidy(nullptr); }},
        {"tidy task", [] { return new TfmTidyConfig(nullptr); }},
        {"cse validator", [] { return new TfmCseValidator(nullptr); }},
        {"w3c validator",
         [] {
             return new TfmW3Validator(nullptr, TW3ValidatorType::w3HTML, QString(), QString());
         }},
        {"table", [] { return new TTableForm(); }},
        {"cell", [] { return new TCellForm(); }},
        {"line", [] { return new TLineForm(); }},
        {"list", [] { return new TListForm(); }},
        {"meta", [] { return new TMetaForm(); }},
        {"meta refresh", [] { return new TMetaRefForm(); }},
        {"meta viewport", [] { return new TfmMetaViewport(); }},
        {"frameset", [] { return new TFramesetForm(); }},
        {"frame", [] { return new TFrameForm(); }},
        {"iframe", [] { return new TIframeForm(); }},
        {"base", [] { return new TBaseForm(); }},
        {"form", [] { return new TFormForm(); }},
        {"text box", [] { return new TTextBoxForm(); }},
        {"button", [] { return new TButtonForm(); }},
        {"check box", [] { return new TCheckRadioForm(); }},
        {"hidden", [] { return new THiddenForm(); }},
        {"text area", [] { return new TTextAreaForm(); }},
        {"image", [] { return new TImageForm(); }},
        {"list box", [] { return new TListBoxForm(); }},
        {"list item", [] { return new TListItemForm(); }},
        {"link", [] { return new TLinkForm(); }},
    };
    for (const auto &[name, make] : dialogs) {
        // The dialog lives for one round of the loop and is deleted before the next is made, so
        // Check must not keep the reference it gets.
        const std::unique_ptr<QWidget> dialog(make());
        Check(name, *dialog);
    }
}

} // namespace dialog_labels

// The Inspector in the running program, on the definition files it ships:
// the mouse wheel over the panel scrolls it and never writes a value into a
// rule the user did not edit; the compatibility strip shows the shipped
// browser support of the property at the caret.

#include "WebToolsProgram.h"

#include "editor/EasyEditor.h"
#include "webtools/inspector/inspectordialogs.h"
#include "webtools/inspector/inspectorgrid.h"
#include "webtools/inspector/pnInspector.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItem>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace program_inspector {

class ProgramInspector : public WebToolsProgram {
protected:
    void SetUp() override
    {
        WebToolsProgram::SetUp();
        panel = showInspector();
        ASSERT_NE(panel, nullptr);
    }
    // Opens the sheet and waits until the panel followed the caret onto
    // the declaration there, as the user sees it before reaching for it.
    documents::TChildForm *openSheet(const QByteArray &Sheet, const QString &AtCaret)
    {
        documents::TChildForm *f = openAt("site.css", Sheet);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QStandardItem *row = panel->FocusedRow();
            return row && row->text() == AtCaret;
        })) << AtCaret.toStdString();
        return f;
    }
    // The row's value cell as the user clicks it: the first click selects
    // the row, and the grid, which has the keyboard then, opens its editor.
    QWidget *clickValue(QStandardItem *Row)
    {
        webtools::TInspectorGrid *grid = panel->Inspector;
        const QModelIndex v = panel->ValueIndex(Row);
        grid->scrollTo(v);
        const QRect cell = grid->visualRect(v);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        return grid->indexWidget(v);
    }
    // The drop-down of the row of Property, opened as the user opens it.
    QPointer<QComboBox> openList(const QString &Property)
    {
        QStandardItem *row = panel->FindRow(Property);
        EXPECT_NE(row, nullptr) << Property.toStdString();
        return row ? qobject_cast<QComboBox *>(clickValue(row)) : nullptr;
    }
    // One notch of the wheel with the pointer on the middle of Widget,
    // turned towards the user (Down) or away. It goes to the widget under
    // the pointer and, when that one leaves it, on to its parents, as the
    // wheel of a real mouse does.
    static void wheel(QWidget *Widget, bool Down = true)
    {
        QPoint at = Widget->rect().center();
        QWidget *target = Widget;
        if (QWidget *child = Widget->childAt(at)) {
            at = child->mapFrom(Widget, at);
            target = child;
        }
        QWheelEvent e(at, target->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, Down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would make it the
        // program's own, which goes to the target alone).
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(target, &e);
    }
    webtools::TpnInspector *panel = nullptr;
};

TEST_F(ProgramInspector, TheWheelOverAnOpenListScrollsThePanelAndWritesNothing)
{
    const QByteArray sheet = "hr {\n  bor|der: 0;\n  border-top: 1px solid #ccc;\n}\n";
    documents::TChildForm *f = openSheet(sheet, QStringLiteral("border"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(panel->CurrentType, 3);
    QPointer<QComboBox> list = openList(QStringLiteral("max-block-size"));
    ASSERT_TRUE(list) << "a list row opens its drop-down editor";
    QScrollBar *bar = panel->Inspector->verticalScrollBar();
    const int before = bar->value();
    // Towards the end of the rows, unless they are already there.
    const bool down = before < bar->maximum();
    for (int notch = 0; notch < 3; ++notch) {
        ASSERT_TRUE(list);
        wheel(list, down);
        QApplication::processEvents();
    }
    EXPECT_EQ(textOf(f), QString::fromUtf8(sheet).remove('|'));
    EXPECT_FALSE(f->IsModified());
    EXPECT_NE(bar->value(), before) << "the wheel scrolls the panel";
    EXPECT_TRUE(panel->RowValue(QStringLiteral("max-block-size")).isEmpty());
}

TEST_F(ProgramInspector, AListClickedFirstTakesTheWheelAndSurvivesItsOwnWriteBack)
{
    // Qt complains when an editor is closed or committed after a write-back
    // already let it go: the sign of a write-back under the live editor.
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &M) {
            if (M.contains(QLatin1String("does not belong to this view")))
                complaints << M;
        });
    const QByteArray sheet = "hr {\n  bor|der: 0;\n  border-top: 1px solid #ccc;\n}\n";
    documents::TChildForm *f = openSheet(sheet, QStringLiteral("border"));
    ASSERT_NE(f, nullptr);
    QPointer<QComboBox> list = openList(QStringLiteral("max-block-size"));
    ASSERT_TRUE(list);
    // A click into the editor itself: from now on the wheel is meant for it.
    QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(list);
    wheel(list);
    EXPECT_FALSE(f->IsModified()) << "nothing is written while the wheel's event runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->IsModified(); }, 5000));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(u'\n').toStdString();
    const QString written = panel->RowValue(QStringLiteral("max-block-size"));
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(textOf(f), QStringLiteral("hr {\n  border: 0;\n  border-top: 1px solid #ccc;\n"
                                        "  max-block-size: %1;\n}\n")
                             .arg(written));
    f->Editor->Undo();
    EXPECT_EQ(textOf(f), QString::fromUtf8(sheet).remove('|'));
}

TEST_F(ProgramInspector, TheWheelStepsOverEntriesThatOpenADialog)
{
    // Each dialog an entry could open, counted instead of shown.
    int opened = 0;
    webtools::TInspectorDialogs &dialogs = webtools::InspectorDialogs();
    const webtools::TInspectorDialogs saved = dialogs;
    const auto count = [&](QWidget *, QString &) { return ++opened, false; };
    dialogs.PickColor = count;
    dialogs.EditTextShadow = count;
    dialogs.EditBoxShadow = count;
    dialogs.EditCssGradient = count;
    dialogs.PickFile = [&](QWidget *, QString &, bool) { return ++opened, false; };
    dialogs.EditNumberValue = [&](QWidget *, QString &, int, const QString &) {
        return ++opened, false;
    };
    const QByteArray sheet = "hr {\n  bor|der: 0;\n}\n";
    documents::TChildForm *f = openSheet(sheet, QStringLiteral("border"));
    ASSERT_NE(f, nullptr);
    QPointer<QComboBox> list = openList(QStringLiteral("line-height"));
    ASSERT_TRUE(list);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    ASSERT_TRUE(entries.join(u'|').contains(QLatin1String("...")))
        << "the row offers an entry that opens a dialog: "
        << entries.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
    // "normal", then entries that open the number dialog: down past the
    // last entry and back up past the first, a notch at a time.
    QStringList written;
    for (const bool down : {true, false})
        for (int notch = 0; notch <= entries.size() && list; ++notch) {
            wheel(list, down);
            QApplication::processEvents();
            QTest::qWait(20);
            written << panel->RowValue(QStringLiteral("line-height"));
        }
    dialogs = saved;
    EXPECT_EQ(opened, 0);
    // The one plain value, or nothing: never a dialog's entry.
    written.removeDuplicates();
    for (const QString &value : std::as_const(written))
        EXPECT_TRUE(value.isEmpty() || value == QLatin1String("normal")) << value.toStdString();
}

TEST_F(ProgramInspector, APrefixedPropertyShowsItsOwnSupportAndOneNoLongerNeededHasNoRow)
{
    const QByteArray sheet = "a {\n  -webkit-appearance: no|ne;\n}\n";
    ASSERT_NE(openSheet(sheet, QStringLiteral("-webkit-appearance")), nullptr);
    webtools::TCompatStrip *strip = panel->PanelCSS;
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible() && strip->Filled(); }))
        << "the strip shows for a property row";
    // The prefixed form's own support, not that of appearance: a version
    // is written after the browser's code, "1" (supported) and "0" are not.
    EXPECT_EQ(strip->Labels(), QStringList({"CH", "IE", "FF64", "SF3", "iP", "OP15"}));
    EXPECT_GT(strip->height(), 0);

    // Every browser the limits name supports transition unprefixed, so its
    // -webkit- form gets no row (unless the rule declares it); a prefixed
    // property without a standard form everywhere keeps its row.
    EXPECT_EQ(panel->FindRow(QStringLiteral("-webkit-transition")), nullptr);
    EXPECT_NE(panel->FindRow(QStringLiteral("transition")), nullptr);
    EXPECT_NE(panel->FindRow(QStringLiteral("-webkit-box-reflect")), nullptr);

    // A category row names no property: the strip empties.
    QStandardItem *group = panel->FindRow(QStringLiteral("-webkit-appearance"))->parent();
    if (group) {
        panel->Inspector->setCurrentIndex(group->index());
        QApplication::processEvents();
        EXPECT_FALSE(strip->Filled());
    }
}

// The shipped support data knows no custom property (and not every property
// of newer sheets): for those the strip says nothing, instead of claiming no
// browser supports them.
TEST_F(ProgramInspector, APropertyTheSupportDataDoesNotKnowGetsNoVerdict)
{
    const QByteArray sheet = ":root {\n  --brand: #0d6e|fd;\n  color: red;\n}\n";
    documents::TChildForm *f = openSheet(sheet, QStringLiteral("--brand"));
    ASSERT_NE(f, nullptr);
    webtools::TCompatStrip *strip = panel->PanelCSS;
    QTest::qWait(200);
    EXPECT_FALSE(strip->Filled()) << strip->Labels().join(' ').toStdString();

    // A property the data knows still shows its support.
    f->Editor->SetCurrentPosition(QPoint(4, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStandardItem *row = panel->FocusedRow();
        return row && row->text() == QStringLiteral("color");
    }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->Filled(); }));
}

// The caret on the document type declaration: a declaration has no
// attributes, and the panel says what the caret is on instead of going
// blank; on the tag after it the attributes come back.
TEST_F(ProgramInspector, TheDoctypeDeclarationIsNamedInsteadOfABlankPanel)
{
    const auto shownTexts = [this] {
        QStringList texts;
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->isVisible() && !l->text().trimmed().isEmpty())
                texts << l->text();
        return texts.join(u'\n');
    };
    const struct {
        const char *Page;
        QPoint OnTag; // a place in the tag after the declaration
    } pages[] = {
        {"<!DOC|TYPE html>\n<html lang=\"en\">\n<body></body>\n</html>\n", {3, 1}},
        {"<?php $t = 1; ?>\n<!doctype html|>\n<html lang=\"en\">\n</html>\n", {3, 2}},
    };
    int n = 0;
    for (const auto &p : pages) {
        SCOPED_TRACE(p.Page);
        documents::TChildForm *f =
            openAt(QStringLiteral("page%1.%2").arg(n).arg(n ? "php" : "html"), p.Page);
        ++n;
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownTexts().contains("DOCTYPE"); }))
            << "shown: " << shownTexts().toStdString();
        EXPECT_TRUE(shownTexts().contains("<!", Qt::CaseInsensitive));
        EXPECT_FALSE(panel->Inspector->isVisible()) << "an empty grid under it";

        f->Editor->SetCurrentPosition(p.OnTag);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->FindRow(QStringLiteral("lang")); }));
        EXPECT_TRUE(panel->Inspector->isVisible());
        EXPECT_FALSE(shownTexts().contains("DOCTYPE")) << shownTexts().toStdString();
    }
}

} // namespace program_inspector

#pragma once

// The main window with real document windows and the Inspector panel shown
// in its dock, driven by the caret-context features as in the program. The
// definition files are small ones written for the test.

#include "InspectorPrint.h"
#include "shell/tests/DocumentsFixture.h"

#include "documents/completion/complists.h"
#include "editor/EasyEditor.h"
#include "shell/caret/caretfeatures.h"
#include "shell/layout/toolpanels.h"
#include "webtools/inspector/inspectordialogs.h"
#include "webtools/inspector/inspectorgrid.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/inspector/pnInspector.h"

#include "documents/open/mz_documents.h"

#include <QAction>
#include <QLabel>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QToolBar>

namespace inspector_test {

// A CSS profile with two groups, two shorthands, a property that is also a
// sub-property, and two vendor-prefixed properties of which compat.ini makes
// one dead weight.
inline const char kProfile[] = R"([%groups]
text=Text
box=Box

[%units]
<length>=px|em|rem
<time>=s|ms

[%types]
<lp>=<length>|<percentage>

[%properties]
-webkit-transition
-moz-box-sizing
color
font
font-size
margin
margin-top
text-align
transition

[color]
value=<color>
group=text

[font]
value=<mixed>|caption|<font>
sub1=font-style,normal|italic|oblique
sub2=font-weight,normal|bold|<number>
sub3=font-size,<length>|<percentage>
sub4=line-height,normal|<number>|<length>
sub5=font-family,<font>
group=text

[font-size]
value=<lp>|small|large
group=text

[margin]
value=<mixed>|auto|<lp>
sub1=margin-top,auto|<length>|<percentage>
sub2=margin-right,auto|<length>|<percentage>
sub3=margin-bottom,auto|<length>|<percentage>
sub4=margin-left,auto|<length>|<percentage>
group=box

[margin-top]
value=auto|<lp>
group=box

[text-align]
value=left|right|center|justify
group=text

[transition]
value=<mixed>|all|<time>
sub1=transition-property,none|all
sub2=transition-duration,<time>
group=box

[-webkit-transition]
value=all|<time>
group=box

[-moz-box-sizing]
value=border-box|content-box
group=box
)";

inline const char kCompat[] = R"([transition]
CH=26
FF=16
IE=10
OP=12
SF=7
iP=7

[box-sizing]
CH=10
FF=29
IE=8
OP=7
SF=5
iP=@

[color]
CH=4+
IE=@
FF=1
)";

inline const char kTags[] = R"([%types]
<target>=_blank|_self

[#global]
class=<class>
id=<id>
style=<style>
title=text
onclick=<event>

[A]
href,r=<url>
target=<target>
download=text
#global

[INPUT]
type=text|checkbox
disabled=<boolean>
value=text
#global

[DIV]
data-=text
#global
)";

class InspectorFixture : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        defs = writeFile("defs/cssdefs/Small.ini", kProfile);
        writeFile("defs/cssdefs/compat.ini", kCompat);
        writeFile("defs/mldefs/HTML 5.ini", kTags);
        documents::DefinitionFolderOverride() = QFileInfo(defs).absolutePath() + "/../";
        foundation::Options.CSS.CSSSpec = "Small";
        webtools::ResetInspectorDialogs();
        webtools::InstallInspector();
        CallHook(Hooks().WebTools.InstallCommands);
        window->resize(1200, 800);
        window->show();
        action("ActInspector")->trigger();
        QCoreApplication::processEvents();
        panel = webtools::pnInspector();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        for (int i = 0; i < ChildFormManager().FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(ChildFormManager().Forms(i)))
                f->SetModified(false);
        WithDocuments::TearDown();
        shell::CaretFeatureHooks() = {};
        documents::DefinitionFolderOverride().clear();
        webtools::ResetInspectorDialogs();
    }
    QAction *action(const char *Name) { return TDataActions::Instance()->Action(Name); }

    // Opens Text (CR LF breaks) with the caret where "|" stands and lets the
    // caret-context features load the panel.
    documents::TChildForm *openAt(const QString &Name, QString Text)
    {
        const int at = int(Text.indexOf('|'));
        Text.remove(at, 1);
        documents::TChildForm *f = open(Name, Text.toUtf8());
        EXPECT_NE(f, nullptr);
        if (f)
            caretAt(f, at);
        return f;
    }
    // The panel is loaded here and now: the program's own follow-up of the move (a
    // short timer) is not started, or on a loaded machine it could reload the panel
    // after a test has already switched it to another view.
    void caretAt(documents::TChildForm *F, int Offset)
    {
        auto &moved = documents::ShellHooks().CaretMoved;
        const auto program = std::exchange(moved, nullptr);
        F->Editor->SetSelStart(Offset);
        F->Editor->SetSelLength(0);
        QCoreApplication::sendPostedEvents();
        moved = program;
        refresh();
    }
    static void refresh()
    {
        shell::TCaretFeatures::Instance().InvokeCodeFeatures(shell::cfInspector);
    }
    // The document as its file holds it (every line but the empty last one
    // ends with CR LF).
    static QString text(documents::TChildForm *F)
    {
        QString t = F->TextWithBreaks();
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t;
    }

    QStandardItem *row(const QString &Caption, const QString &Parent = QString())
    {
        QStandardItem *r = panel->FindRow(Caption, Parent);
        EXPECT_NE(r, nullptr) << Caption.toStdString();
        return r;
    }
    QString value(const QString &Caption, const QString &Parent = QString())
    {
        return panel->RowValue(Caption, Parent);
    }
    // A value given to a row as the user gives it.
    void set(const QString &Caption, const QString &Value, const QString &Parent = QString())
    {
        QStandardItem *r = row(Caption, Parent);
        if (r)
            panel->PostValue(panel->ValueIndex(r), Value);
    }
    bool expanded(const QStandardItem *Row) const
    {
        return panel->Inspector->isExpanded(Row->index());
    }
    QStringList captions(const QStandardItem *Parent)
    {
        QStringList names;
        for (int i = 0; i < Parent->rowCount(); ++i)
            names << Parent->child(i)->text();
        return names;
    }
    QStandardItem *category(const QString &Caption)
    {
        for (int i = 0; i < panel->Model->rowCount(); ++i)
            if (panel->Model->item(i)->text() == Caption)
                return panel->Model->item(i);
        return nullptr;
    }

    QString defs;
    webtools::TpnInspector *panel = nullptr;
};

} // namespace inspector_test

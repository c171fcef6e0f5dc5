#pragma once

// Helpers shared by the view tests: what a widget repainted, and an editor
// coloured by the HTML rule script with brackets to match.

#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "testing/TestFolders.h"

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <gtest/gtest.h>

namespace view_test {

// Installed as an event filter: the union of the regions the widget painted.
struct TPaintedRegion : QObject {
    QRegion Region;
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            Region += static_cast<QPaintEvent *>(Event)->region();
        return false;
    }
};

// Colours E with Html, the HTML rule script, and makes it match brackets.
inline void UseHtmlParser(editor::TEasyEdit &E, editor::TEasyEditorParser &Html)
{
    Html.setObjectName("HTMLParser");
    editor::SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    EXPECT_TRUE(editor::InitParserScript(Html));
    E.SetParser(&Html);
    E.EditSource()->SetSupportedBrackets(editor::TCharSet::Of("(){}[]"));
}

} // namespace view_test

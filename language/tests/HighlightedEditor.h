#pragma once

// An editor over a text coloured by one of the shipped rule scripts, for
// tests of the caret contexts that read the highlighter's token names.

#include "language/langeditor.h"

#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "testing/TestSupport.h"

#include <QStringList>

// An editor over a text coloured by one of the shipped rule scripts.
class HighlightedEditor : public language::LangEditor {
public:
    // The caret stands where the marker does (the first one); it is removed.
    HighlightedEditor(const char *parserName, QString withCaret, QChar marker = u'|')
    {
        editor::SetParserScriptsDir(testing_support::dataDir() + "/parsers");
        Parser.setObjectName(QLatin1String(parserName));
        Loaded = editor::InitParserScript(Parser);
        editor::SetParserScriptsDir(QString());
        Caret = int(withCaret.indexOf(marker));
        withCaret.remove(Caret, 1);
        Text = withCaret;
        const auto h = parser_test::HighlightLines(Parser, Text.split(u'\n'));
        for (int line = 0; line < h.Lines.size(); ++line) {
            for (int col = 0; col < h.Lines[line].size(); ++col) {
                // Characters no rule matched have no style, as in the editor.
                const QString token = parser_test::TokenAt(Parser, h, line, col);
                Styles << (token == QLatin1String("<none>") ? QString() : token);
            }
            Styles << QStringLiteral("twhitespace"); // a line break is blank space
        }
    }

    QString text() const override { return Text; }
    int selStart() const override { return Caret; }
    QString tokenStyleAt(int offset) const override { return Styles.value(offset); }

    editor::TEasyEditorParser Parser;
    bool Loaded = false;
    QString Text;
    int Caret = 0;
    QStringList Styles;
};

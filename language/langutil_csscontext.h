#pragma once

// What the caret stands on in CSS, for the completion lists: a property
// name, a property value, or a custom property inside var(.

#include <QString>

namespace language {

class LangEditor;

struct TCssCompletionContext {
    QString PropertyName;
    QString Word;
    QString VarName;
    bool InVar = false;
    int VarStart = 0;
    int VarLength = 0;
    int Kind = 0; // 1 property list, 2 value list
    int WordStart = 0;
    int WordLength = 0;
    int LineOffset = 0;
    int ACType = 0; // in: the base; out: base + code
};

bool GetCssCompletionContext(const LangEditor *editor, bool isMarkup, bool forced,
                             TCssCompletionContext &context);

} // namespace language

#pragma once

// The symbols of a JavaScript text, or of the script blocks of an HTML page, as
// a tree: functions, classes, methods, properties, variables, parameters and
// the modules a file pulls in. One forward pass from token to token with a
// stack of open blocks; no syntax tree and no errors: what it does not
// understand it steps over.
//
// The parser touches no shared state, so it may run on several threads at once
// (the symbol scanner parses project files while the main thread parses the
// open document).

#include <QString>

#include <memory>
#include <vector>

namespace language {

enum TJsItemType {
    jitExternal = 0,
    jitFunction = 1,
    jitLocalVariable = 2,
    jitGlobalVariable = 3,
    jitParameter = 4,
    jitBuiltInObj = 5,
    jitBuiltInEvent = 6,
    jitBuiltInProperty = 7,
    jitBuiltInFunc = 8,
    jitHTMLAttribute = 9,
    jitString = 10,
    jitDOMItem = 11,
    jitFunction2 = 12,
    jitSourceTextItem = 13,
    jitLibitem = 14,
    jitExtObj = 15,
    jitExtFunction = 16,
    jitExtMethod = 17,
    jitExtProperty = 18,
    jitKeyword = 19,
    jitProperty = 20,
    jitMethod = 21,
    jitClass = 22
};

struct TJsItem;
using PTJsItem = TJsItem *; // never owning
// An array of items owns them and, through their Childs, the whole tree.
using TPArrJsItems = std::vector<std::unique_ptr<TJsItem>>;

struct TJsItem {
    QString Name;     // as written; for a module, the resolved file or the module text
    QString Text;     // display text: "name(params)", "name()" for a call, "import"
    QString ObjClass; // "Array" for a name that receives an object literal
    TJsItemType ItemType = jitExternal;
    int Start = 0; // 1-based position of the name
    int Length = 0;
    int CodeLevel = 0; // brace depth where the item was made
    QString Formatting;
    QString VersionNumber;
    QString FilePath;
    bool IsRef = false;   // only used here (read, called), not defined
    bool IsConst = false; // the first name of a const statement
    TPArrJsItems Childs;

    TJsItem() = default;
    TJsItem(const TJsItem &) = delete;
    TJsItem &operator=(const TJsItem &) = delete;
    // Releases the subtree without recursion: generated code can nest deeper
    // than the stack allows.
    ~TJsItem();
};

// Items is cleared first. CaretLevel holds a character position on entry and
// the brace depth there on return. FilePath goes into every item and is the
// document whose folder modules are resolved against (never the process's
// working folder; an empty path resolves nothing). KeepReferences False drops
// every item that is only a use, with its subtree.
void ParseJsItems(const QString &Text, bool IsHtml, int &CaretLevel, const QString &FilePath,
                  bool KeepReferences, TPArrJsItems &Items);

// Releases every item and its subtree and empties the array.
void FreeJsItems(TPArrJsItems &Items);

} // namespace language

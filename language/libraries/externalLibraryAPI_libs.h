#pragma once

// External libraries ("frameworks" to the user): ready-made completion items
// for code the project does not hold itself. libraries.ini lists the known
// libraries; each names an item definition file and the document type it
// serves. A library's items are read the first time a collection needs them;
// the items of all enabled libraries of a document type are merged once and
// kept until a library of that type is switched on or off.
//
// Main thread only.

#include "language/langutil_completion.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_php.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace foundation {
class TRegistryAPI;
}

namespace language {

// A definition file that cannot be read as one: a number that is not one.
class ELibraryDefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct tExtLibrary {
    QString libname;
    QString entriesINIpath;    // below the program's data/libraries/
    QString objbrowserINIpath; // listed, not read
    QString documentType = QStringLiteral("default");
    // File-name patterns ("bootstrap*.min.css") of the style sheets and
    // scripts that bring the library into a page: a page linking one gets
    // the library's items whether or not it is enabled.
    QStringList links;
    bool itemsFetched = false;
    TPArrJsItems jsItems;
    TPhpItems phpItems;
    TDefaultACItems defaultItems;
    bool TempEnabled = false;
};
using tExtLibraryArr = std::vector<tExtLibrary>;

enum TFrameworkState { stFrmDeleted = 0, stFrmNormal = 1 };

// Document type numbers 0..255.
using TDocTypeSet = std::bitset<256>;
TDocTypeSet DocTypes(std::initializer_list<int> Types);

struct tLoadedExtLibrary {
    int DocType = 0;
    // The document types the entry was merged for: a request reuses the
    // entry made for exactly its own types.
    TDocTypeSet Types;
    TFrameworkState FrmState = stFrmNormal;
    TPArrJsItems jsItems;
    TPhpItems phpItems;
    TDefaultACItems defaultItems;
};
using tLoadedExtLibraryArr = std::vector<tLoadedExtLibrary>;

// The known libraries in the order of libraries.ini, and the merged entries.
extern tExtLibraryArr ExtLibraries;
extern tLoadedExtLibraryArr LoadedExtLibraries;

// The settings folder's library_data/libraries.ini when it exists, else the
// program's data/libraries/libraries.ini.
QString ExternalLibrariesFileName();
// The program's data/libraries/ folder, where every definition file lives.
QString ExternalLibrariesDataFolder();

// (Re)reads libraries.ini. The merged entries of the previous list go too.
void LoadExternalLibraries();
void ListExternalLibraryNames(QStringList &List, bool OnlyWithObjects);
bool GetExternalLibraryFiles(const QString &Name, QString &ObjectsFile, QString &EntriesFile);

// The registry key that holds one Boolean value per library.
inline constexpr auto kFrameworksKey = "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\Frameworks";
bool IsFrameworkEnabled(const QString &Name);
// Writes the enabled state of a library and drops the merged items of its
// document type, as the Frameworks dialog does when a box changes.
void SetFrameworkEnabled(const QString &Name, bool Enabled);
bool ReadRegBoolIfExists(const foundation::TRegistryAPI &Reg, const QString &Name);

// Drops the merged items of the library's document type; the next collection
// merges them again.
void UnloadExternalLibraryItems(const QString &Name);
// Loads one library's items. A definition file that cannot be read leaves
// the library without items (logged); the other libraries are not touched.
void FetchExternalLibraryItems(tExtLibrary &Library);

void LoadLibraryItemDefinitions(TDefaultACItems &Items, const QString &FileName,
                                bool TypeRequired);
// Throws ELibraryDefinitionError for a signature count or a numbered key
// that is not a number.
void LoadJsLibraryDefinitions(TPArrJsItems &Items, const QString &FileName,
                              const QString &LibraryName);
void AppendJsItemCopy(TPArrJsItems &Items, const TJsItem &Item);
// A new item with Item's fields and no children.
std::unique_ptr<TJsItem> CopyJsItemWithoutChilds(const TJsItem &Item);

// The merged items of the enabled libraries for the document types; the
// JavaScript items are filtered by the object word. The JavaScript items
// are the caller's own copies.
void GetLibraryCompletionItems(const QString &ObjectWord, const TDocTypeSet &Types,
                               TDefaultACItems &DefaultItems, TPhpItems &PhpItems,
                               TPArrJsItems &JsItems);

// The default items of the libraries whose link patterns accept one of the
// addresses (a page's style sheets and scripts), for the document types.
// Enabled or not; each library once.
TDefaultACItems GetLinkedLibraryItems(const QStringList &Addresses, const TDocTypeSet &Types);

// Releases everything (program end).
void FreeExternalLibraryItems();

} // namespace language

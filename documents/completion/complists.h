#pragma once

// The entries of the completion popup for markup and style sheets, built from
// the tag-definition file and the CSS profile: tag names, attribute names and
// values, property names and values with their value choosers. The builders
// read only what they are given, so a document window and a test fill them
// alike.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace foundation {
class TMemDataFile;
}

namespace documents {

// Display texts (plain or the popup's small RTF forms), code texts (what an
// accepted entry inserts) and image indexes, always index-aligned.
struct TCompletionItems {
    QStringList Display;
    QStringList Code;
    std::vector<int> Images;

    int size() const { return int(Display.size()); }
    bool isEmpty() const { return Display.isEmpty(); }
    void clear();
    void add(const QString &DisplayText, const QString &CodeText, int Image = 0);
    void insert(int At, const QString &DisplayText, const QString &CodeText, int Image = 0);
    void removeAt(int At);
};

// The popup's bold form, for a value chooser or a required attribute.
QString BoldItem(const QString &Text);
// A class, id or custom property with the file that defines it behind a grey bar.
QString FileItem(const QString &Name, const QString &FileName);
// A name with its description after a grey dash (the name alone without one).
QString DescribedItem(const QString &Name, const QString &Description);
// The text an entry shows without its RTF markup (for searching and tests).
QString PlainItemText(const QString &Display);

// A definition file read once and shared while it stays the same on disk (a
// changed size or time reads it again). A missing file reads as empty.
std::shared_ptr<const foundation::TMemDataFile> CachedDataFile(const QString &Path);

// The folder holding "mldefs" and "cssdefs": the program's data folder unless
// an override is set (a folder path ending in "/"; tests use their own files).
QString &DefinitionFolderOverride();
QString DefinitionFolder();
// The tag-definition file of a document type (SVG documents always use the
// HTML 5 file) and the CSS profile of the settings.
QString TagDefinitionPath(int DocType);
QString CssProfilePath();

// The nine numeric CSS value types, in the order of their unit lists.
using TCssUnitLists = std::array<QStringList, 9>;

struct TMarkupListOptions {
    bool UpperCaseTags = false;
    bool UpperCaseTagNames = false;
    // Display texts are lower-cased unless tags are written upper case and
    // names are not.
    bool lowerCaseNames() const { return !(UpperCaseTags && !UpperCaseTagNames); }
};

// Tag names: the lines of "%tags" (or "%svgtags"); with DropVoid the tags that
// cannot be closed are left out (a list after "</"). SVG names keep their
// written case.
// LibraryTags are those of the enabled frameworks; with any, the list is sorted.
// Parent is the element the new tag goes into (empty when unknown): one whose
// section says "%content=phrasing" takes only the elements of "%phrasing".
void FillTagList(const foundation::TMemDataFile &Defs, bool Svg, bool DropVoid,
                 const TMarkupListOptions &Options, TCompletionItems &Items,
                 const QStringList &LibraryTags = {}, const QString &Parent = {});

// The names of a definition file's "%common" section, most used first: the
// entries the incremental search prefers among those the typed text begins.
QStringList CommonNames(const foundation::TMemDataFile &File);

// Attribute names of a tag: required ones bold; "#bool#" and "#noex#" mark the
// code texts of boolean attributes and attributes without value.
// LibraryAttributes are those of the enabled frameworks; with any, the whole
// list is sorted.
void FillAttributeList(const foundation::TMemDataFile &Defs, const QString &Tag,
                       const TMarkupListOptions &Options, TCompletionItems &Items,
                       const QStringList &LibraryAttributes = {});

// The values of an attribute type ("<color>" and the like give their chooser).
void FillTypeValueList(const foundation::TMemDataFile &Defs, const QString &Type,
                       const TMarkupListOptions &Options, TCompletionItems &Items);

// The classes or ids a page can use, each with the name of its file.
struct TNamedItem {
    QString Name;
    QString FilePath;
};
using TNamedItemSource = std::function<std::vector<TNamedItem>(bool Ids)>;

// Attribute values; false when the tag has no such attribute.
bool FillAttributeValueList(const foundation::TMemDataFile &Defs, const QString &Tag,
                            const QString &Attribute, const TMarkupListOptions &Options,
                            const TNamedItemSource &ClassesAndIds, TCompletionItems &Items);

// Property names of the profile: the standard ones first, then the
// vendor-prefixed ones, each group in file order. The descriptors of an
// at-rule ("%descriptors": name=at-rule) are offered only inside a block of
// that at-rule: AtRule names the block around the caret ("@font-face"),
// empty in a style rule.
void FillCssPropertyList(const foundation::TMemDataFile &Profile, TCompletionItems &Items,
                         const QString &AtRule = {});

// The values of a property; false (and nothing built) for an unknown property.
// Shorthand comes back true for a shorthand whose values insert without ";".
// CssFonts are the font families the main window offers for CSS.
bool FillCssValueList(const foundation::TMemDataFile &Profile, const QString &Property,
                      const QStringList &CssFonts, TCompletionItems &Items, TCssUnitLists &Units,
                      bool &Shorthand);

// The entry the text typed so far selects: -1 for none. Kinds 0 and 4 follow
// the word captured with the list on the first search (ListItemAtCursor then
// becomes "###"). Kind 99 searches the code texts, all others the display texts.
// Without Preferred the first entry the text begins wins; with it, an entry
// equal to the text, else the first name of Preferred (most used first) the
// text begins, else the first in the list.
int FindPopupItem(const TCompletionItems &Items, const QString &Typed, int ACType,
                  QString &ListItemAtCursor, const QStringList &Preferred = {});

// Whether a character typed into the open list closes it (and is typed).
bool IsCompletionStopChar(QChar Key, int DocType, int LanguageCode);

// The six generic font families, for font lists.
QStringList GenericFontFamilies();
// A font family as a value of "font-family": quoted unless it is one plain
// word (letters, digits and hyphens, not starting with a digit).
QString CssFontFamilyName(const QString &Family);

} // namespace documents

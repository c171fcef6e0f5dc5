#pragma once

// What the inspector's rows are made from: the CSS profile
// (data/cssdefs/<CSSSpec>.ini) with its groups, properties, value-type
// definitions, shorthand sub-properties and units; the browser support table
// data/cssdefs/compat.ini; and the tag definitions data/mldefs/<spec>.ini.
// Reading them involves no widget, so the rows a panel would build are known
// (and tested) without one.

#include "webtools/inspector/inspectorvalues.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace foundation {
class TMemDataFile;
}

namespace webtools {

// The editor a row gets.
enum class TRowEditor {
    List,       // a drop-down list of the definition's keywords and choosers
    Url,        // a button that picks a file
    ImageUrl,   // a button that picks a picture
    Color,      // a button that picks a colour
    Font,       // a button that picks font families (CSS)
    FontList,   // a drop-down list of the installed fonts (HTML)
    TextShadow, // builders
    BoxShadow,
    Gradient,
    Boolean,   // a check box: checked writes the attribute's own name
    Style,     // a button that opens the style attribute's declarations
    ClassList, // the classes and ids the page's style sheets define
    IdList,
    Text, // free text
};

// The editor of a row, from its definition as written and as resolved
// through the "%types" section. CssMode tells the CSS rows from the tags'.
TRowEditor RowEditorFor(const QString &Definition, const QString &Resolved, bool CssMode);

struct TRowDef {
    QString Name;       // the row's caption: property or attribute name
    QString Definition; // as the file writes it
    QString Resolved;   // with the "%types" names replaced
    int Icon = -1;
    QString Group; // the group id (CSS rows)
    TRowEditor Editor = TRowEditor::Text;
    bool Vendor = false; // the caption begins with "-"
    bool Color = false;  // the definition names "<color>": the row shows a swatch
    bool Shorthand = false;
    std::vector<TRowDef> Subs; // a shorthand's sub-properties
};

struct TCssRows {
    TNumberTypes NumberTypes;
    QList<QPair<QString, QString>> Groups; // id, caption; in display order
    std::vector<TRowDef> Rows;             // in the profile's order
    bool HasCompat = false;
};

// The rows of the CSS profile; a missing file gives none. Vendor-prefixed
// properties whose unprefixed form every browser of compat.ini has long
// supported get no row.
TCssRows ReadCssRows(const QString &ProfileFile, const QString &CompatFile);
// The rows of one tag's attributes, sorted with events last; names lower
// case, or upper case when UpperCaseNames. Names that are only a prefix
// ("data-") give no row.
std::vector<TRowDef> ReadHtmlRows(const QString &DefinitionFile, const QString &TagName,
                                  bool UpperCaseNames);

// Browser support of a property from compat.ini: the six values in strip
// order (Chrome, Internet Explorer, Firefox, Safari, iOS Safari, Opera),
// "0" for a missing key.
struct TCompatStatus {
    static constexpr const char *Codes[6] = {"CH", "IE", "FF", "SF", "iP", "OP"};
    QString Values[6];
};
TCompatStatus ReadCompatStatus(const foundation::TMemDataFile &Compat, const QString &Property);
// A prefixed property whose plain form works in every browser since long
// enough that the prefix is dead weight.
bool IsSupersededVendorProperty(const foundation::TMemDataFile *Compat, const QString &Name);

// The definition files, read once and read again when they change on disk.
std::shared_ptr<const foundation::TMemDataFile> CachedDataFile(const QString &FileName);

// Where the files are: the definition folder the completion lists read.
QString CssProfileFile();
QString CompatFile();
QString TagDefinitionFile(const QString &Spec);

} // namespace webtools

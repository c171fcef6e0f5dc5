/*
 * Lets the user edit CSScomb's configuration through five tabs of controls and turns those
 * controls into JSON and back. The constructor builds the controls, presets the indent from the
 * editor options, calls loadSettings() and only then connects changes to callRefresh().
 * readSettings() fills the controls from the base class's JSON object, and writeSettings() returns
 * the pairs in the order they are pushed, so a key has to be spelled alike in both. Most combos go
 * through a shared table that ties each item index to a JSON value. Sorting is the exception: its
 * list comes from preset files, and a separate index key remembers the choice.
 */
#include "webtools/formatters/frmCSSBeautyCssComb.h"

#include "webtools/codetools/externalexec.h"

#include "editor/EasyEditor.h"
#include "foundation/constants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

namespace webtools {

namespace {

// Each rule gives some settings something to act on: ".empty{}" for removing empty rulesets, "0px"
// for unitless zeros, ".5em" for leading zeros, "#FFCC00" for color case and shorthand, and the
// missing last semicolons for "Add missing semicolons". The text is converted as Latin-1, so keep
// it to that character set.
const char *const kCssCombSample =
    "/* Page layout */\n"
    "body{margin:0;padding:0 0 .5em;color:#333}\n"
    "a[target='_blank'] { color : #FFCC00; text-decoration:none }\n"
    "nav>ul>li , header>h1{display:inline-block}\n"
    ".box{-webkit-box-sizing:border-box;-moz-box-sizing:border-box;box-sizing:border-box;"
    "width:0px}\n"
    ".empty{}\n";

// The value each item of a combo writes; an undefined value leaves the key
// out (the "Don't change" items).
using TComboValues = std::vector<QJsonValue>;

// Belongs at index 0 of every value list: pick() selects item 0 for a missing key and starts its
// search at index 1.
const QJsonValue kOmit(QJsonValue::Undefined);

// Runs parallel to spacingItems(). "Remove spaces" is an empty string, which is written to the
// file, unlike the undefined value of "Don't change".
const TComboValues &spacingValues()
{
    static const TComboValues v{kOmit, QStringLiteral("\n"), QStringLiteral(" "), QString()};
    return v;
}

// Parallel to combinatorItems(), and also used for the colon settings. The order differs from
// spacingValues(): here index 1 removes the space and index 2 adds it, so the two lists can't be
// exchanged.
const TComboValues &combinatorValues()
{
    static const TComboValues v{kOmit, QString(), QStringLiteral(" ")};
    return v;
}

const TComboValues &caseValues()
{
    static const TComboValues v{kOmit, QStringLiteral("lower"), QStringLiteral("upper")};
    return v;
}

// These are JSON booleans, and the comparison in pick() is by type too: the string "true" in a
// file matches neither item.
const TComboValues &boolValues()
{
    static const TComboValues v{kOmit, false, true};
    return v;
}

const TComboValues &quoteValues()
{
    static const TComboValues v{kOmit, QStringLiteral("double"), QStringLiteral("single")};
    return v;
}

// Which values each combo of a dialog writes. Kept outside the class so the
// header stays free of the mapping.
std::map<const QComboBox *, const TComboValues *> &comboValues()
{
    // One table serves every open dialog, keyed by the combo's address. It has no lock, which
    // suffices as long as widgets are used on the GUI thread only.
    static std::map<const QComboBox *, const TComboValues *> m;
    return m;
}

// Creates a combo whose item i writes Values[i], so both lists need the same length and order.
// Only the address of Values is stored; pass one of the static lists above, never a temporary.
QComboBox *mapped(const QStringList &Items, const TComboValues &Values)
{
    auto *c = new QComboBox;
    c->addItems(Items);
    comboValues()[c] = &Values;
    // Drops the entry when the combo dies, so the table doesn't collect dead addresses. By the
    // time destroyed is emitted the QComboBox part is already gone, so the handler may use the
    // pointer only as a key.
    QObject::connect(c, &QObject::destroyed, [c] { comboValues().erase(c); });
    return c;
}

QStringList spacingItems()
{
    return {QObject::tr("Don't change"), QObject::tr("Add line break"), QObject::tr("Add space"),
            QObject::tr("Remove spaces")};
}

QStringList combinatorItems()
{
    return {QObject::tr("Don't change"), QObject::tr("Remove space"), QObject::tr("Add space")};
}

QStringList caseItems()
{
    return {QObject::tr("Don't change"), QObject::tr("Set to lowercase"),
            QObject::tr("Set to uppercase")};
}

// "sort-order" of one of CSScomb's own presets; undefined when the preset is
// missing, does not parse or has none.
QJsonValue presetSortOrder(const QString &Preset)
{
    // The preset is read from disk on each call, so an edited preset takes effect without
    // reopening the dialog.
    QFile f(ToolConfigFile(QStringLiteral("csscomb"), QStringLiteral("presets/") + Preset));
    if (!f.open(QIODevice::ReadOnly))
        return kOmit;
    // Broken JSON yields a null document, which the isObject() test below turns into "no order".
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject() || !doc.object().contains(QStringLiteral("sort-order")))
        return kOmit;
    return doc.object().value(QStringLiteral("sort-order"));
}

QSpinBox *spin300(int Value)
{
    auto *s = new QSpinBox;
    // The range has to come before the value: a new spin box ends at 99, so 150 would be cut to
    // 99. Later values are clamped as well, 500 from a file becoming 300.
    s->setRange(0, 300);
    s->setValue(Value);
    return s;
}

// True for an empty string too, which readSettings() relies on to read back an indent of zero
// spaces. A tab does not count as a blank.
bool isBlanks(const QString &S)
{
    for (QChar c : S)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

// Widgets are created without a parent; adding them to a page's layout, and the page to Pages,
// hands over their ownership.
TfmCSSBeautyCssComb::TfmCSSBeautyCssComb(QWidget *Parent)
    : TFormatterSettingsDialog(
          tr("CSS Formatter Settings"), QStringLiteral("csscomb"), QStringLiteral(".csscomb.json"),
          QStringLiteral(".preview.csscomb.json"),
          QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\Tools\\CSS Formatter"),
          QStringLiteral("cssAutomaticRefresh"), QLatin1String(kCssCombSample), Parent)
{
    // Rules
    auto *rules = new QWidget;
    auto *rulesForm = new QFormLayout(rules);
    chRemoveEmptyRulesets = new QCheckBox(tr("Remove empty rulesets"));
    cbSpaceBeforeOpeningBrace = mapped(spacingItems(), spacingValues());
    cbSpaceAfterOpeningBrace = mapped(spacingItems(), spacingValues());
    cbSpaceBeforeClosingBrace = mapped(spacingItems(), spacingValues());
    // This check box serves as the row's label, and applyEnabling() lets it switch the spin box
    // beside it.
    chLinesBetweenRulesets = new QCheckBox(tr("Lines between rulesets:"));
    seLinesBetweenRulesets = spin300(1);
    rulesForm->addRow(chRemoveEmptyRulesets);
    rulesForm->addRow(tr("Space before opening brace:"), cbSpaceBeforeOpeningBrace);
    rulesForm->addRow(tr("Space after opening brace:"), cbSpaceAfterOpeningBrace);
    rulesForm->addRow(tr("Space before closing brace:"), cbSpaceBeforeClosingBrace);
    rulesForm->addRow(chLinesBetweenRulesets, seLinesBetweenRulesets);
    Pages->addTab(rules, tr("Rules"));

    // Selectors
    auto *selectors = new QWidget;
    auto *selForm = new QFormLayout(selectors);
    cbElementCase = mapped(caseItems(), caseValues());
    cbSpaceBeforeSelectorDelimiter = mapped(spacingItems(), spacingValues());
    cbSpaceAfterSelectorDelimiter = mapped(spacingItems(), spacingValues());
    cbSpaceBeforeCombinator = mapped(combinatorItems(), combinatorValues());
    cbSpaceAfterCombinator = mapped(combinatorItems(), combinatorValues());
    selForm->addRow(tr("Selector case:"), cbElementCase);
    selForm->addRow(tr("Space before delimiter:"), cbSpaceBeforeSelectorDelimiter);
    selForm->addRow(tr("Space after delimiter:"), cbSpaceAfterSelectorDelimiter);
    selForm->addRow(tr("Space before combinator:"), cbSpaceBeforeCombinator);
    selForm->addRow(tr("Space after combinator:"), cbSpaceAfterCombinator);
    Pages->addTab(selectors, tr("Selectors"));

    // Declarations
    auto *declarations = new QWidget;
    auto *declForm = new QFormLayout(declarations);
    chAlwaysSemicolon = new QCheckBox(tr("Add missing semicolons"));
    // Not made with mapped(), as its values come from presets. It must not be given to pick() or
    // choice(), whose at() would throw for a combo missing from the table. The item order is fixed
    // by the numbers 1 to 3 in writeSettings() and the 0 to 3 limit in readSettings().
    cbSortOrder = new QComboBox;
    cbSortOrder->addItems(
        {tr("Don't sort"), tr("Sort alphabetically"), tr("Default sorting"), tr("Zen sorting")});
    chSortOrderFallback = new QCheckBox(tr("Sort unknown properties alphabetically"));
    cbSpaceBeforeColon = mapped(combinatorItems(), combinatorValues());
    cbSpaceAfterColon = mapped(combinatorItems(), combinatorValues());
    cbSpaceBetweenDeclarations = mapped(spacingItems(), spacingValues());
    chVendorPrefixAlign = new QCheckBox(tr("Align vendor prefixes"));
    declForm->addRow(chAlwaysSemicolon);
    declForm->addRow(tr("Sort properties:"), cbSortOrder);
    declForm->addRow(chSortOrderFallback);
    declForm->addRow(tr("Space before colon:"), cbSpaceBeforeColon);
    declForm->addRow(tr("Space after colon:"), cbSpaceAfterColon);
    declForm->addRow(tr("Space between declarations:"), cbSpaceBetweenDeclarations);
    declForm->addRow(chVendorPrefixAlign);
    Pages->addTab(declarations, tr("Declarations"));

    // Values
    auto *values = new QWidget;
    auto *valForm = new QFormLayout(values);
    cbColorCase = mapped(caseItems(), caseValues());
    // The labels follow boolValues(): "Expand colors" writes false and "Use shorthand colors"
    // writes true.
    cbColorShorthand =
        mapped({tr("Don't change"), tr("Expand colors"), tr("Use shorthand colors")}, boolValues());
    cbLeadingZero = mapped({tr("Don't change"), tr("Remove leading zero"), tr("Add leading zero")},
                           boolValues());
    cbQuotes = mapped({tr("Don't change"), tr("Use double quotes"), tr("Use single quotes")},
                      quoteValues());
    chUnitlessZero = new QCheckBox(tr("Remove units in zero-valued dimensions"));
    valForm->addRow(tr("Color value case:"), cbColorCase);
    valForm->addRow(tr("Hexadecimal colors:"), cbColorShorthand);
    valForm->addRow(tr("Leading zero for decimals:"), cbLeadingZero);
    valForm->addRow(tr("Quotes for strings:"), cbQuotes);
    valForm->addRow(chUnitlessZero);
    Pages->addTab(values, tr("Values"));

    // Misc
    auto *misc = new QWidget;
    auto *miscLayout = new QVBoxLayout(misc);
    chBlockIndent = new QCheckBox(tr("Set block indent"));
    rbIndentTab = new QRadioButton(tr("Set to a tab"));
    rbIndentSpaces = new QRadioButton(tr("Set to spaces:"));
    seIndentSpaces = spin300(4);
    chStripSpaces = new QCheckBox(tr("Trim trailing spaces"));
    chRemoveComments = new QCheckBox(tr("Remove comments"));
    miscLayout->addWidget(chBlockIndent);
    miscLayout->addWidget(rbIndentTab);
    auto *spaces = new QHBoxLayout;
    spaces->addWidget(rbIndentSpaces);
    spaces->addWidget(seIndentSpaces);
    spaces->addStretch();
    miscLayout->addLayout(spaces);
    miscLayout->addWidget(chStripSpaces);
    miscLayout->addWidget(chRemoveComments);
    miscLayout->addStretch();
    Pages->addTab(misc, tr("Misc"));

    // The editor's own indent is the starting point. It stays in place when the configuration has
    // no usable "block-indent".
    const foundation::TSettingsOptions &o = foundation::Options.Settings;
    (o.TabsToSpaces ? rbIndentSpaces : rbIndentTab)->setChecked(true);
    seIndentSpaces->setValue(o.BlockIndent);
    // Needs all controls to exist with their defaults set. It also precedes the connections below,
    // so control changes made while loading don't call callRefresh() once per control.
    loadSettings();

    // The search covers only descendants of the dialog, so it has to follow the addTab() calls.
    // "Activate Preview" belongs to the base class and is left out, since it is no formatting
    // option.
    for (QCheckBox *c : findChildren<QCheckBox *>())
        if (c != chAutomaticRefresh)
            connect(c, &QCheckBox::toggled, this, [this] { callRefresh(); });
    for (QComboBox *c : findChildren<QComboBox *>())
        connect(c, &QComboBox::currentIndexChanged, this, [this] { callRefresh(); });
    for (QSpinBox *s : {seLinesBetweenRulesets, seIndentSpaces})
        connect(s, &QSpinBox::valueChanged, this, [this] { callRefresh(); });
    // Both radio buttons have the same parent and exclude each other, so a switch toggles both.
    // Connecting one gives a single refresh per switch.
    connect(rbIndentTab, &QRadioButton::toggled, this, [this] { callRefresh(); });
}

// Disabling a control keeps its value, so the numbers reappear when the box is ticked again. The
// number of spaces needs both the block indent box and the "spaces" choice.
void TfmCSSBeautyCssComb::applyEnabling()
{
    rbIndentTab->setEnabled(chBlockIndent->isChecked());
    rbIndentSpaces->setEnabled(chBlockIndent->isChecked());
    seIndentSpaces->setEnabled(chBlockIndent->isChecked() && rbIndentSpaces->isChecked());
    seLinesBetweenRulesets->setEnabled(chLinesBetweenRulesets->isChecked());
}

void TfmCSSBeautyCssComb::readSettings()
{
    // A missing key yields an undefined value, which the helpers below tell apart from false, zero
    // or an empty string.
    const auto key = [this](const char *Name) { return JSON.value(QLatin1String(Name)); };
    // A missing key or a value that is not a boolean clears the box.
    const auto flag = [&](QCheckBox *Box, const char *Name) {
        Box->setChecked(key(Name).toBool());
    };
    // Finds the item for the stored value. For example, "upper" under "color-case" equals
    // caseValues()[2] and selects item 2.
    const auto pick = [&](QComboBox *Combo, const char *Name) {
        const QJsonValue v = key(Name);
        const TComboValues &values = *comboValues().at(Combo);
        // Stays -1 when the file holds a value no item stands for. The combo then shows no
        // selection, and choice() writes no key for it.
        int index = -1;
        if (v.isUndefined())
            index = 0;
        for (size_t i = 1; index < 0 && i < values.size(); ++i)
            if (values[i] == v)
                index = int(i);
        Combo->setCurrentIndex(index);
    };

    flag(chRemoveEmptyRulesets, "remove-empty-rulesets");
    pick(cbSpaceBeforeOpeningBrace, "space-before-opening-brace");
    pick(cbSpaceAfterOpeningBrace, "space-after-opening-brace");
    pick(cbSpaceBeforeClosingBrace, "space-before-closing-brace");
    const QJsonValue lines = key("lines-between-rulesets");
    // The presence of the key ticks the box, not its value: a stored 0 gives a ticked box with 0
    // lines.
    chLinesBetweenRulesets->setChecked(!lines.isUndefined());
    // With the box unticked, the second key still restores the number last shown. If neither key
    // exists, the constructor's 1 remains.
    if (!lines.isUndefined())
        seLinesBetweenRulesets->setValue(lines.toInt());
    else if (key("-mirovel-lines-between-rulesets-index").isDouble())
        seLinesBetweenRulesets->setValue(key("-mirovel-lines-between-rulesets-index").toInt());

    pick(cbElementCase, "element-case");
    pick(cbSpaceBeforeSelectorDelimiter, "space-before-selector-delimiter");
    pick(cbSpaceAfterSelectorDelimiter, "space-after-selector-delimiter");
    pick(cbSpaceBeforeCombinator, "space-before-combinator");
    pick(cbSpaceAfterCombinator, "space-after-combinator");

    flag(chAlwaysSemicolon, "always-semicolon");
    // The choice is restored from the index key alone; the "sort-order" list is not compared with
    // the presets. A missing index gives 0, "Don't sort", and an out-of-range 7 becomes 3.
    cbSortOrder->setCurrentIndex(qBound(0, key("-mirovel-sort-order-index").toInt(), 3));
    chSortOrderFallback->setChecked(key("sort-order-fallback").toString() == QLatin1String("abc"));
    pick(cbSpaceBeforeColon, "space-before-colon");
    pick(cbSpaceAfterColon, "space-after-colon");
    pick(cbSpaceBetweenDeclarations, "space-between-declarations");

    pick(cbColorCase, "color-case");
    pick(cbColorShorthand, "color-shorthand");
    pick(cbLeadingZero, "leading-zero");
    flag(chUnitlessZero, "unitless-zero");

    const QJsonValue indent = key("block-indent");
    if (indent.isString() && indent.toString() == QLatin1String("\t")) {
        chBlockIndent->setChecked(true);
        rbIndentTab->setChecked(true);
    } else if (indent.isString() && isBlanks(indent.toString())) {
        // The length of the string is the number of spaces: two blanks set the spin box to 2, an
        // empty string sets it to 0.
        chBlockIndent->setChecked(true);
        rbIndentSpaces->setChecked(true);
        seIndentSpaces->setValue(int(indent.toString().size()));
    } else {
        // Reached when the key is missing or holds something else, such as two tabs. Only the
        // check box is set here; the tab or spaces choice and the number keep the editor's
        // defaults.
        chBlockIndent->setChecked(key("-mirovel-default-block-indent").toBool());
    }
    pick(cbQuotes, "quotes");
    flag(chStripSpaces, "strip-spaces");
    flag(chVendorPrefixAlign, "vendor-prefix-align");
    flag(chRemoveComments, "remove-comments");
}

// Reads the controls, not JSON, so it reflects unsaved changes. Disabled controls are read like
// enabled ones.
TOrderedJson TfmCSSBeautyCssComb::writeSettings() const
{
    TOrderedJson out;
    // An unticked box is written as an explicit false, whereas choice() leaves out the key of a
    // "Don't change" item.
    const auto flag = [&](const char *Name, const QCheckBox *Box) {
        out.push_back({QLatin1String(Name), Box->isChecked()});
    };
    const auto choice = [&](const char *Name, const QComboBox *Combo) {
        const TComboValues &values = *comboValues().at(Combo);
        const int i = Combo->currentIndex();
        // Covers both a combo without a selection (-1) and the undefined value at index 0.
        if (i >= 0 && i < int(values.size()) && !values[size_t(i)].isUndefined())
            out.push_back({QLatin1String(Name), values[size_t(i)]});
    };

    flag("remove-empty-rulesets", chRemoveEmptyRulesets);
    choice("space-before-opening-brace", cbSpaceBeforeOpeningBrace);
    choice("space-after-opening-brace", cbSpaceAfterOpeningBrace);
    choice("space-before-closing-brace", cbSpaceBeforeClosingBrace);
    if (chLinesBetweenRulesets->isChecked())
        out.push_back({QStringLiteral("lines-between-rulesets"), seLinesBetweenRulesets->value()});
    // Written even when the box is clear, so that readSettings() can restore the number.
    out.push_back(
        {QStringLiteral("-mirovel-lines-between-rulesets-index"), seLinesBetweenRulesets->value()});
    choice("element-case", cbElementCase);
    choice("space-before-selector-delimiter", cbSpaceBeforeSelectorDelimiter);
    choice("space-after-selector-delimiter", cbSpaceAfterSelectorDelimiter);
    choice("space-before-combinator", cbSpaceBeforeCombinator);
    choice("space-after-combinator", cbSpaceAfterCombinator);
    flag("always-semicolon", chAlwaysSemicolon);

    const int sort = cbSortOrder->currentIndex();
    // Starts undefined, so "Don't sort" writes no "sort-order". An empty array is not undefined:
    // "Sort alphabetically" does write the key, with a list that names no property.
    QJsonValue order = kOmit;
    if (sort == 1)
        order = QJsonArray();
    else if (sort == 2)
        order = presetSortOrder(QStringLiteral("csscomb.json"));
    else if (sort == 3)
        order = presetSortOrder(QStringLiteral("zen.json"));
    // A preset that could not be read also leaves the order undefined. The key is then skipped,
    // but the index below still records the user's choice.
    if (!order.isUndefined())
        out.push_back({QStringLiteral("sort-order"), order});
    // No selection is -1 and is stored as 0, the same as "Don't sort".
    out.push_back({QStringLiteral("-mirovel-sort-order-index"), qMax(0, sort)});
    // With "Don't sort" or no selection the fallback is written whatever the box says; for the
    // other three items the box decides.
    if (chSortOrderFallback->isChecked() || sort <= 0)
        out.push_back({QStringLiteral("sort-order-fallback"), QStringLiteral("abc")});

    choice("space-before-colon", cbSpaceBeforeColon);
    choice("space-after-colon", cbSpaceAfterColon);
    choice("space-between-declarations", cbSpaceBetweenDeclarations);
    choice("color-case", cbColorCase);
    choice("color-shorthand", cbColorShorthand);
    choice("leading-zero", cbLeadingZero);
    flag("unitless-zero", chUnitlessZero);
    // When the box is clear neither "block-indent" nor "tab-size" is written.
    if (chBlockIndent->isChecked()) {
        if (rbIndentTab->isChecked()) {
            out.push_back({QStringLiteral("block-indent"), QStringLiteral("\t")});
        } else {
            // A value of 4 writes a string of four blanks and "tab-size" 4. Reading back uses only
            // the string's length, so the two have to come from the same spin box.
            out.push_back({QStringLiteral("block-indent"),
                           QString(seIndentSpaces->value(), QLatin1Char(' '))});
            out.push_back({QStringLiteral("tab-size"), seIndentSpaces->value()});
        }
    }
    choice("quotes", cbQuotes);
    flag("strip-spaces", chStripSpaces);
    flag("vendor-prefix-align", chVendorPrefixAlign);
    flag("remove-comments", chRemoveComments);
    return out;
}

void TfmCSSBeautyCssComb::runPreview(TJSExecuterResponseEvent Handler)
{
    // Handler is moved on and is empty or unspecified afterwards, so nothing here may use it after
    // the call. EditorExample is dereferenced and must already exist.
    RunCSSCombTool(1, std::move(Handler), *EditorExample, false);
}

} // namespace webtools

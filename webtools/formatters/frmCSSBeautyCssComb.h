#pragma once

// CSScomb's settings: its configuration keys as combo boxes, check boxes and
// spin edits over four pages, with the live preview of the shared dialog.

#include "webtools/formatters/formattersettings.h"

namespace webtools {

class TfmCSSBeautyCssComb : public TFormatterSettingsDialog {
public:
    explicit TfmCSSBeautyCssComb(QWidget *Parent = nullptr);

    // Rules
    QCheckBox *chRemoveEmptyRulesets;
    QComboBox *cbSpaceBeforeOpeningBrace, *cbSpaceAfterOpeningBrace, *cbSpaceBeforeClosingBrace;
    QCheckBox *chLinesBetweenRulesets;
    QSpinBox *seLinesBetweenRulesets;
    // Selectors
    QComboBox *cbElementCase, *cbSpaceBeforeSelectorDelimiter, *cbSpaceAfterSelectorDelimiter;
    QComboBox *cbSpaceBeforeCombinator, *cbSpaceAfterCombinator;
    // Declarations
    QCheckBox *chAlwaysSemicolon, *chSortOrderFallback, *chVendorPrefixAlign;
    QComboBox *cbSortOrder, *cbSpaceBeforeColon, *cbSpaceAfterColon, *cbSpaceBetweenDeclarations;
    // Values
    QComboBox *cbColorCase, *cbColorShorthand, *cbLeadingZero, *cbQuotes;
    QCheckBox *chUnitlessZero;
    // Misc
    QCheckBox *chBlockIndent, *chStripSpaces, *chRemoveComments;
    QRadioButton *rbIndentTab, *rbIndentSpaces;
    QSpinBox *seIndentSpaces;

protected:
    void applyEnabling() override;
    void readSettings() override;
    TOrderedJson writeSettings() const override;
    void runPreview(TJSExecuterResponseEvent Handler) override;
};

} // namespace webtools

#pragma once

// The Inspector panel: for the caret of the active document, the
// declarations of the CSS rule around it (in a style sheet, a <style> block
// or a style attribute) or the attributes of the HTML tag there, as rows of a
// property grid. Every property the definition files know has a row, declared
// or not; declarations and attributes they do not know get rows too, so
// nothing in the rule is hidden. A changed value is written straight into the
// rule or tag the rows were read from, as one undo step.

#include "webtools/inspector/inspectordefs.h"
#include "webtools/inspector/inspectortarget.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QToolBar;

namespace webtools {

class TInspectorGrid;
class TCompatStrip;

// What the rows of the grid carry besides their caption and value.
enum TInspectorRole {
    RoleKind = Qt::UserRole + 1, // TRowKind
    RoleHint,                    // the definition the row works with (a list row's resolved one)
    RoleDefinition,              // the definition as written
    RoleEditor,                  // TRowEditor
    RoleColorRow,                // the row paints a colour swatch
    RoleVendor,                  // a vendor-prefixed property
    RoleExtra,                   // a declaration or attribute the definitions do not know
    RoleReadOnly,                // a sub-row whose shorthand cannot be rebuilt from them
    RoleDeclared,                // the value comes from the document
    RoleGroupId,                 // a category row's group id
};
enum class TRowKind { Category, Editor };

class TpnInspector : public QWidget {
    Q_OBJECT
public:
    explicit TpnInspector(QWidget *Parent = nullptr);
    ~TpnInspector() override;
    // Wide enough for a caption and a value even before the first rows
    // exist, so the dock does not open as a sliver.
    QSize sizeHint() const override { return QSize(280, 400); }

    // ---- components ----
    QToolBar *Toolbar;
    QAction *btnSort;
    QLabel *TitlePanel;
    // Says what the caret is on where that has nothing to edit (the
    // document type declaration), in place of an empty grid.
    QLabel *NotePanel;
    TInspectorGrid *Inspector;
    QStandardItemModel *Model;
    TCompatStrip *PanelCSS;
    QTimer *Timer;
    QTimer *TimerResized;

    // ---- state ----
    QString CurrentItem; // the tag the rows were built for (empty in CSS mode)
    int CurrentType = 0; // 0 nothing, 1 HTML tag, 3 CSS declarations
    bool LockMain = false;
    bool LockReload = false;
    TNumberTypes NumberTypes = DefaultNumberTypes();
    QString csstatus[6];
    bool FlagCSSButtonClick = false;
    QStringList FExpandedItems;
    QString ValueString; // the style attribute while its declarations show
    QList<QStandardItem *> ColorRows;
    bool FlagCSSValueMode = false;
    // The rule or tag the rows were read from.
    TInspectorTarget Target;

    // ---- loading ----
    // The rule around Pos (0-based) of Text; Base is Text's place in the
    // document (Text may be a piece of it). InHtml: Text is "{" + a style
    // attribute + "}" and the target stays the tag.
    void TryLoadCSS(const QString &Text, int Pos, bool InHtml, qint64 Base = 0);
    // The tag at the caret, from the active document's caret cache.
    void TryLoadHTMLTag(const QString &Text, qint64 Base = 0);
    // True when the rows were built anew (another tag, or CSS after a tag).
    bool LoadInspector(const QString &AName, int AType, const QString &Text);
    void ClearInspector();
    void HideInspector();
    void FillValues(const QStringList &Params, const QString &ParamToSelect,
                    const QString &ValueToSelect);

    // ---- values ----
    // A value for a row, as the user gives it: the row's new value is
    // written into the document (nothing when it is the value it has).
    void PostValue(const QModelIndex &Index, const QString &Value);
    // The focused row takes Value and writes it.
    void ForcePostEditor(const QString &Value);
    void InspectorEditValueChanged(QStandardItem *Row, const QString &Value);
    // Adds or takes away "!important" on a row's declaration.
    void ToggleImportant(const QModelIndex &Index);
    // The style attribute of the focused row as rows of its own.
    void StyleButtonClick();
    void btnSortClick();

    // The entries of a list row's drop-down (choosers only where their
    // dialog is there), and what choosing one writes.
    std::vector<TListEntry> ListEntriesFor(const QModelIndex &Index);
    bool RunChooser(const QModelIndex &Index, const QString &Token, QString &Value);
    // Whether the row's button has a dialog behind it, and running it.
    bool HasButton(const QModelIndex &Index) const;
    bool RunButton(const QModelIndex &Index, QString &Value);
    // The value a keyword chosen from a list writes ("!important" kept).
    QString ListChoiceValue(const QModelIndex &Index, const QString &Keyword) const;

    // ---- rows ----
    // The first editor row of that caption (a top-level or group row; with
    // Parent, a sub-row of that property); null when none.
    QStandardItem *FindRow(const QString &Caption, const QString &Parent = QString()) const;
    QString RowValue(const QString &Caption, const QString &Parent = QString()) const;
    QModelIndex ValueIndex(const QStandardItem *Row) const;
    static QStandardItem *RowItem(const QModelIndex &Index);
    // Captions of the category rows, in order.
    QStringList Categories() const;
    QStandardItem *FocusedRow() const;

    // The compatibility strip of the focused property.
    void InspectorChangeNode();

signals:
    // After a value was written into the document, or refused.
    void ValueWritten(const QString &Name, const QString &Value);
    void WriteRefused(const QString &Name);

protected:
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    // ClearInspector, and a word on the declaration when the caret is on
    // the document type declaration of Text (Base: Text's place).
    void clearForCaret(const QString &Text, qint64 Base);
    void loadCssBlock(const QString &Text, int Pos, bool InHtml, qint64 Base, bool Search);
    void BuildCssRows();
    void BuildHtmlRows();
    QStandardItem *AddPropertyRow(const TRowDef &Def, QStandardItem *Parent);
    QStandardItem *AddCategory(const QString &Id, const QString &Caption);
    QStandardItem *ParentFor(const QString &Group) const;
    void FillRow(QStandardItem *Row, const QString &Value, bool Declared);
    void SplitInto(QStandardItem *Property);
    void ClearExtraRows();
    void AddExtraRow(const QString &Name, const QString &Value);
    void FocusRow(QStandardItem *Row);
    void RememberExpanded();
    void RefreshFromTarget(const QString &Name, const QString &Value);
    void ReloadFromCaret();
    void TimerTimer();
    bool WriteDeclaration(const QString &Name, const QString &Value);
    bool WriteAttribute(const QString &Name, const QString &Value, bool Remove);
    void SetTarget(TInspectorTarget::TKind Kind, qint64 Start, const QString &Text, int Open);
    void TargetFormGone();
    QString ClassesAndIds(bool Ids) const;

    // Rows by lower-case caption (top-level and group rows only).
    QHash<QString, QStandardItem *> FRowsByName;
    QString FBuiltProfile;
    bool FHasCompat = false;
    // The tag the rows of a style attribute belong to.
    QString FStyleTag;
    QPointer<QObject> FWatchedForm;
    int FQuietExpansion = 0;
};

// The panel in use (made by the tool-panel code); null until then.
TpnInspector *pnInspector();
TpnInspector *CreateInspectorPanel(QWidget *Parent);

} // namespace webtools

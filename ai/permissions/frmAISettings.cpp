/*
 * Shows and edits the tool permission levels and the master switch kept in
 * foundation::Options.Tools, and reports them as a status text or per tool name. The dialog copies
 * the options into its check boxes when it is built and writes them back in accept(), so Cancel
 * leaves them untouched. Each level is spread over two boxes, and pairsOf ties both to the option
 * they stand for, so loading, saving and enabling walk the same four rows.
 */
#include "ai/permissions/frmAISettings.h"

#include "ai/models/aimodels.h"
#include "ai/models/aitools.h"
#include "foundation/constants.h"
#include "foundation/stringsu.h"
#include "shell/common/mz_forms.h"

#include <QCheckBox>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace ai {

namespace {

struct TPair {
    QCheckBox *Group;
    QCheckBox *Ask;
    int *Level;
};

// The pointers lead into the dialog and the options, and the boxes must exist already, so this may
// be called only after the constructor's make() calls. The Browse level belongs to the "List
// files" row.
std::array<TPair, 4> pairsOf(TfmAISettings &D)
{
    auto &t = foundation::Options.Tools;
    return {{{D.chkListFiles, D.chkListFilesAsk, &t.AIToolsBrowsePermission},
             {D.chkReadFiles, D.chkReadFilesAsk, &t.AIToolsReadPermission},
             {D.chkSearchFiles, D.chkSearchFilesAsk, &t.AIToolsSearchPermission},
             {D.chkWriteFiles, D.chkWriteFilesAsk, &t.AIToolsWritePermission}}};
}

void SetBoxesForLevel(QCheckBox *Group, QCheckBox *Ask, int Level)
{
    switch (Level) {
    case 0:
        Group->setChecked(false);
        Ask->setChecked(false);
        Ask->setEnabled(false);
        break;
    case 1:
        Group->setChecked(true);
        Ask->setChecked(true);
        Ask->setEnabled(true);
        break;
    case 2:
        Group->setChecked(true);
        Ask->setChecked(false);
        Ask->setEnabled(true);
        break;
    // An unexpected level leaves the boxes as they are. In a new dialog both are checked, so a
    // level of 3 would show as ask and be saved as 1.
    default:
        break;
    }
}

// Undoes SetBoxesForLevel: group off is 0 whatever Ask says, both on is 1, group on alone is 2.
int LevelOfBoxes(const QCheckBox *Group, const QCheckBox *Ask)
{
    if (!Group->isChecked())
        return 0;
    return Ask->isChecked() ? 1 : 2;
}

} // namespace

QString GetToolsStatusText()
{
    const auto &t = foundation::Options.Tools;
    const TToolPermissions p = ToolPermissions();
    // The order decides the message: disabled tools win over an engine that cannot call them. Past
    // both tests at least one level is above 0, so the list of names cannot be empty.
    if (!t.AIEnableTools || p.AllOff())
        return foundation::strAllToolsDisabled;
    if (!ModelSupportsTools(t.AIEngine))
        return foundation::strToolsNotSupportedByEngine;
    QStringList names;
    if (p.Read > 0)
        names << foundation::strToolRead;
    if (p.Write > 0)
        names << foundation::strToolWrite;
    if (p.Search > 0)
        names << foundation::strToolSearch;
    if (p.Browse > 0)
        names << foundation::strToolBrowse;
    return foundation::strToolsPrefix + u' ' + names.join(QStringLiteral(", "));
}

int ToolPermissionLevel(const QString &Name)
{
    const TToolPermissions p = ToolPermissions();
    if (Name == QLatin1String("list_files") || Name == QLatin1String("glob"))
        return p.Browse;
    if (Name == QLatin1String("read_file"))
        return p.Read;
    if (Name == QLatin1String("search_content") || Name == QLatin1String("search_php_symbols"))
        return p.Search;
    if (Name == QLatin1String("write_entire_file") || Name == QLatin1String("apply_diff"))
        return p.Write;
    return -1;
}

TfmAISettings::TfmAISettings(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAISettings"));
    setWindowTitle(QStringLiteral("AI Settings"));
    auto *layout = new QVBoxLayout(this);
    chkDisableAITools = new QCheckBox(QStringLiteral("Disable AI Tools"), this);
    layout->addWidget(chkDisableAITools);
    gbPermissions = new QGroupBox(QStringLiteral("AI Tool Permissions"), this);
    auto *grid = new QGridLayout(gbPermissions);
    auto make = [&](int Row, const QString &Caption, QCheckBox *&Group, QCheckBox *&Ask) {
        Group = new QCheckBox(Caption, gbPermissions);
        Ask = new QCheckBox(QStringLiteral("Ask for permission"), gbPermissions);
        Group->setChecked(true);
        Ask->setChecked(true);
        grid->addWidget(Group, Row, 0);
        grid->addWidget(Ask, Row, 1);
        // clicked comes from the user, not from setChecked, so LoadPermissions does not set this
        // off. Group and Ask are references to members; capturing them by value copies the
        // pointers just assigned, which is why the connection follows the creation.
        connect(Group, &QCheckBox::clicked, this, [this, Group, Ask] {
            // Nothing to ask about for a group the model may not use.
            if (!Group->isChecked())
                Ask->setChecked(false);
            Ask->setEnabled(Group->isChecked() && !chkDisableAITools->isChecked());
        });
    };
    make(0, QStringLiteral("List files"), chkListFiles, chkListFilesAsk);
    make(1, QStringLiteral("Read files"), chkReadFiles, chkReadFilesAsk);
    make(2, QStringLiteral("Search files"), chkSearchFiles, chkSearchFilesAsk);
    make(3, QStringLiteral("Write files"), chkWriteFiles, chkWriteFilesAsk);
    layout->addWidget(gbPermissions);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(chkDisableAITools, &QCheckBox::clicked, this, &TfmAISettings::UpdateEnabledState);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Loading comes first because SetBoxesForLevel enables Ask by level alone; UpdateEnabledState
    // then greys it out again when all tools are disabled.
    LoadPermissions();
    UpdateEnabledState();
}

void TfmAISettings::showEvent(QShowEvent *Event)
{
    shell::CenterOnScreen(this);
    QDialog::showEvent(Event);
}

void TfmAISettings::LoadPermissions()
{
    chkDisableAITools->setChecked(!foundation::Options.Tools.AIEnableTools);
    for (const TPair &p : pairsOf(*this))
        SetBoxesForLevel(p.Group, p.Ask, *p.Level);
}

void TfmAISettings::SavePermissions()
{
    foundation::Options.Tools.AIEnableTools = !chkDisableAITools->isChecked();
    for (const TPair &p : pairsOf(*this))
        *p.Level = LevelOfBoxes(p.Group, p.Ask);
}

void TfmAISettings::UpdateEnabledState()
{
    const bool on = !chkDisableAITools->isChecked();
    gbPermissions->setEnabled(on);
    for (const TPair &p : pairsOf(*this)) {
        p.Group->setEnabled(on);
        p.Ask->setEnabled(on && p.Group->isChecked());
    }
}

void TfmAISettings::accept()
{
    SavePermissions();
    QDialog::accept();
}

bool ShowAIToolsDialog(QWidget *Parent)
{
    TfmAISettings dialog(Parent);
    return dialog.exec() == QDialog::Accepted;
}

// Leaves the four levels alone, so turning the tools back on restores the earlier choice.
void ToggleAIToolsDisabled()
{
    foundation::Options.Tools.AIEnableTools = !foundation::Options.Tools.AIEnableTools;
}

} // namespace ai

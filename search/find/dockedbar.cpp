/*
 * Builds the frame that a docked search bar fills in, and moves its match options to and from the
 * window that can take its place. Four checkable actions hold the options, and window boxes, saved
 * searches and saving all read or set those. A resize asks the derived bar which layout fits and
 * has it applied. Closing and undocking go out through the callbacks OnClose and OnUndock.
 */
#include "search/find/dockedbar.h"

#include "search/find/frmFind.h"

#include "foundation/constants.h"
#include "foundation/global.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace search {

TDockedSearchBar::TDockedSearchBar(const QString &HelpPage, TSearchDialogLayout Layout,
                                   QWidget *Parent)
    : QWidget(Parent), FLayout(Layout)
{
    FScroll = new QScrollArea(this);
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    MainContainerPanel = new QWidget;
    FScroll->setWidget(MainContainerPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FScroll);

    tbOptions = new QToolBar;
    cbMatchCase = CheckItem(tbOptions, QStringLiteral("Match case"), "cbMatchCase");
    cbWholeWord = CheckItem(tbOptions, QStringLiteral("Whole words"), "cbWholeWord");
    cbRegEx = CheckItem(tbOptions, QStringLiteral("Regex"), "cbRegEx");
    cbPresCase = CheckItem(tbOptions, QStringLiteral("Preserve case"), "cbPresCase");

    // These buttons and the options toolbar get no parent here: the derived bar has to place them,
    // and its layout then takes them over.
    btnUndock = new QToolButton;
    btnUndock->setText(QStringLiteral("Undock"));
    btnHelp = new QToolButton;
    btnHelp->setText(QStringLiteral("Help"));
    imgClose = new QToolButton;
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    imgClose->setAutoRaise(true);
    connect(imgClose, &QToolButton::clicked, this, [this] { CloseSearchPanel(); });
    connect(btnHelp, &QToolButton::clicked, this, [HelpPage] {
        QDesktopServices::openUrl(QUrl(foundation::ProductURLs.strURLHelp + HelpPage));
    });
    // The order counts: the setting is cleared before the panel closes, so OnClose already finds
    // it off, and the values are handed over after OnClose, so that callback must not delete the
    // bar.
    connect(btnUndock, &QToolButton::clicked, this, [this] {
        foundation::Options.Settings.FindDocked = false;
        CloseSearchPanel();
        HandValuesToWindow();
        if (OnUndock)
            OnUndock();
    });
}

QAction *TDockedSearchBar::CheckItem(QToolBar *Bar, const QString &Caption, const char *Name,
                                     bool Checked)
{
    QAction *a = Bar->addAction(Caption);
    a->setCheckable(true);
    a->setChecked(Checked);
    a->setObjectName(QLatin1String(Name));
    return a;
}

double TDockedSearchBar::DpiScale() const
{
    return logicalDpiY() / 96.0;
}

void TDockedSearchBar::MatchOptionsTo(const TMatchOptionBoxes &Boxes) const
{
    Boxes.MatchCase->setChecked(cbMatchCase->isChecked());
    Boxes.WholeWord->setChecked(cbWholeWord->isChecked());
    Boxes.Regex->setChecked(cbRegEx->isChecked());
    Boxes.PreserveCase->setChecked(cbPresCase->isChecked());
}

void TDockedSearchBar::MatchOptionsFrom(const TMatchOptionBoxes &Boxes)
{
    cbMatchCase->setChecked(Boxes.MatchCase->isChecked());
    cbWholeWord->setChecked(Boxes.WholeWord->isChecked());
    cbRegEx->setChecked(Boxes.Regex->isChecked());
    cbPresCase->setChecked(Boxes.PreserveCase->isChecked());
}

void TDockedSearchBar::SetOptionTargets(TFindFieldTargets &Targets)
{
    // The setters hold a pointer to this bar, so Targets must not be used once the bar is gone.
    Targets.SetPreserveCase = [this](bool B) { cbPresCase->setChecked(B); };
    Targets.SetRegex = [this](bool B) { cbRegEx->setChecked(B); };
    Targets.SetWholeWords = [this](bool B) { cbWholeWord->setChecked(B); };
    Targets.SetCaseSensitive = [this](bool B) { cbMatchCase->setChecked(B); };
}

void TDockedSearchBar::SaveSearchIn(TfmFind &Find, const QString &FindValue, bool HasReplace,
                                    const QString &ReplaceValue) const
{
    // The four options are bools in a row, so a swapped pair would still compile.
    Find.SaveSearch(FindValue, HasReplace, cbPresCase->isChecked(), cbRegEx->isChecked(),
                    cbWholeWord->isChecked(), cbMatchCase->isChecked(), ReplaceValue);
}

void TDockedSearchBar::CloseSearchPanel()
{
    if (OnClose)
        OnClose();
}

void TDockedSearchBar::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FApplying)
        return;
    // The height is first brought to 96 DPI: 300 pixels at 144 DPI count as 200. FLayout is not
    // set here, so ApplyLayout has to store the new layout, or later resizes would apply it again.
    const TSearchDialogLayout next =
        LayoutForClientHeight(int(Event->size().height() / DpiScale()));
    if (next != FLayout)
        ApplyLayout(next);
}

void TDockedSearchBar::keyPressEvent(QKeyEvent *Event)
{
    // Esc typed in a child arrives here only if that child ignored it. It is not passed to the
    // base class, so it goes no further up.
    if (Event->key() == Qt::Key_Escape) {
        CloseSearchPanel();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace search

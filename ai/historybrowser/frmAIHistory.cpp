/*
 * A modal dialog that lists the saved conversations, narrows them by title as the user types, and
 * loads or deletes the selected one. Each showing reads the folder into FConversations; FillList
 * filters that into FFilteredConversations and builds one list row per entry, in the same order.
 * selected() depends on this match to turn a row back into a conversation, so the two must change
 * together. A delegate draws the rows from the title, age and current mark stored in each item.
 * Buttons, double clicks and keys all end in btnLoadClick or btnDeleteClick.
 */
#include "ai/historybrowser/frmAIHistory.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aiseams.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "shell/common/mz_forms.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ai {

namespace {

// Item data that FillList stores and the delegate reads back: the finished age text, and whether
// the row is the chat's conversation.
constexpr int kAgeRole = Qt::UserRole + 1;
constexpr int kCurrentRole = Qt::UserRole + 2;

// Title on the left (bold for the conversation in the chat), age on the
// right; a title that would run into the age ends in "...".
class THistoryItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // Six pixels above the font height leave room for the two that paint takes off at the top
        // and at the bottom.
        s.setHeight(std::max(s.height(), Option.fontMetrics.height() + 6));
        // Rows are as wide as the list: a long title is cut short with "..."
        // so that its age stays in sight.
        s.setWidth(1);
        return s;
    }
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        // Option is const, so a copy is filled with the item's font, palette and state. The base
        // paint is never called; background, texts and focus frame are all drawn here.
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const bool selected = opt.state & QStyle::State_Selected;
        Painter->save();
        Painter->fillRect(opt.rect,
                          opt.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        Painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString age = Index.data(kAgeRole).toString();
        QFont regular = opt.font;
        // The age is measured in the same non-bold font it is drawn with, otherwise the room left
        // for the title would be wrong.
        regular.setBold(false);
        const QFontMetrics ageMetrics(regular);
        const int ageWidth = ageMetrics.horizontalAdvance(age);
        const QRect r = opt.rect.adjusted(4, 2, -4, -2);
        Painter->setFont(regular);
        Painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, age);
        QFont titleFont = opt.font;
        titleFont.setBold(Index.data(kCurrentRole).toBool());
        const QFontMetrics titleMetrics(titleFont);
        QString title = Index.data(Qt::DisplayRole).toString();
        // The 16 is the margin of 4 on each side plus a gap of 8 between title and age. In a row
        // 480 wide with an age of 50, room is 414: the title ends by 418 and the age starts at
        // 426.
        const int room = opt.rect.width() - ageWidth - 16;
        if (titleMetrics.horizontalAdvance(title) > room) {
            // Characters go from the end until the rest fits together with the dots. In a very
            // narrow row the title runs empty, which ends the loop, and the dots alone are drawn.
            while (!title.isEmpty() &&
                   titleMetrics.horizontalAdvance(title + QStringLiteral("...")) > room)
                title.chop(1);
            title += QStringLiteral("...");
        }
        Painter->setFont(titleFont);
        Painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, title);
        Painter->restore();
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies just the part common to all style options, such as rectangle, state and
            // palette; the background colour belongs to the focus option and is set separately.
            focus.QStyleOption::operator=(opt);
            focus.backgroundColor =
                opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            // The option may carry no widget; the application's style then draws the frame.
            const QWidget *w = opt.widget;
            (w ? w->style() : QApplication::style())
                ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, Painter, w);
        }
    }
};

} // namespace

TfmAIHistory::TfmAIHistory(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAIHistory"));
    setWindowTitle(QStringLiteral("AI Chat History"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(500, 400);
    auto *label = new QLabel(QStringLiteral("Search:"), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    // The list is kept from the conversations' titles alone; the text says so.
    edtSearch->setPlaceholderText(QStringLiteral("Words of a conversation's title"));
    edtSearch->setClearButtonEnabled(true);
    label->setBuddy(edtSearch);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    // Lets the view measure one row for all, which holds because sizeHint does not depend on the
    // title's length.
    List->setUniformItemSizes(true);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setItemDelegate(new THistoryItemDelegate(List));
    // Sends the list's key presses through eventFilter before the list itself handles them.
    List->installEventFilter(this);
    btnLoad = new QPushButton(QStringLiteral("Load"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    // As the default button it also answers Enter in the search box, but only while a row is
    // selected, since it is disabled otherwise.
    btnLoad->setDefault(true);
    btnLoad->setEnabled(false);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *search = new QHBoxLayout;
    search->addWidget(label);
    search->addWidget(edtSearch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);

    // Each change of the text filters the conversations already in memory; the folder is not read
    // again.
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { FillList(); });
    // The current row moves before the selection does: follow the selection.
    connect(List, &QListWidget::itemSelectionChanged, this, [this] { EnableButtons(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { btnLoadClick(); });
    connect(btnLoad, &QPushButton::clicked, this, &TfmAIHistory::btnLoadClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmAIHistory::btnDeleteClick);
    // Closing rejects the dialog, so ShowAIHistory leaves the chat panel as it is.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmAIHistory::showEvent(QShowEvent *Event)
{
    // The list is read on every showing rather than in the constructor, and before the base class
    // handles the event.
    shell::CenterOnScreen(this);
    LoadConversationList();
    QDialog::showEvent(Event);
}

void TfmAIHistory::LoadConversationList()
{
    FConversations = LoadConversations(ConversationFolder());
    FCurrentConversationFile = foundation::Options.Tools.AICurrentConversationFile;
    FillList();
}

void TfmAIHistory::FillList()
{
    // Row n of the list stands for entry n of this filtered list. Sorting or hiding rows in the
    // widget alone would make selected() return the wrong conversation.
    FFilteredConversations = FilterConversations(FConversations, edtSearch->text());
    List->setUpdatesEnabled(false);
    List->clear();
    // One time for the whole fill, so that all ages are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const TConversationItem &c : FFilteredConversations) {
        auto *item = new QListWidgetItem(c.Title, List);
        item->setData(kAgeRole, RelativeAge(c.StartTime, now));
        // The option holds a bare file name and the item a full path, so only the name part is
        // compared.
        item->setData(kCurrentRole, QFileInfo(c.FileName).fileName() == FCurrentConversationFile &&
                                        !FCurrentConversationFile.isEmpty());
        item->setToolTip(c.Title);
    }
    List->setUpdatesEnabled(true);
    // The new rows start unselected, so this switches Load and Delete off until a row is picked.
    EnableButtons();
}

void TfmAIHistory::EnableButtons()
{
    const bool any = selected() != nullptr;
    btnLoad->setEnabled(any);
    btnDelete->setEnabled(any);
}

const TConversationItem *TfmAIHistory::selected() const
{
    const int row = List->currentRow();
    // A row can be current without being selected, and then counts as no choice. The range checks
    // come first so that item(row) is not null when it is asked. The returned pointer goes into
    // FFilteredConversations and is good only until the next FillList.
    if (row < 0 || row >= FFilteredConversations.size() || !List->item(row)->isSelected())
        return nullptr;
    return &FFilteredConversations.at(row);
}

bool TfmAIHistory::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == List && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        EnableButtons();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selected()) {
            btnLoadClick();
            // Returning true ends the key press here; passed on, Enter could reach the dialog and
            // press the default Load button as well.
            return true;
        }
        if (key == Qt::Key_Delete && selected() && btnDelete->isEnabled()) {
            btnDeleteClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmAIHistory::btnLoadClick()
{
    const TConversationItem *item = selected();
    if (!item)
        return;
    QString error;
    if (!LoadConversationIntoChat(item->FileName, &error)) {
        foundation::ShowMessage(QStringLiteral("Error loading conversation: ") + error,
                                foundation::MessageKind::Error, QString());
        // After a failure the dialog stays open, so another conversation can be chosen.
        return;
    }
    accept();
}

void TfmAIHistory::btnDeleteClick()
{
    const TConversationItem *item = selected();
    if (!item)
        return;
    // No is the preset answer, and anything but Yes leaves the file alone.
    if (foundation::AskQuestion(QStringLiteral("Delete this conversation?"),
                                foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                                foundation::PromptAnswer::No,
                                QString()) != foundation::PromptAnswer::Yes)
        return;
    // A copy, because item points into the filtered list that FillList replaces below.
    const QString file = item->FileName;
    QString error;
    if (!DeleteConversation(file, &error)) {
        foundation::ShowMessage(QStringLiteral("Error deleting conversation: ") + error,
                                foundation::MessageKind::Error, QString());
        return;
    }
    // DeleteConversation clears the option when it named this file, so the dialog's copy is taken
    // anew before the rows are marked.
    FCurrentConversationFile = foundation::Options.Tools.AICurrentConversationFile;
    // Removing the entry from memory avoids a new folder scan and keeps the order; FillList then
    // applies the search text still in the box.
    FConversations.erase(
        std::remove_if(FConversations.begin(), FConversations.end(),
                       [&](const TConversationItem &c) { return c.FileName == file; }),
        FConversations.end());
    FillList();
}

void ShowAIHistory(QWidget *Owner)
{
    TfmAIHistory dialog(Owner);
    // The dialog is accepted by btnLoadClick after a successful load, so the panel comes up with
    // the conversation already in it.
    if (dialog.exec() == QDialog::Accepted)
        ShowAIChatPanel(true);
}

} // namespace ai

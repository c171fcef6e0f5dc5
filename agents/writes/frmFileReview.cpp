/*
 * Shows the current and the proposed text of a file side by side in a modal dialog and turns the
 * user's choice into a TReviewResult. TDialogReview, handed out by MakeReviewDialog, builds the
 * dialog on the stack, runs its event loop and copies the result out before the dialog is
 * destroyed. The button handlers fill FResult first and end the dialog afterwards, so a dialog
 * closed in another way still carries the default outcome, Denied.
 */
#include "agents/writes/frmFileReview.h"

#include "agents/tools/toolfiles.h"
#include "ai/preview/frmAIPreview.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace agents {

// All widgets and layouts end up owned by the dialog, so nothing here is deleted by hand. The
// pointers kept in members stay valid as long as the dialog lives.
TfrmFileReview::TfrmFileReview(const TReviewRequest &Request, QWidget *Parent) : QDialog(Parent)
{
    const bool IsNewFile = Request.IsNewFile;
    setWindowTitle((IsNewFile ? tr("Review new file: %1") : tr("Review changes: %1"))
                       .arg(ShownPath(Request.DisplayName)));
    setObjectName(QStringLiteral("frmFileReview"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    FBefore = new QPlainTextEdit(this);
    FBefore->setObjectName(QStringLiteral("BeforeEdit"));
    FBefore->setReadOnly(true);
    FBefore->setLineWrapMode(QPlainTextEdit::NoWrap);
    FBefore->setFont(mono);
    // For a new file the left side stays empty, whatever Before holds.
    FBefore->setPlainText(IsNewFile ? QString() : Request.Before);

    FProposed = new QPlainTextEdit(this);
    FProposed->setObjectName(QStringLiteral("ProposedEdit"));
    FProposed->setLineWrapMode(QPlainTextEdit::NoWrap);
    FProposed->setFont(mono);
    FProposed->setPlainText(Request.Proposed);

    // The two sides scroll together, so the same region stays in view.
    connect(FBefore->verticalScrollBar(), &QScrollBar::valueChanged, FProposed->verticalScrollBar(),
            &QScrollBar::setValue);
    // The two connections form a circle that ends by itself: a scroll bar emits valueChanged only
    // when its value really changes.
    connect(FProposed->verticalScrollBar(), &QScrollBar::valueChanged, FBefore->verticalScrollBar(),
            &QScrollBar::setValue);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(IsNewFile ? tr("New file") : tr("Current text"), this));
    left->addWidget(FBefore);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Proposed text (you may edit it before accepting)"), this));
    right->addWidget(FProposed);
    auto *sides = new QHBoxLayout;
    sides->addLayout(left);
    sides->addLayout(right);

    FMessage = new QLineEdit(this);
    FMessage->setObjectName(QStringLiteral("MessageEdit"));
    FMessage->setPlaceholderText(tr("Message to the AI when denying (optional)"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *accept = buttons->addButton(tr("Accept"), QDialogButtonBox::AcceptRole);
    QPushButton *deny = buttons->addButton(tr("Deny"), QDialogButtonBox::RejectRole);
    QPushButton *denyMsg =
        buttons->addButton(tr("Deny with message"), QDialogButtonBox::ActionRole);
    accept->setObjectName(QStringLiteral("AcceptButton"));
    deny->setObjectName(QStringLiteral("DenyButton"));
    denyMsg->setObjectName(QStringLiteral("DenyMessageButton"));
    // Each click goes straight to its handler; the box's own accepted and rejected signals are not
    // connected. A handler has to set FResult before the dialog ends.
    connect(accept, &QPushButton::clicked, this, &TfrmFileReview::AcceptChange);
    connect(deny, &QPushButton::clicked, this, &TfrmFileReview::DenyChange);
    connect(denyMsg, &QPushButton::clicked, this, &TfrmFileReview::DenyWithMessage);
    FDenyMessage = denyMsg;
    // The two widgets are hidden, not left out, so MessageEdit() and DenyMessageButton() never
    // return null after construction.
    if (Request.HideDenyWithMessage) {
        denyMsg->hide();
        FMessage->hide();
    }

    auto *layout = new QVBoxLayout(this);
    // The name alone does not say where the file is: the whole path does.
    if (!Request.FullPath.isEmpty()) {
        // Elided when long: a deep path must not widen the window past the
        // screen, where its buttons would be out of reach.
        auto *target = new ai::TPathLabel(this);
        target->setPath(tr("File: %1").arg(ShownPath(Request.FullPath)));
        target->setObjectName(QStringLiteral("TargetLabel"));
        layout->addWidget(target);
    }
    // The stretch of 1 gives spare height to the two editors.
    layout->addLayout(sides, 1);
    layout->addWidget(FMessage);
    layout->addWidget(buttons);
    resize(1000, 640);
    ai::KeepWithinScreen(*this);
}

// Takes the text from the editor rather than from the request, so the user's edits are part of
// what is accepted.
void TfrmFileReview::AcceptChange()
{
    FResult.Outcome = TReviewOutcome::Accepted;
    FResult.Text = FProposed->toPlainText();
    accept();
}

void TfrmFileReview::DenyChange()
{
    FResult.Outcome = TReviewOutcome::Denied;
    reject();
}

// Blanks around the message are dropped. A message of blanks only becomes empty, yet the outcome
// stays DeniedWithMessage.
void TfrmFileReview::DenyWithMessage()
{
    FResult.Outcome = TReviewOutcome::DeniedWithMessage;
    FResult.Message = FMessage->text().trimmed();
    reject();
}

namespace {

// CRLF pairs go first: replacing single CRs first would turn "a\r\nb" into "a\n\nb", with one line
// too many.
QString toLf(QString S)
{
    S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    S.replace(u'\r', u'\n');
    return S;
}

class TDialogReview : public TFileReview {
public:
    TReviewResult Review(const TReviewRequest &Request) override
    {
        // Without a widget application nobody can answer: the change is denied.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return {};
        TfrmFileReview dlg(Request, QApplication::activeWindow());
        if (Request.Observer)
            Request.Observer(&dlg);
        // Runs once exec() has started its event loop. With the dialog as context object the call
        // is dropped if the dialog is gone, so the captured reference cannot dangle.
        QTimer::singleShot(0, &dlg, [&dlg] { ai::KeepWithinScreen(dlg); });
        dlg.exec();
        if (Request.Observer)
            Request.Observer(nullptr);
        TReviewResult r = dlg.Result();
        // The editor gives LF breaks; an unchanged proposal keeps its own.
        if (r.Outcome == TReviewOutcome::Accepted && r.Text == toLf(Request.Proposed))
            r.Text = Request.Proposed;
        // An untouched "a\r\nb" comes back from the editor as "a\nb", equals the converted
        // proposal and leaves as "a\r\nb". After an edit the two differ, and the text leaves with
        // LF breaks throughout.
        return r;
    }
};

} // namespace

std::shared_ptr<TFileReview> MakeReviewDialog()
{
    return std::make_shared<TDialogReview>();
}

} // namespace agents

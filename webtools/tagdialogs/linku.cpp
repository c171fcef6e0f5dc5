/*
 * Edits an a element as one of three kinds: a web address, a mail address with a subject, or a
 * bookmark that is either created or linked to. The tab bar and the page stack share one index,
 * and that index decides which fields Prepare fills and BuildAnswer reads. Prepare lists the
 * document's anchors and, when replacing, picks the tab from the element's href before spreading
 * the attributes over the fields. BuildAnswer writes the opening tag to TextBuffA, with a closing
 * tag or a remove tag in TextBuffB.
 */
#include "webtools/tagdialogs/linku.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace webtools {

// Collects the first id or name value of a tag, in document order and without repeats. Tags with
// id="top", name='top' and id=end give "top" and "end". The comparison for repeats is
// case-sensitive, though the attribute names match in either case.
QStringList DocumentAnchors(const QString &Text)
{
    // Static, so the pattern is compiled once. The blank required before id or name keeps an
    // attribute such as data-id from matching.
    static const QRegularExpression re(
        QStringLiteral(
            "<[A-Za-z][^<>]*?\\s(?:id|name)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = re.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Only one of the three groups can take part in a match: double-quoted, single-quoted or
        // bare value. The others come back empty, and an empty value is not listed.
        QString v = m.captured(1);
        if (v.isEmpty())
            v = m.captured(2);
        if (v.isEmpty())
            v = m.captured(3);
        if (!v.isEmpty() && !out.contains(v))
            out << v;
    }
    return out;
}

TLinkForm::TLinkForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Hyperlink"));
    auto *top = new QVBoxLayout(this);
    // Tabs and stacked pages are separate widgets joined only by position: 0 is the address, 1 the
    // mail, 2 the bookmark. Pages must be added in this same order, as Prepare and BuildAnswer use
    // the numbers directly.
    TabControl = new QTabBar(this);
    TabControl->addTab(tr("URL Hyperlink"));
    TabControl->addTab(tr("E-mail Hyperlink"));
    TabControl->addTab(tr("Bookmark Hyperlink"));
    top->addWidget(TabControl);
    Notebook = new QStackedWidget(this);
    top->addWidget(Notebook);

    auto *urlPage = new QWidget;
    auto *urlLayout = new QVBoxLayout(urlPage);
    auto *urlRow = new QHBoxLayout;
    edURL = new QLineEdit(urlPage);
    edURL->setObjectName(QStringLiteral("edURL"));
    TakeFileDrops(edURL);
    auto *btnBrowse = new QToolButton(urlPage);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(tr("Select File"));
    urlRow->addWidget(BuddyLabel(tr("&URL:"), edURL));
    urlRow->addWidget(edURL, 1);
    urlRow->addWidget(btnBrowse);
    urlLayout->addLayout(urlRow);
    auto *picks = new QHBoxLayout;
    for (const auto &[caption, prefix] :
         {std::pair{"http", "http://"}, std::pair{"https", "https://"}, std::pair{"ftp", "ftp://"},
          std::pair{"mailto", "mailto:"}}) {
        auto *b = new QPushButton(QString::fromLatin1(caption), urlPage);
        // The lambda holds its own copy of the prefix, since it runs long after the loop has
        // ended.
        const QString p = QString::fromLatin1(prefix);
        connect(b, &QPushButton::clicked, this, [this, p] { QuickPick(p); });
        picks->addWidget(b);
    }
    picks->addStretch();
    urlLayout->addLayout(picks);
    Notebook->addWidget(urlPage);

    auto *mailPage = new QWidget;
    auto *mailLayout = new QFormLayout(mailPage);
    edTo = new QLineEdit(mailPage);
    edSubject = new QLineEdit(mailPage);
    mailLayout->addRow(tr("T&o:"), edTo);
    mailLayout->addRow(tr("&Subject:"), edSubject);
    Notebook->addWidget(mailPage);

    auto *markPage = new QWidget;
    auto *markLayout = new QFormLayout(markPage);
    auto *nameRow = new QHBoxLayout;
    edName = new QLineEdit(markPage);
    cbxBookmarks = new QComboBox(markPage);
    cbxBookmarks->setToolTip(tr("Bookmarks of the document"));
    nameRow->addWidget(edName, 1);
    nameRow->addWidget(cbxBookmarks);
    markLayout->addRow(BuddyLabel(tr("&Name:"), edName), nameRow);
    rbBookmark = new QRadioButton(tr("Create &Bookmark"), markPage);
    rbLink = new QRadioButton(tr("&Link to Bookmark"), markPage);
    rbLink->setChecked(true);
    markLayout->addRow(rbBookmark);
    markLayout->addRow(rbLink);
    Notebook->addWidget(markPage);

    auto *options = new QGroupBox(tr("Options"), this);
    auto *optLayout = new QFormLayout(options);
    cbxTarget = MakeEditableList(options, {QStringLiteral("_self"), QStringLiteral("_top"),
                                           QStringLiteral("_blank"), QStringLiteral("_parent")});
    edTitle = new QLineEdit(options);
    optLayout->addRow(tr("T&arget:"), cbxTarget);
    optLayout->addRow(tr("&Title:"), edTitle);
    top->addWidget(options);
    top->addWidget(MakeButtons());

    connect(TabControl, &QTabBar::currentChanged, this, [this](int I) {
        Notebook->setCurrentIndex(I);
        QLineEdit *first = I == 0 ? edURL : I == 1 ? edTo : edName;
        first->setFocus();
        first->end(false);
    });
    // A bare prefix left by the http button is dropped once a bookmark name is entered.
    connect(edName, &QLineEdit::textChanged, this, [this] {
        if (edURL->text() == QLatin1String("http://"))
            edURL->clear();
    });
    // textActivated fires for a choice made by the user only, so filling the list in Prepare does
    // not overwrite the name.
    connect(cbxBookmarks, &QComboBox::textActivated, this, [this](const QString &Name) {
        edName->setText(Name);
        edName->setFocus();
    });
    for (QRadioButton *rb : {rbBookmark, rbLink})
        connect(rb, &QRadioButton::clicked, this, [this] { edName->setFocus(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString url = BrowseForFile(tr("Select File"), tr("All Files (*)"));
        if (!url.isEmpty()) {
            edURL->setText(url);
            edURL->setFocus();
            edURL->end(false);
        }
    });
}

void TLinkForm::showEvent(QShowEvent *Event)
{
    TTagForm::showEvent(Event);
    // The field chosen on opening keeps its text unselected, the caret after
    // it: what the user types adds to the address rather than replacing it.
    // The window's activation comes after this event, hence the queued call.
    QTimer::singleShot(0, this, [this] {
        if (auto *field = qobject_cast<QLineEdit *>(focusWidget()))
            field->end(false);
    });
}

// Sets the page as well as the tab, because the tab bar sends no signal when the index is already
// the current one.
void TLinkForm::ShowTab(int Index)
{
    TabControl->setCurrentIndex(Index);
    Notebook->setCurrentIndex(Index);
}

void TLinkForm::QuickPick(const QString &Prefix)
{
    QString url = edURL->text();
    for (const char *scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (url.startsWith(QLatin1String(scheme)))
            url.remove(0, int(qstrlen(scheme)));
    edURL->setText(Prefix + url);
    edURL->setFocus();
    edURL->end(false);
}

void TLinkForm::Prepare()
{
    cbxBookmarks->addItems(DocumentAnchors(Data.EditorText));
    // Adding items to an empty combo box selects the first; resetting to -1 shows that no bookmark
    // has been chosen.
    cbxBookmarks->setCurrentIndex(-1);
    cbxBookmarks->setEnabled(cbxBookmarks->count() > 0);
    ShowTab(0);
    auto focusEnd = [](QLineEdit *E) {
        E->setFocus();
        E->end(false);
    };
    if (!DoingReplace()) {
        focusEnd(edURL);
        return;
    }
    // A first pass settles the tab, because the fields that an attribute belongs to depend on it
    // and href may come after the others. Only the first href counts.
    int tab = -1;
    ForEachAttribute(Data.sData, [&tab](const QString &Name, const QString &Value) {
        if (tab >= 0 || Name.toLower() != QLatin1String("href"))
            return;
        if (Value.startsWith(u'#'))
            tab = 2;
        else if (Value.toLower().startsWith(QLatin1String("mailto:")))
            tab = 1;
        else
            tab = 0;
    });
    // An element without href is taken for a bookmark, so its name or id will be shown on that
    // tab.
    if (tab < 0)
        tab = 2;
    ShowTab(tab);
    ForEachAttribute(Data.sData, [this, tab](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("target")) {
            cbxTarget->setCurrentText(Value);
        } else if (n == QLatin1String("title")) {
            edTitle->setText(Value);
        } else if (tab == 2) {
            if (n == QLatin1String("name") || n == QLatin1String("id")) {
                edName->setText(Value);
                rbBookmark->setChecked(true);
            } else if (n == QLatin1String("href")) {
                edName->setText(Value.startsWith(u'#') ? Value.mid(1) : Value);
                rbLink->setChecked(true);
            }
        } else if (tab == 1 && n == QLatin1String("href")) {
            // Skips the 7 characters of "mailto:" and cuts the recipient at the first ? or &. For
            // "mailto:info?subject=Hi&body=x" the rest is "info?subject=Hi&body=x" and end is 4,
            // giving "info". The subject runs from index 13, past the 8 characters of "subject=",
            // up to the & at 15, giving "Hi".
            const QString rest = Value.mid(7);
            const qsizetype q = rest.indexOf(u'?'), a = rest.indexOf(u'&');
            qsizetype end = -1;
            if (q >= 0 && a >= 0)
                end = std::min(q, a);
            else
                end = q >= 0 ? q : a;
            edTo->setText(end < 0 ? rest : rest.left(end));
            const qsizetype s = end < 0 ? -1 : rest.indexOf(QLatin1String("subject="), end);
            if (s >= 0) {
                const qsizetype from = s + 8;
                const qsizetype amp = rest.indexOf(u'&', from);
                edSubject->setText(amp < 0 ? rest.mid(from) : rest.mid(from, amp - from));
            }
        } else if (tab == 0 && n == QLatin1String("href")) {
            edURL->setText(Value);
        }
    });
    // Comes last, because switching tabs moves the focus too. On the mail tab it goes to the
    // subject rather than the recipient.
    focusEnd(tab == 0 ? edURL : tab == 1 ? edSubject : edName);
}

// Reads only the page on show, so text left on the other two does not reach the answer. The target
// and title are shared by all three kinds.
bool TLinkForm::BuildAnswer()
{
    QString tag = QStringLiteral("<a"), removed = QStringLiteral("<a");
    switch (Notebook->currentIndex()) {
    case 0:
        AddAttrOrRemove(tag, removed, QStringLiteral("href"),
                        PathToUrl(DocumentUrl(edURL->text()).trimmed()));
        break;
    case 1:
        AddAttr(tag, QStringLiteral("href"),
                QStringLiteral("mailto:") + PathToUrl(edTo->text().trimmed()) +
                    QStringLiteral("?subject=") + PathToUrl(edSubject->text()));
        break;
    default:
        if (rbLink->isChecked()) {
            // The # is added here and not expected in the field; Prepare strips it when reading
            // such a link back.
            AddAttr(tag, QStringLiteral("href"), u'#' + PathToUrl(edName->text().trimmed()));
        } else {
            AddAttrOrRemove(tag, removed, QStringLiteral("id"), edName->text().trimmed());
            // A bookmark is not a link, so an href on the element being replaced is named for
            // removal.
            foundation::AddAttr(removed, QStringLiteral("href"), QString());
        }
        break;
    }
    AddAttrOrRemove(tag, removed, QStringLiteral("target"), cbxTarget->currentText().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("title"), edTitle->text());
    tag += u'>';
    removed += u'>';
    TextBuffA = tag;
    // An insert needs the closing tag to go after the linked text; a replace needs the list of
    // attributes to take off instead.
    TextBuffB = DoingReplace() ? removed : QStringLiteral("</a>");
    return true;
}

} // namespace webtools

#pragma once

// The hyperlink dialog: a link to a URL, an e-mail address or a bookmark of
// the page, or a bookmark itself.

#include "webtools/tagdialogs/tagform.h"

class QRadioButton;
class QStackedWidget;
class QTabBar;

namespace webtools {

class TLinkForm : public TTagForm {
    Q_OBJECT
public:
    explicit TLinkForm(QWidget *Parent = nullptr);

    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("a"); }

    // Replaces the URL's scheme by Prefix ("http://", "mailto:" ...).
    void QuickPick(const QString &Prefix);
    void ShowTab(int Index);

    QTabBar *TabControl;
    QStackedWidget *Notebook;
    QLineEdit *edURL;
    QLineEdit *edTo, *edSubject;
    QLineEdit *edName;
    QComboBox *cbxBookmarks; // the anchors of the document, to pick a name from
    QRadioButton *rbBookmark, *rbLink;
    QComboBox *cbxTarget;
    QLineEdit *edTitle;

protected:
    void showEvent(QShowEvent *Event) override;
};

// The ids and names of the document's elements, in order, each once: the
// bookmarks a link can jump to.
QStringList DocumentAnchors(const QString &Text);

} // namespace webtools

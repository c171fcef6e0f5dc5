#pragma once

// The W3C online validators: the document goes up as a multipart form to the
// Nu HTML checker or the CSS validation service, and the answer page, made to
// name the user's document and to load its links from the service, opens in
// the browser. The service addresses are settings; empty means the public
// services.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

namespace webtools {

enum class TW3ValidatorType { w3HTML, w3CSS };

// The address a kind of document is posted to: the setting ("HTMLAddress" or
// "CSSAddress" under the W3C validator key) or the public service.
QString W3ValidatorAddress(TW3ValidatorType Kind);
// The address the user set; empty: the public service.
QString StoredW3ValidatorAddress(TW3ValidatorType Kind);
void SetW3ValidatorAddress(TW3ValidatorType Kind, const QString &Address);
// The folder of that address, the base the answer page's links resolve from.
QString W3ValidatorBase(TW3ValidatorType Kind);

// The answer page naming DocumentPath (empty: not on disk) in place of the
// uploaded TestFileName, with a base element after every "<head>".
QString RewriteW3Answer(const QString &Page, const QString &TestFileName,
                        const QString &DocumentPath, TW3ValidatorType Kind);

class TfmW3Validator : public QDialog {
public:
    // Text and DocumentPath are what is validated (the active document's).
    TfmW3Validator(QWidget *Owner, TW3ValidatorType Kind, const QString &Text,
                   const QString &DocumentPath);
    ~TfmW3Validator() override;

    TW3ValidatorType ValidatorKind;
    int Retries = 0;
    // The answer page written by the successful attempt; empty otherwise.
    QString TempFile;
    // Opens the answer page; the desktop's browser unless replaced (tests).
    // False when nothing could open it.
    std::function<bool(const QString &File)> OpenAnswer;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void attempt();
    void finished(QNetworkReply *Reply, const QString &TestFile);

    QLabel *MsgLabel;
    QNetworkAccessManager *FHttp;
    QString FText, FDocumentPath;
};

// The two commands on the active document.
void RunW3Validator(TW3ValidatorType Kind);

} // namespace webtools

/*
 * Posts the text of the active document to a W3C validator as a multipart form and opens the
 * answer page in the desktop's browser. RunW3Validator runs a modal dialog whose showEvent starts
 * a timer. The timer calls attempt, which posts the form, and finished takes the reply, then
 * either saves and opens the rewritten page or sets the timer for another attempt. Retries, set
 * back to zero at each show, bounds that loop. TempFile carries the path of the saved answer back
 * to the caller, which must read it before the dialog goes out of scope.
 */
#include "webtools/validators/frmW3Validator.h"

#include "webtools/codetools/externalexec.h"

#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/sysprocs.h"
#include "platform/CheckedFile.h"
#include "shell/mainwindow/pernolyu.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace webtools {

namespace {

const char kW3ValidatorKey[] = "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\W3C Validator";

// These names are also the keys under which users' addresses are already stored, so changing one
// makes the stored address read as unset.
QString valueName(TW3ValidatorType Kind)
{
    return Kind == TW3ValidatorType::w3CSS ? QStringLiteral("CSSAddress")
                                           : QStringLiteral("HTMLAddress");
}

// The same name serves the temporary file, the file name sent in the form and the search in the
// answer page. RewriteW3Answer finds its place only while these agree.
QString testFileName(TW3ValidatorType Kind)
{
    return Kind == TW3ValidatorType::w3CSS ? QStringLiteral("w3test.css")
                                           : QStringLiteral("w3test.htm");
}

// This machine, and the hosts no_proxy lists, are reached directly.
bool bypassesProxy(const QString &Host)
{
    const QHostAddress ip(Host);
    if (Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || ip.isLoopback())
        return true;
    // NO_PROXY is read only when no_proxy is not set at all; the two lists are not merged.
    const QString list = qEnvironmentVariable("no_proxy", qEnvironmentVariable("NO_PROXY"));
    for (QString entry : list.split(u',', Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        if (!entry.isEmpty() &&
            (Host.compare(entry, Qt::CaseInsensitive) == 0 ||
             Host.endsWith(u'.' + entry, Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

} // namespace

// Returns the setting without surrounding blanks, so a value of spaces alone comes back empty and
// W3ValidatorAddress falls back to the public service.
QString StoredW3ValidatorAddress(TW3ValidatorType Kind)
{
    try {
        foundation::TRegistryAPI reg;
        if (reg.OpenKeyReadOnly(QLatin1String(kW3ValidatorKey)) && reg.ValueExists(valueName(Kind)))
            return reg.ReadString(valueName(Kind)).trimmed();
    } catch (...) {
        // An unreadable setting counts as unset: the public service.
    }
    return QString();
}

QString W3ValidatorAddress(TW3ValidatorType Kind)
{
    const QString address = StoredW3ValidatorAddress(Kind);
    if (!address.isEmpty())
        return address;
    return Kind == TW3ValidatorType::w3CSS
               ? QStringLiteral("https://jigsaw.w3.org/css-validator/validator")
               : QStringLiteral("https://validator.w3.org/nu/");
}

void SetW3ValidatorAddress(TW3ValidatorType Kind, const QString &Address)
{
    foundation::TRegistryAPI reg;
    if (reg.OpenKey(QLatin1String(kW3ValidatorKey), true))
        reg.WriteString(valueName(Kind), Address);
}

// Keeps everything up to and including the last slash: ".../css-validator/validator" gives
// ".../css-validator/", while ".../nu/" stays whole. An address with no slash gives an empty
// string, since lastIndexOf returns -1 and left(0) takes nothing.
QString W3ValidatorBase(TW3ValidatorType Kind)
{
    const QString address = W3ValidatorAddress(Kind);
    return address.left(address.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RewriteW3Answer(const QString &Page, const QString &TestFileName,
                        const QString &DocumentPath, TW3ValidatorType Kind)
{
    QString out = Page;
    const QString local =
        QStringLiteral("file://") +
        (!DocumentPath.isEmpty() && QFileInfo(DocumentPath).isFile() ? DocumentPath : QString());
    const qsizetype scheme = out.indexOf(QLatin1String("file://"));
    const qsizetype name = out.indexOf(TestFileName);
    if (scheme >= 0 && name >= 0 && scheme < name)
        out.replace(out.mid(scheme, name + TestFileName.size() - scheme), local);
    // A base element escapes its address like any attribute value.
    out.replace(
        QLatin1String("<head>"),
        QStringLiteral("<head><base href=\"%1\">").arg(W3ValidatorBase(Kind).toHtmlEscaped()));
    return out;
}

TfmW3Validator::TfmW3Validator(QWidget *Owner, TW3ValidatorType Kind, const QString &Text,
                               const QString &DocumentPath)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ValidatorKind(Kind), FHttp(new QNetworkAccessManager(this)), FText(Text),
      FDocumentPath(DocumentPath)
{
    setWindowTitle(tr("Connecting"));
    setModal(true);
    auto *row = new QHBoxLayout(this);
    auto *image = new QLabel;
    image->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    row->addWidget(image);
    MsgLabel = new QLabel;
    row->addWidget(MsgLabel, 1);
    FHttp->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Set here as a default, so a caller can replace it between construction and exec.
    OpenAnswer = [](const QString &File) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(File));
    };
}

TfmW3Validator::~TfmW3Validator() = default;

void TfmW3Validator::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    Retries = 0;
    MsgLabel->setText(tr("Connecting to W3 %1 Validator...\r\nPlease wait a moment.")
                          .arg(ValidatorKind == TW3ValidatorType::w3CSS ? QStringLiteral("CSS")
                                                                        : QStringLiteral("HTML")));
    // The delay lets showEvent return and the event loop run first, so the label can be painted
    // and a reject() in attempt does not fall in the middle of showing the dialog.
    QTimer::singleShot(100, this, [this] { attempt(); });
}

void TfmW3Validator::attempt()
{
    ++Retries;
    QString testFile, error;
    try {
        testFile = foundation::GetTempFilePath(testFileName(ValidatorKind));
    } catch (const std::exception &e) {
        foundation::ShowMessage(QString::fromUtf8(e.what()), foundation::MessageKind::Error);
        reject();
        return;
    }
    // Trouble with the local file ends the dialog at once; only a failed request or an empty
    // answer is tried again.
    if (!platform::writeFileChecked(testFile, FText.toUtf8(), &error)) {
        foundation::ShowMessage(error, foundation::MessageKind::Error);
        reject();
        return;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto field = [form](const char *Name, const char *Value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(Name)));
        part.setBody(Value);
        form->append(part);
    };
    const bool css = ValidatorKind == TW3ValidatorType::w3CSS;
    if (css) {
        field("submit", "Check");
        field("usermedium", "all");
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"")
                       .arg(testFileName(ValidatorKind)));
    file.setHeader(QNetworkRequest::ContentTypeHeader,
                   css ? QStringLiteral("text/css") : QStringLiteral("text/html"));
    file.setBody(FText.toUtf8());
    form->append(file);

    const QUrl address(W3ValidatorAddress(ValidatorKind));
    // The system's proxy for the address's scheme, when it names host and port.
    QString proxyHost;
    int proxyPort = 0;
    if (!bypassesProxy(address.host()))
        foundation::GetIEProxy(address.scheme(), proxyHost, proxyPort);
    // NoProxy is set explicitly, as an earlier attempt may have left a proxy on the shared
    // manager.
    FHttp->setProxy(!proxyHost.isEmpty() && proxyPort > 0
                        ? QNetworkProxy(QNetworkProxy::HttpProxy, proxyHost, quint16(proxyPort))
                        : QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request{address};
    // In milliseconds. A stalled transfer is aborted after 20 seconds and reaches finished as an
    // error, so it counts as a failed attempt.
    request.setTransferTimeout(20000);
    QNetworkReply *reply = FHttp->post(request, form);
    // The form must live until the upload is over; as a child of the reply it is freed by the
    // deleteLater in finished.
    form->setParent(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, testFile] { finished(reply, testFile); });
}

void TfmW3Validator::finished(QNetworkReply *Reply, const QString &TestFile)
{
    Reply->deleteLater();
    QString page;
    if (Reply->error() != QNetworkReply::NoError)
        foundation::ShowMessage(tr("The remote web site could not be reached."),
                                foundation::MessageKind::Error);
    else
        page = QString::fromUtf8(Reply->readAll());
    QFile::remove(TestFile);
    // An empty page means either a failed request, already reported, or a reply without a body,
    // which is retried silently.
    if (!page.isEmpty()) {
        QString error;
        const QString answer = foundation::GetTempFilePath(QStringLiteral("w3valid.htm"));
        const QString text =
            RewriteW3Answer(page, testFileName(ValidatorKind), FDocumentPath, ValidatorKind);
        if (platform::writeFileChecked(answer, text.toUtf8(), &error)) {
            // Recorded before opening, so the caller learns of the file even when no program could
            // show it. That case still accepts, because the answer exists.
            TempFile = answer;
            if (!OpenAnswer || !OpenAnswer(answer))
                foundation::ShowMessage(
                    tr("The validator's answer could not be shown: no program opened it. It is "
                       "kept as \"%1\" until Corvane closes; open it in a web browser.")
                        .arg(QDir::toNativeSeparators(answer)),
                    foundation::MessageKind::Error);
            accept();
        } else {
            foundation::ShowMessage(error, foundation::MessageKind::Error);
            reject();
        }
        return;
    }
    // Retries was raised at the start of attempt: after the first and second failures it is 1 and
    // 2 and another post follows, after the third it is 3 and the dialog closes.
    if (Retries >= 3) {
        reject();
        return;
    }
    QTimer::singleShot(100, this, [this] { attempt(); });
}

void RunW3Validator(TW3ValidatorType Kind)
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    QString path = documents::GetActiveFileName();
    if (path.startsWith(QLatin1Char('*')))
        path.clear();
    TfmW3Validator dialog(shell::Mirovel(), Kind, EditorText(*ed), path);
    dialog.exec();
    // Empty unless an answer was written. The contains test keeps a path from being listed twice
    // when the command is run again.
    if (!dialog.TempFile.isEmpty())
        if (shell::TMirovel *w = shell::Mirovel(); w && !w->TempFiles.contains(dialog.TempFile))
            w->TempFiles << dialog.TempFile;
}

} // namespace webtools

// The corvane executable: wires the subsystems together and runs start-up.
// Until the application shell exists, a plain main window hosts the document
// windows as tabs, with a status bar and the file commands.
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/state/memoryini.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

namespace {

using documents::TChildForm;

class THostWindow : public QMainWindow {
public:
    THostWindow()
    {
        setWindowTitle(QStringLiteral("Corvane"));
        tabs = new QTabWidget(this);
        tabs->setDocumentMode(true);
        tabs->setMovable(true);
        tabs->setTabsClosable(foundation::Options.Settings.ShowTabClose);
        setCentralWidget(tabs);
        connect(tabs, &QTabWidget::tabCloseRequested, this, [this](int i) {
            if (QWidget *w = tabs->widget(i))
                w->close();
        });
        connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
            if (auto *f = dynamic_cast<TChildForm *>(tabs->widget(i)))
                f->FormActivate();
        });
        for (QLabel **pane : {&position, &modified, &size, &encoding, &message}) {
            *pane = new QLabel(this);
            statusBar()->addWidget(*pane, pane == &message ? 1 : 0);
        }
        buildMenu();
        installHooks();
    }

    ~THostWindow() override
    {
        // Windows still open are freed with this one; they must not call back
        // into it while it goes.
        documents::ResetDocumentHooks();
    }

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        documents::TShellHooks &hooks = documents::ShellHooks();
        hooks.MainWindowClosing = true;
        hooks.NoToAll = false;
        documents::TChildFormList &forms = documents::FormManager();
        for (int i = forms.GetFormCount() - 1; i >= 0; --i) {
            if (!forms.GetChild(i)->CloseWindow()) {
                hooks.MainWindowClosing = false;
                Event->ignore();
                return;
            }
        }
        documents::FlushFileStates();
        Event->accept();
    }

private:
    void buildMenu()
    {
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&New"), QKeySequence::New,
                        [] { documents::NewDefaultDocument(); });
        file->addAction(QStringLiteral("&Open..."), QKeySequence::Open,
                        [] { documents::OpenFilesWithDialog(); });
        file->addAction(QStringLiteral("&Save"), QKeySequence::Save,
                        [] { documents::SaveActiveDocument(); });
        file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, [] {
            if (TChildForm *f = documents::GetActiveChild())
                f->SaveFileAs(false);
        });
        file->addAction(QStringLiteral("Save A&ll"), [] { documents::SaveAllModified(); });
        file->addAction(QStringLiteral("&Close"), QKeySequence::Close, [] {
            if (TChildForm *f = documents::GetActiveChild())
                f->CloseWindow();
        });
        file->addSeparator();
        file->addAction(QStringLiteral("E&xit"), QKeySequence::Quit, [this] { close(); });
    }

    void installHooks()
    {
        documents::TShellHooks &h = documents::ShellHooks();
        h.DockDocumentWindow = [this](TChildForm *Form, bool NotYetVisible) {
            const int i = tabs->addTab(Form, documents::ShortName(Form->FCaption));
            if (!NotYetVisible)
                tabs->setCurrentIndex(i);
        };
        h.IsDocked = [this](const TChildForm *Form) {
            return tabs->indexOf(const_cast<TChildForm *>(Form)) >= 0;
        };
        h.SetPanelCaption = [this](TChildForm *Form, const QString &Caption, const QString &Hint) {
            const int i = tabs->indexOf(Form);
            tabs->setTabText(i, Caption);
            tabs->setTabToolTip(i, Hint);
        };
        h.ClosePanel = [this](TChildForm *Form) { tabs->removeTab(tabs->indexOf(Form)); };
        h.ShowPanel = [this](TChildForm *Form) {
            tabs->setCurrentWidget(Form);
            activateWindow();
        };
        h.UpdateAppTitle = [this] {
            TChildForm *f = documents::GetActiveChild();
            setWindowTitle(f ? f->FCaption + QStringLiteral(" - Corvane")
                             : QStringLiteral("Corvane"));
        };
        h.SetStatusPosition = [this](int Col, int Line) {
            position->setText(QStringLiteral("%1 : %2").arg(Line).arg(Col));
        };
        h.SetStatusSize = [this](qint64 Size) { size->setText(QString::number(Size)); };
        h.SetStatusModified = [this](bool M) {
            modified->setText(M ? QStringLiteral("Modified") : QString());
        };
        h.SetStatusEncoding = [this](const foundation::TEncoding *E) {
            static const char *const names[] = {"ANSI", "UTF-8", "UTF-8 without BOM", "UTF-16"};
            encoding->setText(QString::fromLatin1(names[foundation::GetMyEncoding(E, 0)]));
        };
        h.SetStatusMessage = [this](const QString &Text, bool) { message->setText(Text); };
        h.OpenFilesDialog = [this](const QString &Folder) {
            return QFileDialog::getOpenFileNames(this, QStringLiteral("Open"), Folder);
        };
        h.SaveAsDialog = [this](const QString &Title, const QString &Suggested,
                                const QString &Folder, int &Encoding) {
            const QString start = Folder.isEmpty() || Suggested.startsWith(QLatin1Char('/'))
                                      ? Suggested
                                      : Folder + QLatin1Char('/') + Suggested;
            QFileDialog dialog(this, Title, start);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            auto *encodings = new QComboBox(&dialog);
            encodings->addItems({QStringLiteral("ANSI"), QStringLiteral("UTF-8"),
                                 QStringLiteral("UTF-8 without BOM"), QStringLiteral("UTF-16")});
            encodings->setCurrentIndex(std::clamp(Encoding, 0, 3));
            if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
                grid->addWidget(encodings, row, 1);
            }
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            Encoding = encodings->currentIndex();
            return dialog.selectedFiles().first();
        };
    }

    QTabWidget *tabs = nullptr;
    QLabel *position = nullptr, *modified = nullptr, *size = nullptr, *encoding = nullptr,
           *message = nullptr;
};

QMessageBox::Icon iconOf(foundation::MessageKind Kind)
{
    switch (Kind) {
    case foundation::MessageKind::Warning:
        return QMessageBox::Warning;
    case foundation::MessageKind::Error:
        return QMessageBox::Critical;
    case foundation::MessageKind::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

void installPrompts()
{
    foundation::SetMessageHandler(
        [](const QString &Text, foundation::MessageKind Kind, const QString &Caption) {
            QMessageBox box(iconOf(Kind), Caption.isEmpty() ? QStringLiteral("Corvane") : Caption,
                            Text, QMessageBox::Ok, QApplication::activeWindow());
            box.exec();
        });
    foundation::SetQuestionHandler([](const QString &Text, foundation::MessageKind Kind,
                                      foundation::PromptButtons Buttons,
                                      foundation::PromptAnswer Default, const QString &Caption) {
        using A = foundation::PromptAnswer;
        using B = foundation::PromptButtons;
        QMessageBox::StandardButtons buttons;
        switch (Buttons) {
        case B::Ok:
            buttons = QMessageBox::Ok;
            break;
        case B::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case B::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        default:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        }
        QMessageBox box(iconOf(Kind), Caption.isEmpty() ? QStringLiteral("Corvane") : Caption, Text,
                        buttons, QApplication::activeWindow());
        const int r = box.exec();
        switch (r) {
        case QMessageBox::Ok:
            return A::Ok;
        case QMessageBox::Yes:
            return A::Yes;
        case QMessageBox::No:
            return A::No;
        case QMessageBox::Cancel:
            return A::Cancel;
        default:
            return Default;
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Vendrel");
    QCoreApplication::setApplicationName("Corvane");

    foundation::InitAppFolders();
    foundation::InitSupportedFileTypes();
    foundation::LoadSettings();
    installPrompts();
    documents::InstallDocumentServices();

    THostWindow window;
    window.resize(1000, 700);
    window.show();
    for (const QString &name : app.arguments().mid(1))
        documents::OpenFile(name, false);
    if (documents::FormManager().GetFormCount() == 0)
        documents::NewDefaultDocument();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { documents::FlushFileStates(); });
    return app.exec();
}

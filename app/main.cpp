// The corvane executable: wires the subsystems together and runs start-up.
// Until the application shell exists it shows each named file read-only.
#include "foundation/myunicode.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Vendrel");
    QCoreApplication::setApplicationName("Corvane");

    QMainWindow window;
    window.setWindowTitle("Corvane");
    auto *tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);

    const QStringList args = app.arguments().mid(1);
    for (const QString &name : args) {
        QString text;
        const foundation::TEncoding *encoding = nullptr;
        bool detected = false;
        if (!foundation::LoadDocumentTextEx(name, text, encoding, detected))
            continue;
        auto *view = new QPlainTextEdit(tabs);
        view->setReadOnly(true);
        view->setPlainText(text);
        tabs->addTab(view, QFileInfo(name).fileName());
    }
    window.resize(1000, 700);
    window.show();
    return app.exec();
}

// The data module's small dialogs.

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "shell/datamodule/dmMain.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

QString TDataMain::SaveFileFromIQ(const QString &ACaption, const QString &APrompt,
                                  const QString &AValue, const QString &AFolder)
{
    QString answer = AValue;
    for (;;) {
        if (!foundation::InputQuery(ACaption, APrompt, answer))
            return QString();
        if (foundation::IsValidFileName(answer))
            break;
        foundation::ShowMessage(
            QStringLiteral("A filename must be at least one character long and cannot contain "
                           "any of the following characters:\n/ \\ : * ? \" < > |"),
            foundation::MessageKind::Error);
    }
    const QString fileName = QDir(AFolder).filePath(answer);
    if (QFileInfo::exists(fileName) &&
        foundation::AskQuestion(QStringLiteral("File with the specified name already exists.\n\n"
                                               "Would you like to replace that file with the "
                                               "new one?"),
                                foundation::PromptButtons::YesNo) != foundation::PromptAnswer::Yes)
        return QString();
    return fileName;
}

} // namespace shell

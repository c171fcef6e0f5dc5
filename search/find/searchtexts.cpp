#include "search/find/searchtexts.h"

#include "shell/startup/startup.h"

namespace search {

QString strFindCaption()
{
    return QStringLiteral("Find");
}

QString strFindReplaceCaption()
{
    return QStringLiteral("Find & Replace");
}

QString strRegexError()
{
    return QStringLiteral("The regular expression you entered is incomplete or erroneous.");
}

QString strFinishedSearching()
{
    return QStringLiteral("%1 has finished searching the document(s).")
        .arg(QLatin1String(shell::kApplicationTitle));
}

QString strReplaceComplete()
{
    return QStringLiteral("Replace operation complete, %1 replacements were made.");
}

QString strReplacementsMade()
{
    return QStringLiteral("%1 replacements were made.");
}

QString strNotFound()
{
    return QStringLiteral("Search string not found.");
}

QString strFileChangedResults()
{
    return QStringLiteral("The file was changed; search results are not accurate.");
}

QString strReplaceInFilesCaption()
{
    return QStringLiteral("Replace in Files");
}

QString strReplaceOccurrence()
{
    return QStringLiteral("Would you like to replace this occurrence?");
}

QString strOpenManyDocuments()
{
    return QStringLiteral("You are about to open %1 documents at once. This may take a while. "
                          "Are you sure you want to continue?");
}

QString strFindInFilesCaption()
{
    return QStringLiteral("Find in Files");
}

QString strSavedSearchCaption()
{
    return QStringLiteral("Saved Search");
}

QString strSavedSearchPrompt()
{
    return QStringLiteral("Name the Saved Search:");
}

QString strSavedSearchesCaption()
{
    return QStringLiteral("Saved Searches");
}

} // namespace search

/*
 * Hands out the search texts from the foundation's constants, except for two that are written out
 * here. Where a count belongs in a text, FormatText is given "%1" as its argument, so the
 * placeholder lands in the result and the caller fills it in with QString::arg.
 */
#include "search/find/searchtexts.h"

#include "foundation/stringsu.h"
#include "shell/startup/startup.h"

namespace search {

QString strFindCaption()
{
    return foundation::FindCapt;
}

QString strFindReplaceCaption()
{
    return foundation::ReplaceCapt;
}

QString strRegexError()
{
    return foundation::strRegExInvalid;
}

// The application title is filled in here, so callers get a finished sentence with no argument
// left to supply.
QString strFinishedSearching()
{
    return foundation::FormatText(foundation::strSearchFinished,
                                  {QLatin1String(shell::kApplicationTitle)});
}

QString strReplaceComplete()
{
    return foundation::FormatText(foundation::strSearchReplaceAll, {QStringLiteral("%1")});
}

QString strReplacementsMade()
{
    return foundation::FormatText(foundation::strReplaceComplete, {QStringLiteral("%1")});
}

QString strNotFound()
{
    return foundation::strSearchComplete;
}

QString strFileChangedResults()
{
    return foundation::strSearchFileChanged;
}

QString strReplaceInFilesCaption()
{
    return foundation::strReplaceInFiles;
}

// Written here as a finished question, not taken from the foundation's constants; it has no
// placeholder.
QString strReplaceOccurrence()
{
    return QStringLiteral("Would you like to replace this occurrence?");
}

QString strOpenManyDocuments()
{
    return foundation::FormatText(foundation::strOpenManyDocuments, {QStringLiteral("%1")});
}

QString strFindInFilesCaption()
{
    return foundation::strFindInFiles;
}

QString strSavedSearchCaption()
{
    return foundation::strSavedSearch;
}

QString strSavedSearchPrompt()
{
    return foundation::strSavedSearchName;
}

QString strSavedSearchesCaption()
{
    return QStringLiteral("Saved Searches");
}

} // namespace search

#pragma once

// The texts the search windows and the Output panel build in code, from the
// interface texts; placeholders are "%1" for QString::arg.

#include <QString>

namespace search {

QString strFindCaption();           // "Find"
QString strFindReplaceCaption();    // "Find & Replace"
QString strRegexError();            // the bad-pattern message
QString strFinishedSearching();     // "<title> has finished searching the document(s)."
QString strReplaceComplete();       // "... %1 replacements were made." (status)
QString strReplacementsMade();      // "%1 replacements were made." (box)
QString strNotFound();              // "Search string not found."
QString strFileChangedResults();    // the stale-result status message
QString strReplaceInFilesCaption(); // "Replace in Files"
QString strReplaceOccurrence();     // the replacement prompt's question
QString strOpenManyDocuments();     // Open All's question, "%1" documents
QString strFindInFilesCaption();    // "Find in Files"
QString strSavedSearchCaption();    // "Saved Search"
QString strSavedSearchPrompt();     // "Name the Saved Search:"
QString strSavedSearchesCaption();  // "Saved Searches"

} // namespace search

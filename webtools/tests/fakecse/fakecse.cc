// (.cc: built as a shared library of its own, never into the test program.)
// A stand-in for the CSE HTML Validator library, built for the tests: the
// entry points by name, two job types, and one error for every "<blink" of
// the text, plus a message the program must leave out ("[73]") and one
// without a place. It counts the handles still open.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A small validator kept in memory, driven by integer handles that all come from one counter. A
// caller takes a handle, gives it settings and text lines, and runs it as a job. The run returns a
// further handle under which the messages are stored, to be read by index and then freed. The maps
// here are the only state, shared by all callers in the process without locking, so calls have to
// come one at a time.
std::set<int> openHandles;
int nextHandle = 1;
std::map<int, std::vector<std::u16string>> jobLines;
// The key keeps jobs apart only for ids below 10000: job 3 with id 15004 would give 45004, the
// same key as job 4 with id 5004.
std::map<int, int> jobSettings; // job * 10000 + id -> value
struct Message {
    int Kind, Line, Column;
    std::u16string Text;
};
std::map<int, std::vector<Message>> results;
const std::u16string jobTypes[] = {u"Full validation", u"Errors and warnings only"};

int newHandle()
{
    openHandles.insert(nextHandle);
    // Numbers are never reused, so a freed handle cannot come to mean a later job or result.
    return nextHandle++;
}

} // namespace

// C linkage keeps the plain names that a lookup by name needs, and default visibility exports them
// even when the library is built with hidden symbols.
#define CSE_EXPORT extern "C" __attribute__((visibility("default")))
#define CSE_UNUSED(name)                                                                           \
    CSE_EXPORT int name()                                                                          \
    {                                                                                              \
        return 0;                                                                                  \
    }

CSE_EXPORT int CSEGetNewHandle(int)
{
    return newHandle();
}

CSE_EXPORT int CSEHTMLConfiguration(int, int, int)
{
    return newHandle();
}

CSE_EXPORT int CSEGetIntegerEZ(int, int Id)
{
    // The 2 has to match the number of entries in jobTypes, which CSEGetString2W hands out for id
    // 11000.
    return Id == 4005 ? 2 : 0;
}

CSE_EXPORT const char16_t *CSEGetString2W(int Handle, int Id, int Index)
{
    // Job types are indexed from 0, while the messages below are indexed from 1.
    if (Id == 11000)
        return Index >= 0 && Index < 2 ? jobTypes[Index].c_str() : u"";
    const auto r = results.find(Handle);
    // The pointer leads into the stored message, so it holds only until CSEFreeHandle drops that
    // result.
    if (Id == 12001 && r != results.end() && Index >= 1 && Index <= int(r->second.size()))
        return r->second[size_t(Index - 1)].Text.c_str();
    return u"";
}

CSE_EXPORT int CSESetInteger(int Handle, int Id, int Value)
{
    jobSettings[Handle * 10000 + Id] = Value;
    return 0;
}

CSE_EXPORT int CSESetStringW(int Handle, int Id, const char16_t *Value)
{
    // Each call with this id adds one line, and the order of the calls gives the line numbers that
    // CSERunJob reports.
    if (Id == 8002)
        jobLines[Handle].push_back(Value);
    return 0;
}

CSE_EXPORT int CSERunJob(int, int, int Job, int)
{
    // The result gets a handle of its own, so the caller has both the job's and the result's to
    // free.
    const int result = newHandle();
    std::vector<Message> &out = results[result];
    const std::vector<std::u16string> &lines = jobLines[Job];
    // Lines and columns count from 1, and the search is case-sensitive. "a<blink><blink>" as the
    // first line gives columns 2 and 9.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t at = lines[i].find(u"<blink"); at != std::u16string::npos;
             at = lines[i].find(u"<blink", at + 1))
            out.push_back({1, int(i + 1), int(at + 1), u"<blink> is not HTML"});
    out.push_back({2, 1, 1, u"Skipped [73] note"});
    // Line and column 0 mean no place. Settings 5004 and 5001 come back as one digit each, so
    // values 1 and 12 read "Job 1, mode 2", and a setting never made reads 0.
    out.push_back({4, 0, 0,
                   u"Job " + std::u16string(1, char16_t(u'0' + jobSettings[Job * 10000 + 5004])) +
                       u", mode " +
                       std::u16string(1, char16_t(u'0' + jobSettings[Job * 10000 + 5001] % 10))});
    jobLines.erase(Job);
    return result;
}

CSE_EXPORT int CSEGetInteger(int Handle, int Id, int *Value)
{
    *Value = Id == 6003 ? int(results[Handle].size()) : 0;
    return 0;
}

CSE_EXPORT int CSEGetInteger2(int Handle, int Id, int Index, int *Value)
{
    const std::vector<Message> &r = results[Handle];
    *Value = Id == 15000 && Index >= 1 && Index <= int(r.size()) ? r[size_t(Index - 1)].Kind : 0;
    return 0;
}

CSE_EXPORT int CSEGetInteger2EZ(int Handle, int Id, int Index)
{
    const std::vector<Message> &r = results[Handle];
    // An index out of range answers 0, just as the message without a place does.
    if (Index < 1 || Index > int(r.size()))
        return 0;
    return Id == 15001 ? r[size_t(Index - 1)].Line : Id == 15002 ? r[size_t(Index - 1)].Column : 0;
}

CSE_EXPORT int CSEOpenValidatorOptions(void *, int, int)
{
    return 0;
}

CSE_EXPORT int CSEFreeHandle(int Handle, int)
{
    openHandles.erase(Handle);
    results.erase(Handle);
    return 0;
}

CSE_EXPORT int CSEGetNumberOfHandles()
{
    // Configurations, jobs and results all count, so 0 means that everything handed out was freed.
    return int(openHandles.size());
}

CSE_UNUSED(CSEHandle)
CSE_UNUSED(CSEDisplayHelpW)
CSE_UNUSED(CSEDisplayMessage)
CSE_UNUSED(CSEDisplayHelp)
CSE_UNUSED(CSEGetFlag)
CSE_UNUSED(CSEGetFlag2)
CSE_UNUSED(CSEGetInteger4W)
CSE_UNUSED(CSEGetInteger4EZW)
CSE_UNUSED(CSEGetInteger5W)
CSE_UNUSED(CSEGetInteger5EZW)
CSE_UNUSED(CSEGetInteger3)
CSE_UNUSED(CSEGetInteger3EZ)
CSE_UNUSED(CSEGetInteger4)
CSE_UNUSED(CSEGetInteger4EZ)
CSE_UNUSED(CSEGetInteger5)
CSE_UNUSED(CSEGetInteger5EZ)
CSE_UNUSED(CSEGetInteger6)
CSE_UNUSED(CSEGetInteger6EZ)
CSE_UNUSED(CSEGetStringW)
CSE_UNUSED(CSEGetString3W)
CSE_UNUSED(CSEGetString4W)
CSE_UNUSED(CSEGetString5W)
CSE_UNUSED(CSEGetString6W)
CSE_UNUSED(CSEGetString2)
CSE_UNUSED(CSEGetString3)
CSE_UNUSED(CSEGetString4)
CSE_UNUSED(CSEGetString5)
CSE_UNUSED(CSEGetString6)
CSE_UNUSED(CSEOpenConfigurationEditor)
CSE_UNUSED(CSEReadFromRegistry)
CSE_UNUSED(CSESetFlag)
CSE_UNUSED(CSESetFlag2)
CSE_UNUSED(CSESetInteger2)
CSE_UNUSED(CSESetInteger3)
CSE_UNUSED(CSESetInteger6)
CSE_UNUSED(CSESetPointer)
CSE_UNUSED(CSESetString3W)
CSE_UNUSED(CSESetString7W)
CSE_UNUSED(CSESetString3)
CSE_UNUSED(CSESetString7)
CSE_UNUSED(CSESpellCheck)
CSE_UNUSED(CSESpellCheck2)
#ifndef FAKECSE_INCOMPLETE
CSE_UNUSED(CSEWriteToRegistry)
#endif

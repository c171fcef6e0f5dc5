/*
 * Keeps one mutex-guarded table of named probes: DeclareSeam() appends to it, and Seams() runs the
 * probes and returns their answers sorted by name.
 */
#include "platform/Seams.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Declared {
    const char *Name;
    SeamProbe Installed;
};

// Filled while the units are initialised, before main(); read by tests.
struct Table {
    std::mutex Lock;
    std::vector<Declared> Seams;
};

Table &table()
{
    // Built on first use, so units can declare seams whatever order their statics are initialised
    // in.
    static Table t;
    return t;
}

} // namespace

bool DeclareSeam(const char *Name, SeamProbe Installed)
{
    Table &t = table();
    std::lock_guard<std::mutex> guard(t.Lock);
    t.Seams.push_back({Name, Installed});
    return true;
}

QList<SeamState> Seams()
{
    std::vector<Declared> declared;
    {
        Table &t = table();
        std::lock_guard<std::mutex> guard(t.Lock);
        // Copied so that the probes run with the lock released.
        declared = t.Seams;
    }
    QList<SeamState> states;
    for (const Declared &d : declared)
        states.append({QString::fromLatin1(d.Name), d.Installed && d.Installed()});
    std::sort(states.begin(), states.end(),
              [](const SeamState &a, const SeamState &b) { return a.Name < b.Name; });
    return states;
}

} // namespace platform

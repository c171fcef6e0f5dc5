#pragma once

// The seams a lower library opens for a higher one (a hook, handler, reader
// or runner that the higher library installs at start-up), in one table.
// Each seam declares itself beside its setter, with a probe that tells
// whether something is installed in it now, so a test of the whole program
// can list the ones the running program left empty.

#include <QList>
#include <QString>

namespace platform {

using SeamProbe = bool (*)();

// Adds the seam Name; Installed answers whether it holds something now.
// Returns true, so a unit can declare its seams as it is initialised.
bool DeclareSeam(const char *Name, SeamProbe Installed);

struct SeamState {
    QString Name;
    bool Installed = false;
};
// Every declared seam, sorted by name, probed now.
QList<SeamState> Seams();

} // namespace platform

// Declares the seam named after its setter, at namespace scope of the unit
// that keeps it: CORVANE_SEAM(SetCodePreviewHook, [] { return bool(hook()); }).
#define CORVANE_SEAM(Setter, Probe)                                                                \
    [[maybe_unused]] static const bool corvaneSeam_##Setter =                                      \
        ::platform::DeclareSeam(#Setter, Probe)

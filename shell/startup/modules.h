#pragma once

// The modules every part of the program reaches through their single
// instance: the main data module, then the command module, then the
// interface language.

namespace shell {

void CreateModules();
void FreeModules();

} // namespace shell

#pragma once

// Where publishing meets the shell: the FTP options and sites load and save
// with the program's settings, the shell learns whether a transfer runs, and
// the worker threads end with the program. Installed before the shell starts.

namespace publishing {

void InstallPublishing();

} // namespace publishing

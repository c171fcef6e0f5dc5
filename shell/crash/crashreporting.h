#pragma once

// The program's side of the crash reporter (platform/CrashReporter.h): it is
// installed first thing at start-up, reports go to "crashreports" in the user data
// folder, the freeze watch writes reports of the main thread's stack, exceptions
// that the command and event guard (shell/commands/commandguard.h) catches are
// recorded with their class and stack and the user decides whether to go on, and
// the next start offers the reports of the run before.

#include <QString>

namespace shell {

// The build line at the head of every report.
QString CrashReportBuildLine();

// Installs the reporter into the folder of the current data folder setting
// (platform::dataFolder()), the freeze watch's report and the exception hooks.
void InstallCrashReporting();
// Takes back what InstallCrashReporting gave the rest of the program (the questions
// after an error, the freeze watch's report) once the windows are gone; fatal
// signals are still reported.
void RemoveCrashReporting();
// Once the program's folders are known (portable mode keeps its data beside the
// program), reports go below them.
void UseCrashReportFolderOfAppFolders();

// Offers the reports the last run left: a question, then the report dialog on
// Yes. Each report is offered once; a question cut short because the program is
// being ended from outside offers nothing, and the reports wait for the next
// start. Returns the number offered.
int OfferCrashReports();

} // namespace shell

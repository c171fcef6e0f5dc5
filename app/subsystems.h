#pragma once

// The subsystems above the shell install themselves into its hooks, in this
// order, before the shell runs start-up. The program and its whole-program
// tests start from the same list.

#include "agents/startup/agentsseam.h"
#include "ai/startup/aiseam.h"
#include "extensibility/startup/extensibilityseam.h"
#include "publishing/projects/projects.h"
#include "publishing/startup/publishingseam.h"
#include "search/startup/searchseam.h"
#include "webtools/codetools/codetoolsseam.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/htmlcommands/htmlcommands.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tagdialogs/tagcommands.h"

inline void InstallSubsystems()
{
    search::InstallSearch();
    webtools::InstallInspector();
    publishing::InstallPublishing();
    ai::InstallAI();
    agents::InstallAgents();
    extensibility::InstallExtensibility();
    webtools::InstallCodeTools();
    webtools::InstallPickers();
    webtools::InstallTagDialogs();
    webtools::InstallCssCommands();
    // A picture path from the site's root ("/img/a.png") is found under the
    // project's root folder.
    webtools::ProjectRootResolver() = [](const QString &Project) {
        publishing::TProjectFolder folder;
        return publishing::ReadProject(Project, folder) ? folder.RootFolder : QString();
    };
}

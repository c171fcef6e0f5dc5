/*
 * Gives each test a private set of user folders, a private program folder and default options, so
 * that nothing read or saved touches the real settings. SetUp moves the environment into a
 * temporary folder before it resets the options and services, and TearDown clears the same state
 * again.
 */
#pragma once

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "platform/AppPaths.h"
#include "testing/TestSupport.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Private XDG folders and program folder, default options and hooks.
class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.path());
        platform::setProgramFolderOverride(dir.filePath("prog"));
        QDir().mkpath(dir.filePath("prog"));
        foundation::PortableMode = false;
        foundation::ResetOptions();
        foundation::ResetServices();
        // Set after ResetServices, so that the reset cannot drop these fixed answers. Desktop size
        // and known fonts are then the same on every machine.
        foundation::ShellServices().DesktopSize = [] { return QSize(1920, 1080); };
        foundation::ShellServices().FontExists = [](const QString &f) {
            return f == "Courier New" || f == "DejaVu Sans Mono";
        };
        foundation::InitSupportedFileTypes();
        foundation::SetSettingsFolder(dir.filePath("data/Vendrel/Corvane/settings"));
        foundation::SetForcedFileMode(false);
        foundation::SetForcedRegistry(false);
    }
    void TearDown() override
    {
        foundation::PortableMode = false;
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::SetSettingsFolder(QString());
        foundation::SetProgramMountPointOverride(QString());
        platform::setProgramFolderOverride(QString());
        env.reset();
    }

    // Declared before env, so it is destroyed after it.
    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
};

#pragma once

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "platform/AppPaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Private XDG folders and program folder, default options and hooks.
class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                              "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
            saved.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
        }
        // Secrets the options store go to the file in the temporary config
        // folder, never into a keyring of the user running the tests.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        platform::setProgramFolderOverride(dir.filePath("prog"));
        QDir().mkpath(dir.filePath("prog"));
        foundation::PortableMode = false;
        foundation::ResetOptions();
        foundation::ResetServices();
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
        for (const auto &s : saved) {
            if (s.had)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    struct SavedVar {
        const char *name;
        QByteArray value;
        bool had;
    };
    QList<SavedVar> saved;
    QTemporaryDir dir;
};

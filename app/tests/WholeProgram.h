#pragma once

// The program as main() wires it: every subsystem installed, the shell's
// start-up steps run, the real main window created and shown offscreen.
// Questions take their default answer; messages are collected.

#include "app/subsystems.h"
#include "shell/tests/ProgramSteps.h"
#include "shell/tests/ShellFixture.h"

#include "shell/services.h"
#include "shell/startup/libraryscanner.h"

#include <QApplication>

#include <memory>

class WholeProgram : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
    }

    void TearDown() override
    {
        stop();
        ShellFixture::TearDown();
    }

    // The program ends as the user ends it and starts again on what it saved.
    void restart()
    {
        stop();
        start();
    }

    void start()
    {
        // main() installs the subsystems before the shell's start-up runs.
        InstallSubsystems();
        shell::InstallLibraryScanner();
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        window = std::make_unique<shell::TMirovel>();
        shell::CallHook(shell::Hooks().Search.CreateFindDialogs);
        shell::CallHook(shell::Hooks().Documents.CreateSmartTagPopup);
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        shell::CallHook(shell::Hooks().Agents.InstallCommands);
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1100, 750);
        QApplication::processEvents();
    }

    void stop()
    {
        if (window)
            program_steps::EndProgram(window);
        shell::RemoveLibraryScanner();
    }

    std::unique_ptr<shell::TMirovel> window;
};

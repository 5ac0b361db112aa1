#pragma once
// Everything a window or procedure may reach outside itself: the platform
// services, the settings, the error report and the program folder. The program
// builds one with the real services; a test builds one with doubles.
#include "core/ErrorReport.h"
#include "core/SettingsStore.h"
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/ProcessStart.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/UserInterface.h"

namespace pendrel::core {

struct AppContext {
    platform::UserInterface& ui;
    platform::Clock& clock;
    platform::EventPump& events;
    platform::RandomSource& random;
    platform::Shell& shell;
    platform::Processes& processes;
    platform::ProcessStarter& starter;
    platform::Registry& registry;
    platform::Printers& printers;
    SettingsStore& settings;
    ErrorReport& errors;
    // The folder of the executable, without a final "/".
    QString programFolder;
    // Where the files that the program keeps beside itself are written and read
    // (the Outlook Express window's converted messages and their copies): the
    // program folder, or the user's own in its place when the user may not write
    // there (platform/ProgramFolder.h). Without a final "/".
    QString workFolder;

    // programFolder + "/" + name
    QString programFile(const QString& name) const {
        return programFolder + QLatin1Char('/') + name;
    }
    // workFolder + "/" + name
    QString workFile(const QString& name) const { return workFolder + QLatin1Char('/') + name; }
};

} // namespace pendrel::core

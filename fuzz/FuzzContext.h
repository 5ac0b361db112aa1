/*
 * Builds every fake service and hands them to one AppContext, so a fuzz target gets a full context
 * without a window or real processes. Members are built in declaration order, so each must follow
 * what it is given: events after clock, printers after registry, pdfWriter and printerSystem,
 * errors after ui, and ctx last. The registry and settings use fixed files under the temporary
 * folder.
 */
#pragma once
// An application context of test doubles for the readers that report through the
// error trap: a box is recorded, never shown.
#include "core/AppContext.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakePrinters.h"
#include "platform/testing/FakeProcessStarter.h"
#include "platform/testing/FakeShell.h"
#include "platform/testing/FakeUserInterface.h"

#include <QDir>

namespace pendrel::fuzz {

struct FuzzContext {
    platform::testing::FakeUserInterface ui;
    platform::testing::FakeClock clock;
    platform::testing::FakeEventPump events{clock};
    platform::testing::FakeRandom random;
    platform::testing::FakeShell shell;
    platform::testing::FakeProcesses processes;
    platform::testing::FakeProcessStarter starter;
    platform::Registry registry{QDir::tempPath() + QStringLiteral("/pendrel-fuzz-registry")};
    platform::testing::FakePrinterSystem printerSystem;
    platform::testing::RecordingPrintTarget pdfWriter;
    platform::Printers printers{registry, pdfWriter, printerSystem};
    core::SettingsStore settings{QDir::tempPath() + QStringLiteral("/pendrel-fuzz.conf")};
    core::ErrorReport errors{ui};
    core::AppContext ctx{ui,      clock,    events,   random,   shell,  processes,
                         starter, registry, printers, settings, errors, QDir::tempPath()};
};

} // namespace pendrel::fuzz

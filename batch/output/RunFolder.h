#pragma once
// The temporary folder of one run of pendrel-export, and what a run ended by
// force (kill -9, a crash) leaves behind.
//
// A run is named by its process id and that process's start time, so a later
// process that happens to get the same id is never taken for it. Everything
// temporary a run writes (the office conversions' folders, holding attachments
// and profiles) lies in its folder, and every helper process it starts (the web
// engine's, LibreOffice's box) carries the run's name in its environment. The
// next run ends the helpers and removes the folders of runs that no longer
// live; those of a run still going (two exports at once) are left alone.
#include <QString>

namespace pendrel::batch {

// "<pid>-<start time>" of this process.
QString ownRunName();

// The temporary folder of this run, "<temporary folder>/pendrel-run-<name>";
// made by whoever first needs it.
QString runFolderPath();

// Makes the folder, readable by this user alone, or accepts it where it is one
// already: a folder of this user, not a link. False otherwise: another user
// who made it first (the run folder's name can be guessed) could read or swap
// what is written there.
bool makePrivateFolder(const QString& path);

// The environment variable every helper of a run carries, set to its name.
inline constexpr char kRunVariable[] = "PENDREL_RUN";

// Ends the processes of runs that have died and removes their folders below
// tempRoot. procRoot is where the system lists its processes.
void clearLeftoversOfDeadRuns(const QString& tempRoot, const QString& procRoot = "/proc");

// While it lives: this run has a name in its environment, which the helpers it
// starts inherit; leftovers of dead runs are cleared once at its start, and
// this run's own folder is removed at its end.
class RunFolder {
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
};

} // namespace pendrel::batch

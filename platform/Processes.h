#pragma once
// Running processes: a snapshot with each process's image name, and termination.
#include <QString>
#include <vector>

namespace pendrel::platform {

struct ProcessEntry {
    long long pid = 0;
    // The executable's file name, without its folder (for example "outlook.exe").
    QString imageName;
};

class Processes {
public:
    virtual ~Processes() = default;
    // Every process the system lists at this moment. Raises a Failure when the
    // system cannot be asked.
    virtual std::vector<ProcessEntry> snapshot() = 0;
    // Ends the process. Raises a Failure when it cannot (gone, not permitted).
    virtual void terminate(long long pid) = 0;
};

// The processes of this Linux system, read from /proc.
class ProcFsProcesses final : public Processes {
public:
    explicit ProcFsProcesses(QString procRoot = QStringLiteral("/proc"));
    std::vector<ProcessEntry> snapshot() override;
    void terminate(long long pid) override;

private:
    QString procRoot_;
};

} // namespace pendrel::platform

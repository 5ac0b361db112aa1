#include "batch/render/QuietHelperProcesses.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace pendrel::batch {

QuietHelperProcesses::QuietHelperProcesses(bool quiet) {
    if (!quiet)
        return;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    std::fflush(stderr);
    savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedError_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
        ::close(savedError_);
        savedError_ = -1;
    }
    ::close(null);
}

QuietHelperProcesses::~QuietHelperProcesses() {
    if (savedError_ < 0)
        return;
    std::fflush(stderr);
    ::dup2(savedError_, STDERR_FILENO);
    ::close(savedError_);
}

} // namespace pendrel::batch

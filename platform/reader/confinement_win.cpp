// Windows has no system call filter to load from inside: the window puts the reader in a Job
// object (no new process, memory and CPU limits, killed with the window). What the process can
// do for itself is done here.
#include "confinement.h"

#include <windows.h>

#include <cstdio>

namespace confinement {

void setHardLimits()
{
    // No "program has stopped working" dialog, nor one for a missing disk: the window watches.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// The code page conversions are the system's own and need nothing loaded.
void preloadConverters() {}

bool confine()
{
    // No memory made executable, as on Linux.
    PROCESS_MITIGATION_DYNAMIC_CODE_POLICY policy = {};
    policy.ProhibitDynamicCode = 1;
    if (!::SetProcessMitigationPolicy(ProcessDynamicCodePolicy, &policy, sizeof policy)) {
        std::fputs("pipe-mdb-reader: this system cannot forbid new code; reading in the Job object alone\n", stderr);
        return false;
    }
    return true;
}

} // namespace confinement

// Shuts the reader process in before libmdb reads a byte of the file: whatever a damaged file
// makes of libmdb, the process can then only read the file it holds, write its answer to its
// standard output and end. No network, no other file, no new process, no signal to another
// process, no tracing, no limit raised, no memory made executable.
#pragma once

namespace confinement {

// Limits that hold for the rest of the run, and that even root cannot raise once confined: no
// file grows, no process is started (where the limit binds: not for root).
void setHardLimits();

// Loads the code that the reader may still need for text (glibc's character set converters are
// loaded from files on first use) while files can still be opened.
void preloadConverters();

// Installs the system call filter, with no_new_privs. False when the kernel has no seccomp: the
// reader then goes on unconfined and says so once on standard error.
bool confine();

} // namespace confinement

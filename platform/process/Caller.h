#pragma once

namespace Platform {

// True when this process holds rights on someone else's behalf: started
// through pkexec, sudo or doas (which name their caller in PKEXEC_UID,
// SUDO_UID and DOAS_USER), set-user-ID, set-group-ID or given capabilities
// by its file, or with real and effective users that differ. Such a process
// takes nothing from its caller that moves where it reads, writes or what it
// runs: no option and no environment variable.
bool ActsOnSomeoneElsesBehalf();

// True when the process runs as root or on someone else's behalf: whoever
// set its environment may not be the one who has the rights.
bool EnvironmentIsUntrusted();

}  // namespace Platform

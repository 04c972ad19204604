#pragma once

namespace Platform::Setup {

// Changing drivers needs the rights of the superuser: the effective user id 0.
bool EffectiveUserIsRoot();

// True when this process holds rights on someone else's behalf: started
// through pkexec or sudo (which name their caller in PKEXEC_UID and
// SUDO_UID), set-user-ID, set-group-ID or given capabilities by its file, or
// with real and effective users that differ. Such a process takes nothing
// from its caller that moves where it reads, writes or what it runs: no
// option and no environment variable.
bool ActsOnSomeoneElsesBehalf();

}  // namespace Platform::Setup

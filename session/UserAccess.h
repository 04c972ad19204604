#pragma once

#include <filesystem>

// What decides whether this user may open the instrument once the USB access
// rule is in place: the rule gives it to the user active at the computer's
// seat (udev's uaccess) and to the rule's group. Looked at when the
// instrument was refused, to tell the user what is missing.
struct UserAccess {
    // The packaged rule, or a newer one, is installed.
    bool ruleInstalled = false;
    // logind counts this user active at a seat.
    bool atSeat = false;
    // This process carries the rule's group.
    bool groupInThisLogin = false;
    // The group database lists the user in the rule's group (joined since
    // this login began, when this login does not carry it).
    bool groupInAccount = false;
};

// systemRoot: where the system is, for tests; empty for the real one (the
// groups are always this process's and the system's).
UserAccess LookAtUserAccess(const std::filesystem::path& systemRoot);

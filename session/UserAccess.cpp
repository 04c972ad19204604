/*
 * Gathers the separate facts that decide whether this user can open the instrument: the installed
 * rule, an active seat, and group membership. Rule and seat are looked up under systemRoot, while
 * the group checks always ask the running system. Membership is tested twice because a process
 * keeps the groups it got at login, so a newly added account shows it only after a new login.
 */
#include "UserAccess.h"

#include "DriverCheck.h"
#include "UsbAccessGroup.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// logind keeps each user's state in /run/systemd/users/UID, the file its own
// client library reads: ACTIVE_SEATS names the seats where the user's
// session is the active one, which is where uaccess gives the instrument.
bool ActiveAtASeat(const fs::path& systemRoot, uid_t uid)
{
    const fs::path root = systemRoot.empty() ? fs::path("/") : systemRoot;
    std::ifstream state(root / "run/systemd/users" / std::to_string(uid));
    const std::string key = "ACTIVE_SEATS=";
    std::string line;
    while (std::getline(state, line)) {
        // The key has 13 characters: "ACTIVE_SEATS=seat0" has 18 and gives true, a bare
        // "ACTIVE_SEATS=" gives false.
        if (line.rfind(key, 0) == 0)
            return line.size() > key.size();
    }
    return false;
}

bool ThisLoginCarries(gid_t group)
{
    // getgroups may leave out the effective group, so it is compared separately.
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

bool AccountIsIn(gid_t group)
{
    const passwd* user = ::getpwuid(::getuid());
    if (user == nullptr)
        return false;
    if (user->pw_gid == group)
        return true;
    const std::string name = user->pw_name;
    const gid_t primary = user->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When 64 entries are too few, the call fails and sets count to the number needed, which sizes
    // the second try.
    if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

}  // namespace

UserAccess LookAtUserAccess(const fs::path& systemRoot)
{
    UserAccess access;
    access.ruleInstalled = !DriverCheck::InstalledDriverIsOlder(systemRoot);
    access.atSeat = ActiveAtASeat(systemRoot, ::getuid());
    const std::string groupName = UsbAccess::kGroup;
    // An empty or unknown group name leaves both group fields at their initial values.
    if (const group* found = groupName.empty() ? nullptr : ::getgrnam(groupName.c_str())) {
        const gid_t id = found->gr_gid;
        access.groupInThisLogin = ThisLoginCarries(id);
        access.groupInAccount = AccountIsIn(id);
    }
    return access;
}

// Groups of this machine, for tests of the rule that a file or folder writable by its group is
// open to others only when the group has a member besides its owner. Each answers none when the
// machine has no such group the user may give a file to (root may give any; another user only
// one of their own groups).
//
//   const std::optional<gid_t> shared = GroupWithAnotherMember();
//   if (!shared) GTEST_SKIP() << "no group with a second member here";
//   chown(folder.c_str(), geteuid(), *shared);
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Every member of `group` by user id: those listed in it and those whose primary group it is.
inline std::set<uid_t> GroupMembers(gid_t group) {
    std::set<uid_t> members;
    if (const struct group* entry = getgrgid(group)) {
        std::vector<std::string> names;
        for (char** name = entry->gr_mem; name && *name; ++name)
            names.push_back(*name);
        for (const std::string& name : names)
            if (const struct passwd* user = getpwnam(name.c_str())) members.insert(user->pw_uid);
    }
    setpwent();
    while (const struct passwd* user = getpwent())
        if (user->pw_gid == group) members.insert(user->pw_uid);
    endpwent();
    return members;
}

// The groups the user may give a file to.
inline std::vector<gid_t> GroupsTheUserMayGive() {
    std::vector<gid_t> groups;
    if (geteuid() == 0) {
        setgrent();
        while (const struct group* entry = getgrent())
            groups.push_back(entry->gr_gid);
        endgrent();
    } else {
        groups.push_back(getegid());
        const int count = getgroups(0, nullptr);
        std::vector<gid_t> more(size_t(std::max(count, 0)));
        if (count > 0 && getgroups(count, more.data()) == count)
            groups.insert(groups.end(), more.begin(), more.end());
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

inline std::optional<gid_t> GroupWithAnotherMember() {
    for (const gid_t group : GroupsTheUserMayGive()) {
        const std::set<uid_t> members = GroupMembers(group);
        if (members.size() >= 2 && members.count(geteuid())) return group;
    }
    for (const gid_t group : GroupsTheUserMayGive()) {
        const std::set<uid_t> members = GroupMembers(group);
        if (!members.empty() && !members.count(geteuid())) return group;
    }
    return std::nullopt;
}

inline std::optional<gid_t> GroupOfTheUserAlone() {
    for (const gid_t group : GroupsTheUserMayGive())
        if (GroupMembers(group) == std::set<uid_t>{geteuid()}) return group;
    return std::nullopt;
}

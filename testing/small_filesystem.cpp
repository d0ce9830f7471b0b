#include "testing/small_filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallFilesystem::SmallFilesystem(size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "small-fs-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        reason_ = std::string("no folder to mount on: ") + std::strerror(errno);
        return;
    }
    root_ = name.data();
    ownsRoot_ = true;
    Mount(bytes);
}

SmallFilesystem::SmallFilesystem(size_t bytes, const std::string& folder) : root_(folder) {
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    std::error_code ignored;
    std::filesystem::create_directories(root_, ignored);
    Mount(bytes);
}

void SmallFilesystem::Mount(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        reason_ = std::string("a small tmpfs cannot be mounted here (") + std::strerror(errno) +
                  "): the full-disk case needs the privilege to mount";
        return;
    }
    mounted_ = true;
}

SmallFilesystem::~SmallFilesystem() {
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    if (ownsRoot_) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

void SmallFilesystem::Fill(size_t leave) {
    if (!mounted_) return;
    const int fd = ::open(Path(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    struct statvfs space {};
    const std::vector<char> page(4096, 'F');
    while (::fstatvfs(fd, &space) == 0 && size_t(space.f_bavail) * space.f_frsize > leave)
        if (::write(fd, page.data(), page.size()) <= 0) break;
    // A last short write can take a part page that tmpfs still had.
    while (leave == 0 && ::write(fd, page.data(), 1) == 1) {
    }
    ::close(fd);
}

void SmallFilesystem::Release() {
    if (mounted_) ::unlink(Path(".filler").c_str());
}

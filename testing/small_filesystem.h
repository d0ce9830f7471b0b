// A tiny filesystem of its own for tests of writers that must survive a full disk: a tmpfs of
// `bytes` mounted on a fresh folder, unmounted and removed again by the destructor. Mounting
// needs privilege; where it is refused, Mounted() is false and Reason() says why, so the test
// can skip with that message:
//
//   SmallFilesystem disk(64 * 1024);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
//   const std::string log = disk.Path("R1 Log.txt");
//   ...
//   disk.Fill();      // every free byte taken: the next write fails with ENOSPC
//   ...
//   disk.Release();   // the space is back
#pragma once

#include <cstddef>
#include <string>

class SmallFilesystem {
public:
    explicit SmallFilesystem(size_t bytes);
    // Mounted on `folder` (made when missing), which hides what it held until the destructor
    // unmounts it again; the folder itself stays. For code that writes to a folder of its own
    // choosing, such as the documents folder.
    SmallFilesystem(size_t bytes, const std::string& folder);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    // The folder the filesystem is mounted on, and a path inside it.
    const std::string& Root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    // Takes the free space with a filler file, leaving about `leave` bytes (whole pages) free.
    void Fill(size_t leave = 0);
    // Removes the filler: the space Fill took is free again.
    void Release();

private:
    void Mount(size_t bytes);
    std::string root_;
    bool ownsRoot_ = false;
    std::string reason_;
    bool mounted_ = false;
};

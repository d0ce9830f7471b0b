#include "dravik/object_file.h"

#include "testing/file_contents.h"
#include "testing/refused_rename.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A file set aside goes to the first free name beside it, and a name another process takes in
// the moment before the move is passed over, never replaced: with the file system's no-replace
// rename, and with the link the program falls back to where the file system refuses it.
TEST(SetFileAside, ANameTakenJustBeforeTheMoveIsPassedOverNotReplaced) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no-replace refused by the file system" : "no-replace rename");
        TemporaryVeltrimHome home;
        const std::string path = home.DataPath("Scan.qws");
        std::ofstream(path) << "ours";
        std::ofstream(path + ".old") << "kept earlier";
        TakenBeforeMove() = path + ".old2";
        NoReplaceRefused() = refused;
        std::string kept;
        const int status = SetFileAside(path, &kept);
        NoReplaceRefused() = false;
        TakenBeforeMove().clear();
        EXPECT_EQ(status, FILE_OK);
        EXPECT_EQ(kept, path + ".old3");
        EXPECT_EQ(FileContents(path + ".old"), "kept earlier");
        EXPECT_EQ(FileContents(path + ".old2"), "taken meanwhile");
        EXPECT_EQ(FileContents(path + ".old3"), "ours");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace

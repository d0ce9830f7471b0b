#include "testing/temporary_home.h"

#include "testing/checkout_paths.h"
#include "testing/file_contents.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kHomeVariable = "VELTRIM_HOME";

std::string TemporaryParent() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string parent = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    return parent;
}

} // namespace

TemporaryVeltrimHome::TemporaryVeltrimHome() {
    std::string pattern = TemporaryParent() + "/veltrim-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::system_error(errno, std::generic_category(), "cannot create a temporary VELTRIM_HOME");
    root_ = std::filesystem::canonical(buffer.data()).string();

    if (const char* previous = std::getenv(kHomeVariable)) previous_ = previous;
    ::setenv(kHomeVariable, root_.c_str(), 1);
}

TemporaryVeltrimHome::~TemporaryVeltrimHome() {
    if (previous_)
        ::setenv(kHomeVariable, previous_->c_str(), 1);
    else
        ::unsetenv(kHomeVariable);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TemporaryVeltrimHome::PathInside(const std::string& relative) const {
    const std::filesystem::path path = std::filesystem::path(root_) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}

std::string SampleConfigurationText() {
    return FileContents(SamplesFolder() + "/Veltrim.ini");
}

bool WriteSampleConfiguration(const std::string& path) {
    const std::string text = SampleConfigurationText();
    if (text.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return bool(out);
}

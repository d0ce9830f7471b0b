/*
 * Reads a configuration file's bytes and turns each way they can fail to serve into a phrase, with
 * an empty string standing for "no fault". ReadText does the work, and ConfigurationFileFault runs
 * the same read but drops the text and notifies nobody. The shared state is one atomic notice
 * pointer, set by SetConfigurationFaultNotice and called through Tell.
 */
#include "win/ini_file.h"

#include "win/configured_program.h"
#include "win/file_kit.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

std::atomic<ConfigurationFaultNotice> ini_fault_notice{nullptr};

// Why bytes that were read whole cannot be a configuration: text this program reads is bytes
// of an ASCII-compatible encoding, without NULs.
std::string IniTextFault(std::string_view text) {
    const auto startsWith = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    // The lengths are given because the last mark starts with NULs: measured as a C string it
    // would be empty and match every text. Little-endian UTF-32 starts with FF FE too, so the
    // first test covers it.
    if (startsWith(std::string_view("\xFF\xFE", 2)) || startsWith(std::string_view("\xFE\xFF", 2)) ||
        startsWith(std::string_view("\0\0\xFE\xFF", 4)))
        return "it is written in UTF-16 or UTF-32, which this program does not read";
    if (text.find('\0') != std::string_view::npos) return "it holds binary data";
    return "";
}

} // namespace

namespace ini {

std::string ReadText(const char* fileName, std::string& text) {
    text.clear();
    if (!fileName || !*fileName) return "";
    if (!ReadWholeFile(fileName, text, kConfigurationFileLimit)) {
        // Copied at once, since later calls may overwrite errno.
        const int error = errno;
        text.clear();
        if (error == ENOENT) return "";
        if (error == EFBIG)
            return "it is larger than " + std::to_string(kConfigurationFileLimit >> 20) + " MB";
        return std::string("it cannot be read (") + strerror(error) + ")";
    }
    std::string fault = IniTextFault(text);
    if (!fault.empty()) text.clear();
    return fault;
}

std::string WriteRefusal(const char* fileName) {
    if (!fileName || !*fileName) return "";
    return ConfigurationFileRefusal(fileName);
}

void Tell(const char* fileName, const std::string& why, ConfigurationFaultKind kind) {
    if (why.empty()) return;
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
    // notice in between.
    if (ConfigurationFaultNotice notice = ini_fault_notice.load()) notice(fileName, why, kind);
}

} // namespace ini

std::string ConfigurationFileFault(const char* fileName) {
    std::string text;
    return ini::ReadText(fileName, text);
}

void SetConfigurationFaultNotice(ConfigurationFaultNotice notice) {
    ini_fault_notice.store(notice);
}

#include "testing/sample_configuration.h"

#include "testing/file_contents.h"
#include "win/ini.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kPseudoTerminals = "/dev/pts/";

std::string ReadKey(const std::string& file, const std::string& section, const char* key) {
    char value[1024] = {};
    GetPrivateProfileStringA(section.c_str(), key, "", value, sizeof value, file.c_str());
    return value;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

std::string SampleConfigurationText(const std::string& sample, const std::vector<AddedRadio>& radios,
                                    std::string* missing) {
    std::string ini = sample;
    std::string lacking;
    const auto replace = [&ini, &lacking](const std::string& from, const std::string& to) {
        const std::size_t at = ini.find(from);
        if (at == std::string::npos) {
            if (lacking.empty()) lacking = from;
            return;
        }
        ini.replace(at, from.size(), to);
    };
    const std::size_t vhf = ini.find("[SIMVHF-1]");
    if (vhf == std::string::npos) {
        if (missing) *missing = "[SIMVHF-1]";
        return {};
    }
    const std::string sampleSection = ini.substr(vhf, ini.find("\n\n", vhf) - vhf);
    std::string names = "Radio#2=SIMHF-2\n", ports = "[Ports]\n", sections;
    int number = 3;
    for (const AddedRadio& radio : radios) {
        // The GPS receiver is the configuration's one "GPS" section, not one of its radios.
        if (radio.name != kGpsSection) names += "Radio#" + std::to_string(number++) + "=" + radio.name + "\n";
        ports += radio.port + "=" + radio.devicePath + "\n";
        std::string section = sampleSection;
        const auto set = [&section](const std::string& key, const std::string& value) {
            const std::size_t at = section.find("\n" + key + "=");
            if (at == std::string::npos) {
                section += "\n" + key + "=" + value;
                return;
            }
            const std::size_t eol = section.find('\n', at + 1);
            section.replace(at, eol - at, "\n" + key + "=" + value);
        };
        section.replace(0, std::string("[SIMVHF-1]").size(), "[" + radio.name + "]");
        set("Type", std::to_string(radio.type));
        set("Baud", radio.baud);
        set("Dbits", "3");
        set("PortName", radio.port);
        set("AudioInput", "-1");
        sections += "\n" + section + "\n";
    }
    replace("RadiosInstalled=2", "RadiosInstalled=" + std::to_string(number - 1));
    replace("Radio#2=SIMHF-2\n", names);
    replace("[Ports]\n", ports);
    if (missing) *missing = lacking;
    return lacking.empty() ? ini + sections : std::string();
}

const std::vector<AddedRadio>& SampleEmulatedRadios() {
    // Speeds as the sections keep them (65535 stands for 115200, which the field cannot hold).
    static const std::vector<AddedRadio> radios = {
        {"PCR1000-3", 38, "COM21", "", "9600"}, {"BCD996T-4", 104, "COM22", "", "65535"},
        {"BC785D-5", 70, "COM23", "", "9600"},  {"OPTOCOM-6", 41, "COM24", "", "9600"},
        {kGpsSection, 24, "COM25", "", "4800"},
    };
    return radios;
}

bool CreateSampleConfiguration(const std::string& configuration, const std::string& sampleFile,
                               const std::vector<AddedRadio>& radios) {
    const std::string text = SampleConfigurationText(FileContents(sampleFile), radios, nullptr);
    if (text.empty()) return false;
    // O_EXCL: never replaces a configuration that appeared meanwhile.
    const int fd = ::open(configuration.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text);
    ::close(fd);
    if (!written) std::remove(configuration.c_str());
    return written;
}

std::vector<AddedRadio> ConnectSampleRadios(const std::string& configuration,
                                            const std::vector<AddedRadio>& radios) {
    std::vector<AddedRadio> connected;
    for (AddedRadio radio : radios) {
        if (ReadKey(configuration, radio.name, "Type") != std::to_string(radio.type)) continue;
        radio.port = ReadKey(configuration, radio.name, "PortName");
        if (radio.port.empty()) continue;
        const std::string mapped = ReadKey(configuration, "Ports", radio.port.c_str());
        if (!mapped.empty() && mapped.rfind(kPseudoTerminals, 0) != 0) continue;
        if (!WritePrivateProfileStringA("Ports", radio.port.c_str(), radio.devicePath.c_str(),
                                        configuration.c_str()))
            continue;
        connected.push_back(radio);
    }
    return connected;
}

void DisconnectSampleRadios(const std::string& configuration, const std::vector<AddedRadio>& connected) {
    for (const AddedRadio& radio : connected)
        if (ReadKey(configuration, "Ports", radio.port.c_str()) == radio.devicePath)
            WritePrivateProfileStringA("Ports", radio.port.c_str(), "", configuration.c_str());
}

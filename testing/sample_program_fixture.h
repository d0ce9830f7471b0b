// The program started as an operator starts it, on the sample configuration with emulated
// radios added after its two simulated receivers: each added radio is a copy of the sample's
// VHF section with its own type, port and speed, and the port map names the emulator's
// pseudo-terminal. For the app folders' end-to-end tests (header only: it needs the program's
// own classes, which only those tests link).
//
//   static SampleProgram program;
//   program.Start({{"BCD996T-1", 104, "COM7", scanner->PortPath(), "65535"}});
//   Rig* rig = FindRigByName("BCD996T-1");
#pragma once

#include "shell/Veltrim.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include "mfc/tests/ui_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct AddedRadio {
    std::string name;       // the rig's section
    int type;               // radio type
    std::string port;       // "COM7"
    std::string devicePath; // what the port map names for it
    std::string baud;       // the section's "Baud" value
};

// The sample "Veltrim.ini" with `radios` added after its two radios; empty when the sample is
// not what this expects (the failure says which part is missing).
inline std::string SampleConfigurationWith(const std::vector<AddedRadio>& radios) {
    std::ifstream sample(std::string(VELTRIM_SAMPLES_DIR) + "/Veltrim.ini");
    std::stringstream text;
    text << sample.rdbuf();
    std::string ini = text.str();
    bool complete = true;
    const auto replace = [&ini, &complete](const std::string& from, const std::string& to) {
        const std::size_t at = ini.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the sample configuration has no " << from;
            complete = false;
            return;
        }
        ini.replace(at, from.size(), to);
    };
    const std::size_t vhf = ini.find("[SIMVHF-1]");
    if (vhf == std::string::npos) {
        ADD_FAILURE() << "the sample configuration has no [SIMVHF-1]";
        return {};
    }
    const std::string sampleSection = ini.substr(vhf, ini.find("\n\n", vhf) - vhf);
    std::string names = "Radio#2=SIMHF-2\n", ports = "[Ports]\n", sections;
    int number = 3;
    for (const AddedRadio& radio : radios) {
        names += "Radio#" + std::to_string(number++) + "=" + radio.name + "\n";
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
    return complete ? ini + sections : std::string();
}

// The program on that configuration in a temporary home; a box at start-up is a failure.
class SampleProgram {
public:
    bool Start(const std::vector<AddedRadio>& radios) {
        home = std::make_unique<TemporaryVeltrimHome>();
        const std::string ini = SampleConfigurationWith(radios);
        if (ini.empty()) return false;
        std::ofstream(home->ConfigPath("Veltrim.ini")) << ini;
        boxes = std::make_unique<DialogRecorder>();
        app = std::make_unique<CVeltrimApp>();
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app->SetArguments(1, argv);
        started = app->InitInstance() != FALSE;
        for (const DialogRecorder::Box& box : boxes->Boxes())
            ADD_FAILURE() << "start-up said: " << box.text;
        return started;
    }
    void Stop() {
        if (app)
            if (CWnd* frame = app->GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        if (app) app->ExitInstance();
        app.reset();
        boxes.reset();
        home.reset();
        started = false;
    }

    std::unique_ptr<TemporaryVeltrimHome> home;
    std::unique_ptr<DialogRecorder> boxes;
    std::unique_ptr<CVeltrimApp> app;
    bool started = false;
};

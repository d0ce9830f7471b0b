// The whole program on the sample configuration with one radio whose cable is out from the start
// (its port names a device that is not there), for the tests of what the windows of a radio that
// does not run do: the radio's window is opened as Radio Control opens it, after the radio is
// made each model in turn, and a dialog a refused use would have opened is closed at once.
#pragma once

#include "../program_fixture.h"

#include "dravik/scan_app.h"
#include "mfc/dialog.h"
#include "radio/RadioFrame.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

inline constexpr const char* kCableOut = "RECEIVER-11";

class CableOutProgram : public WholeProgramEnvironment {
public:
    void SetUp() override {
        char folder[] = "/tmp/veltrim-cable-out-XXXXXX";
        if (::mkdtemp(folder)) cableOut = folder;
        const std::string noDevice = cableOut + "/usb-" + kCableOut + "-if00";
        boxes = std::make_unique<DialogRecorder>();
        started = !cableOut.empty() && program.Start({{kCableOut, 38, "COM23", noDevice, "9600"}});
    }
    void TearDown() override {
        WholeProgramEnvironment::TearDown();
        boxes.reset();
        std::error_code ignored;
        if (!cableOut.empty()) std::filesystem::remove_all(cableOut, ignored);
    }
    static inline std::string cableOut;
    static inline std::unique_ptr<DialogRecorder> boxes;
    static inline bool started = false;
};

// The radio made the model of `type`, as the configuration's Done makes the rigs again; null
// when it is not there.
inline Rig* MakeCableOutRadio(CVeltrimApp& app, int type) {
    WritePrivateProfileStringA(kCableOut, "Type", std::to_string(type).c_str(),
                               app.ConfigurationFile().c_str());
    app.CreateRigs();
    return FindRigByName(kCableOut);
}

// Radio Control on the radio and its first scan list; null when no window opened.
inline CRadioFrame* OpenCableOutWindow(CVeltrimApp& app, Rig* radio) {
    const std::string list = CScanApp::GetScanApp()->MakeDocPath(radio->FileStem() + ".qws");
    if (radio->CheckScanList(int(IDR_RADIO_CONTROL), list) != 0) radio->CreateEzSearchList(nullptr);
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = radio;
    CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_RADIO_CONTROL);
    CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(list.c_str(), TRUE) : nullptr;
    return doc && !doc->GetViews().empty()
               ? dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame())
               : nullptr;
}

// While it lives, a dialog shown is closed at once and its title kept in `opened`.
class DialogCloser {
public:
    DialogCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->windowTitle().toStdString();
                if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(modal)))
                    dialog->EndDialog(IDCANCEL);
                else
                    modal->close();
            }
        });
        timer_.start(20);
    }
    std::string opened;

private:
    QTimer timer_;
};

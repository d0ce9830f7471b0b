// Stand-ins for the tabs of the radio window that other folders bring, and a keeper of the
// window's services, for the tests of the window itself.
#pragma once

#include "radio/radio_panes.h"

#include "mfc/view.h"

#include <functional>
#include <memory>
#include <string>

// The radio window's services as they were when made, put back however the test ends.
class RadioServicesKept {
public:
    RadioServicesKept() : m_kept(TheRadioServices()) {}
    ~RadioServicesKept() { TheRadioServices() = m_kept; }
    RadioServicesKept(const RadioServicesKept&) = delete;
    RadioServicesKept& operator=(const RadioServicesKept&) = delete;

private:
    RadioServices m_kept;
};

// A scan logger that tells the test each hit.
class ScanLoggerStandIn : public CScanLogger {
public:
    std::function<void(Rig* rig, const scan_history_record& record, const std::string& name)> logHit;

    void Tick() override {}
    void LogHit(const std::string&, Rig* rig, const scan_history_record& record,
                const std::string& name) override {
        if (logHit) logHit(rig, record, name);
    }
    void OpenSettings() override {}
};

// A scan-list tab: a test sets what it wants to see; the rest does nothing.
class ScanListPaneStandIn : public CView, public CScanListPane {
public:
    std::function<int(bool newFile)> chooseFile;
    std::function<void(const scan_vfo_record* vfo, BYTE storeAsNew)> storeTunedChannel;
    std::function<void(Object* object)> showObject;
    std::function<bool(Object* object, BYTE op, BYTE value, int* answer)> remoteItemOperation;

    void LearnRig(Rig*, Radio*) override {}
    int ChooseListFile(bool newFile) override { return chooseFile ? chooseFile(newFile) : 0; }
    void ShowListAgain() override {}
    void OfferGroupsOnly() override {}
    void EditRows(UINT) override {}
    void StoreTunedChannel(const scan_vfo_record* vfo, const char*, BYTE storeAsNew) override {
        if (storeTunedChannel) storeTunedChannel(vfo, storeAsNew);
    }
    void OpenListFile(const std::string&) override {}
    void ShowObject(Object* object) override {
        if (showObject) showObject(object);
    }
    void LocateObject(Object*) override {}
    void RefreshObject(Object*) override {}
    bool RemoteItemOperation(Object* object, BYTE op, BYTE value, int* answer) override {
        return remoteItemOperation && remoteItemOperation(object, op, value, answer);
    }

protected:
    void OnDraw(CDC*) override {}
};

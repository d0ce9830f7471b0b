// CScanListGroupView: the scan-list tab of a radio window in browsing view. The radio scans one
// group file, shown in the radio's own channel grid; the view makes, chooses (converting a
// group of another radio type after asking) and stores into groups.
#pragma once

#include "scan_lists/scan_list_view.h"

#include <memory>
#include <optional>
#include <string>

class CObjectGrid;
class Group;
class Slot;

// The core library's update hint: a roster entry's file changed.
inline constexpr LPARAM kHintSlotFile = 1695;

class CScanListGroupView : public CScanListView {
    DECLARE_DYNCREATE(CScanListGroupView)
public:
    CScanListGroupView();
    ~CScanListGroupView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;

    void LocateObject(Object* object) override;
    void RefreshObject(Object* object) override;
    void OpenFile(CString path) override;
    BOOL NewFile() override;
    BOOL SelectFile(const char* path) override;
    void CutSelection() override;
    void CopySelection() override;
    void PasteSelection() override;
    BOOL UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew) override;
    virtual void FillView(const std::string& path);

    // The grid; a fill still waiting in the message queue is done first.
    CObjectGrid* GroupGrid();
    // The file dialog of SelectFile and NewFile: the chosen path, "" when cancelled.
    virtual std::string ChooseGroupFile(bool newFile);
    // The conversion question for a group of another radio type: IDOK converts.
    virtual int AskConversion(const std::string& caption);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    LRESULT OnPendingFill(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    Slot* FirstEntry() const;
    // The heading of the current sheet: the file name and the radio's model.
    void SetSheetHeading(const std::string& path);
    // Shows `object` on every sheet of a kind in `types` where it has a row.
    void ShowOnSheets(Object* object, std::initializer_list<uint32_t> types);
    // A new group file at `path`, named after the radio.
    bool CreateGroupFile(const std::string& path);
    BOOL ChooseFile(const char* path, bool newFile);

    std::unique_ptr<CObjectGrid> m_pGroupGrid;
    // The path of the fill the initial update left to the message queue: a radio window opens
    // its rows while its radio connects (the connection's wait dispatches the queue).
    std::optional<std::string> m_pendingFill;
};

// CScanListView: the base of every scan-list tab of a radio window (roster, group, profile and
// easy-search lists). The radio window drives whichever list it shows through the virtual
// operations below; the bodies here do nothing, so a view implements only what its kind of list
// supports. The base also prints a view's grid page by page.
#pragma once

#include "mfc/view.h"
#include "radio/radio_panes.h"
#include "win/types.h"

#include "engine/scan_records.h"

#include <string>

class CGrid;
class CObjectDoc;
class Object;
class Radio;
class Rig;

class CScanListView : public CView, public CScanListPane {
    DECLARE_DYNCREATE(CScanListView)
public:
    CScanListView();
    ~CScanListView() override;

    // ---- Operations the radio window and the trunk-tracking views call, in slot order ----
    void LocateObject(Object* object) override;
    void RefreshObject(Object* object) override;
    virtual void ReloadView();
    virtual void OpenFile(CString path);
    virtual BOOL NewFile();
    virtual BOOL SelectFile(const char* path);
    virtual void CutSelection();
    virtual void CopySelection();
    virtual void PasteSelection();
    virtual void InsertRowBefore();
    virtual void InsertRowAfter();
    // Stores the radio's current channel into the entry it was loaded from (the record's
    // channel id names it). The base only updates an existing channel or range: storeAsNew, an
    // unknown id or another kind of object answers FALSE and changes nothing.
    virtual BOOL UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew);

    // ---- The radio window's scan-list tab, through the operations above ----
    void LearnRig(Rig* rig, Radio* radio) override;
    int ChooseListFile(bool newFile) override;
    void ShowListAgain() override;
    // Only the roster tab has entries to restrict; the others do nothing.
    void OfferGroupsOnly() override {}
    void EditRows(UINT command) override;
    void StoreTunedChannel(const scan_vfo_record* vfo, const char* tag, BYTE storeAsNew) override;
    void OpenListFile(const std::string& path) override;
    void ShowObject(Object* object) override;
    // Only the DMA profile tab answers.
    bool RemoteItemOperation(Object*, BYTE, BYTE, int*) override { return false; }

    // The view's object document (null before one is attached).
    CObjectDoc* GetObjectDocument() const;

    // ---- Printing ----
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    void OnDraw(CDC* dc) override;

    Radio* m_pRadio = nullptr; // the window's radio description; not owned
    Rig* m_pRig = nullptr;     // not owned
    RECT m_printRect{};
    int m_bPrinting = 0;
    int m_printPage = 0;

protected:
    // The begin-printing step of a grid view: lays the grid's current sheet out for the printer
    // and tells the print dialog its page count.
    void BeginGridPrinting(CGrid& grid, CDC* dc, CPrintInfo* info);
    DECLARE_MESSAGE_MAP()
};

// The object of a scan list with channel id `id`: in a roster, among the objects its entries'
// files hold; otherwise below the top object. Null when none.
Object* FindScanListObject(Object* root, uint32_t id);

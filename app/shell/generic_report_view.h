// The base of the program's record lists on the report control (journal, logs, recordings):
// four display options kept in the profile, a floating search tool that filters the records,
// the time printing started, and report items that give columns their text, groups and order.
#pragma once

#include "toolkit/report_control.h"
#include "toolkit/report_record.h"

#include "mfc/dialog.h"

#include <cstdint>
#include <ctime>
#include <string>

class CGenericReportSearchTool;

class CGenericReportView : public CXTPReportView {
    DECLARE_DYNCREATE(CGenericReportView)
public:
    CGenericReportView();
    ~CGenericReportView() override;

    // The derived view fills and sorts its records.
    virtual void RefreshRecords(int /*sortColumn*/, BOOL /*redraw*/) {}
    virtual void SetFilterText(LPCSTR text);
    virtual void SetGrouping(BOOL on);
    virtual void SetChildRecords(BOOL on);

    // Printing as the derived views' commands start it: the print time is stamped first.
    void Print();
    void PrintPreview();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    CGenericReportSearchTool* m_searchTool = nullptr; // not owned
    std::string m_profileSection;
    uint32_t m_printTime = 0;
    int ChildRecords = 1;
    int Group = 1;
    BYTE Sort = 0;
    BYTE Reverse = 0;

private:
    void WriteOption(const char* key, int value);
};

// A floating window with a search text that filters one report view. It deletes itself when
// its window is gone.
class CGenericReportSearchTool : public CDialog {
public:
    enum { IDD = 28710 };
    static constexpr UINT kSearchText = 27730, kSearch = 28464, kClear = 27572;

    explicit CGenericReportSearchTool(CGenericReportView* view);
    // Makes the modeless window, at the place it had last time.
    BOOL Create(CWnd* parent);

    CGenericReportView* m_view;

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    void OnSearch();
    void OnClear();
    void OnSysCommand(UINT id, LPARAM param);
    void OnClose();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The report lists' colours and fonts: a pale row colour, the program's report fonts.
class CGenericReportPaintManager : public CXTPReportPaintManager {
public:
    CGenericReportPaintManager();
    void RefreshMetrics() override;
};

// ---- Report items ----

class CGenericReportDateItem : public CXTPReportRecordItem {
public:
    CGenericReportDateItem() = default;
    explicit CGenericReportDateItem(int32_t timeStamp) { SetTime(timeStamp); }
    // A time stamp in seconds since 1970.
    virtual void SetTime(int32_t timeStamp);
    // A FILETIME: 100 ns units since 1601, UTC.
    void SetFileTime(uint64_t fileTime);

    CString GetCaption(CXTPReportColumn* column) override;
    CString GetGroupCaption(CXTPReportColumn* column) override;
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override;

    int32_t m_timeStamp = 0;
    int m_dayOfYear = 0;
    int m_year = 0;

protected:
    std::string caption_;
    std::string groupCaption_;
};

class CGenericReportDateTimeItem : public CGenericReportDateItem {
public:
    CGenericReportDateTimeItem() = default;
    explicit CGenericReportDateTimeItem(int32_t timeStamp) { SetTime(timeStamp); }
    void SetTime(int32_t timeStamp) override;
};

class CGenericReportFreqItem : public CXTPReportRecordItem {
public:
    explicit CGenericReportFreqItem(uint32_t frequency = 0) { SetFrequency(frequency); }
    void SetFrequency(uint32_t frequency);
    CString GetCaption(CXTPReportColumn*) override { return caption_.c_str(); }
    CString GetGroupCaption(CXTPReportColumn*) override { return groupCaption_.c_str(); }
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    // A typed frequency in MHz unless it names its unit; a text that is no frequency is ignored.
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, LPCSTR text) override;

    uint32_t m_frequency = 0;

private:
    std::string caption_;
    std::string groupCaption_;
};

class CGenericReportTextItem : public CXTPReportRecordItem {
public:
    explicit CGenericReportTextItem(LPCSTR text = "") { SetValue(text); }
    void SetValue(LPCSTR text);
    CString GetCaption(CXTPReportColumn*) override { return m_text.c_str(); }
    CString GetGroupCaption(CXTPReportColumn*) override { return m_text.c_str(); }
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, LPCSTR text) override;

    std::string m_text;
};

// An unsigned number shown as a caption; the count and air-time items differ only in their text.
class CGenericReportNumberItem : public CXTPReportRecordItem {
public:
    CString GetGroupCaption(CXTPReportColumn* column) override { return GetCaption(column); }
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override {
        return Compare(column, other);
    }

    uint32_t m_value = 0;

protected:
    explicit CGenericReportNumberItem(uint32_t value) : m_value(value) {}
};

class CGenericReportCountItem : public CGenericReportNumberItem {
public:
    explicit CGenericReportCountItem(uint32_t count = 0) : CGenericReportNumberItem(count) {}
    CString GetCaption(CXTPReportColumn* column) override;
};

// Air time in milliseconds, shown in seconds with one decimal.
class CGenericReportAirTimeItem : public CGenericReportNumberItem {
public:
    explicit CGenericReportAirTimeItem(uint32_t milliseconds = 0) : CGenericReportNumberItem(milliseconds) {}
    CString GetCaption(CXTPReportColumn* column) override;
};

class CGenericReportSignalItem : public CXTPReportRecordItem {
public:
    explicit CGenericReportSignalItem(int32_t level = 0) : m_level(level) {}
    CString GetCaption(CXTPReportColumn* column) override;
    CString GetGroupCaption(CXTPReportColumn* column) override { return GetCaption(column); }
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override {
        return Compare(column, other);
    }

    int32_t m_level = 0;
};

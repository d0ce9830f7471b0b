// CImportColumnMap: where the columns of a table pasted from the clipboard go in a grid. One
// line per clipboard column shows its text of the first line and the grid column it goes to;
// the drop list below changes the selected line's grid column (or "(none)"). The map holds
// one grid field type per clipboard column, -1 for none.
#pragma once

#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/list_ctrl.h"

#include <array>
#include <string>
#include <vector>

inline constexpr UINT IDD_IMPORT_COLUMN_MAP = 30150;
inline constexpr UINT IDC_IMPORT_COLUMNS = 30143;
inline constexpr UINT IDC_IMPORT_TARGET = 30144;

inline constexpr int kImportColumnMapSize = 256;
using ImportColumnMap = std::array<int32_t, kImportColumnMapSize>;

class CImportColumnMap : public CDialog {
public:
    explicit CImportColumnMap(CWnd* parent = nullptr);

    // Changes the selected line's grid column to the drop list's `choice` (0: none).
    void ChooseTarget(int line, int choice);

    CString m_caption;
    // The grid's columns: headings and field types.
    std::vector<std::string> m_gridHeadings;
    std::vector<int> m_gridFieldTypes;
    // The clipboard's columns: their first-line texts.
    std::vector<std::string> m_firstLine;
    ImportColumnMap m_map{};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnLineChanged(NMHDR* header, LRESULT* result);
    void OnTargetChanged();
    DECLARE_MESSAGE_MAP()

private:
    CString TargetText(int32_t fieldType) const;
    CListCtrl lines_;
    CComboBox target_;
};

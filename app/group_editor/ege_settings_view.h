// CEGESettingsView: the small form above the group tree: the group's radio, whether the group
// has a fixed or a flexible architecture, and the two switches of the object trees (show
// empty items, show active assistance).
#pragma once

#include "dravik/ui/window_bases.h"

class CEGEFrame;
class CResourceModule;
class CiLabelX;

inline constexpr UINT IDC_GROUP_RADIO_LABEL = 27560;
inline constexpr UINT IDC_GROUP_ARCHITECTURE = 27590;
inline constexpr UINT IDC_GROUP_SHOW_EMPTY = 30140;
inline constexpr UINT IDC_GROUP_SHOW_ASSISTANCE = 30141;

class CEGESettingsView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CEGESettingsView)
public:
    CEGESettingsView();
    ~CEGESettingsView() override;

    void OnInitialUpdate() override;
    // The form's full size in pixels, as its template lays it out.
    CSize FormSize();
    // The texts the tree gives at its initial update.
    void SetTexts(const char* architecture, const char* radioName);

    CEGEFrame* m_frame = nullptr;
    CiLabelX* m_radioLabel = nullptr;
    CString m_architecture;
    CString m_radioName;
    int m_showEmptyItems = 1;
    int m_showActiveAssistance = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnSize(UINT type, int cx, int cy);
    void OnShowEmptyItems();
    void OnShowActiveAssistance();
    DECLARE_MESSAGE_MAP()

private:
    // The label and the architecture text end 4 pixels left of the right edge.
    void StretchTexts(int width);
};

// Form 30139.
void AddGroupSettingsForm(CResourceModule& module);

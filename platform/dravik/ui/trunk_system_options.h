// CTrunkSystemOptions: a bank's trunking, behind Radio::TrunkSystemOptions: the trunk type
// (the kinds the radio can program), the Type II band and the EDACS and emergency-alert
// switches, and the Type I fleet map (a size code per block, enabled for Type I only).
#pragma once

#include "dravik/radio.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <array>
#include <vector>

inline constexpr UINT IDC_TRUNK_TYPE = 29821;
inline constexpr UINT IDC_BAND_800 = 29822; // the first of four radio buttons: 800, 900, UHF, VHF
inline constexpr UINT IDC_BAND_900 = 29823;
inline constexpr UINT IDC_BAND_UHF = 29824;
inline constexpr UINT IDC_BAND_VHF = 29825;
inline constexpr UINT IDC_EDACS_ID_FORM = 29826;
inline constexpr UINT IDC_EMERGENCY_ALERT = 29827;
inline constexpr UINT IDC_FLEET_BLOCK_0 = 29830; // block n is IDC_FLEET_BLOCK_0 + n

class CTrunkSystemOptions : public CDialog {
public:
    CTrunkSystemOptions(const TrunkSystemSettings& settings, const Radio* radio, CWnd* parent);

    // The settings as confirmed (after IDOK), else as given.
    const TrunkSystemSettings& Settings() const { return settings_; }
    // The trunk types offered, in list order.
    const std::vector<BYTE>& TrunkTypes() const { return trunkTypes_; }

    // A fleet map whose large-fleet codes (12: two blocks, 13: four, 14: eight) cover the
    // blocks after them: false when one would run past block 7 or starts off its boundary.
    static bool NormalizeFleetMap(std::array<BYTE, 8>& map);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTrunkTypeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void EnableForType();

    TrunkSystemSettings settings_;
    std::vector<BYTE> trunkTypes_;
    CComboBox trunkType_;
    std::array<CComboBox, 8> fleetBlocks_;
};

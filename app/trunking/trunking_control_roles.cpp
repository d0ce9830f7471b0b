// The trunk trackers' and DMA scanners' panel controls in the table of control roles: the
// scanner's keys, banks, switches and matrices reach the scanner; the scan list's, the mini
// status window's, the recorder's and the channel shown are the window's; the display and the
// indicators only show. The controls these panels share with the radio form (the frequency
// display, the recorder's lamps and switch) keep the radio folder's rows.
#include "mfc/precompiled.h"

#include "trunking/trunking_module.h"

#include "trunking/bearcat_views.h"
#include "trunking/trunk_tracker_dma_view.h"
#include "trunking/trunk_tracker_view.h"

#include "radio/control_roles.h"

// Hands the control-role table one list of rows, each made of a first control id, a last control
// id and a role. The ids come from the three view headers, so a control added to a panel has no
// role from here until a row names it. The list is the union of what the models can show: the bank
// row spans twenty buttons although the BCT8 form has five, and a row does not depend on a form
// having the control. Nothing is computed or kept here; the three constants only shorten the rows.
void AddTrunkingControlRoles() {
    // Given to controls whose use ends in something for the scanner, which includes the two
    // matrices that take clicks and the keys that act on the current channel. Inside this function
    // the name hides the status record type `device` that the view header uses, so code added here
    // that needs the record must name it as `struct device` or sit in another function.
    constexpr ControlRole device = ControlRole::ReachesDevice;
    // Used for keys that look like the scanner's own and stand in the same rows of the form, yet
    // work on the program: choosing a scan list, the mini status window, the recorder and showing
    // the channel. The role follows the effect and not the place on the panel, so a key whose
    // handler changes from one to the other needs its row changed with it.
    constexpr ControlRole window = ControlRole::WindowSetting;
    // The control's class does not decide this role. The bank LED strips and the trunk ID matrix
    // are both LED matrices in the form, but the strips are listed as display only while the ID
    // matrix and the bank-mode matrix, which have click handlers in the view, are listed under the
    // device role.
    constexpr ControlRole shows = ControlRole::DisplayOnly;
    // A row with two different ids covers the numbers between them too: 28467 to 28469 also takes
    // in 28468, the trunk key, which has no row of its own, and the digit row covers 28476 to
    // 28485. Renumbering a control can therefore move it into or out of a range without any change
    // here. Among the trunk-tracker ids no range holds an id that another row names; keep it so,
    // or one control would have two roles. The key 28486 follows the last digit directly but is
    // not a digit, so it stands in a row of its own.
    AddControlRoles({
        // The trunk trackers' display and indicators.
        {IDC_TT_LINE1, IDC_TT_LINE1, shows},
        {IDC_TT_LINE2, IDC_TT_LINE2, shows},
        {IDC_TT_LINE3, IDC_TT_LINE3, shows},
        {IDC_TT_STATUS_LINE, IDC_TT_STATUS_LINE, shows},
        {IDC_TT_CHANNEL_TAG, IDC_TT_CHANNEL_TAG, shows},
        {IDC_TT_ID_DISPLAY, IDC_TT_ID_DISPLAY, shows},
        {IDC_TT_SIGNAL_METER, IDC_TT_SIGNAL_METER, shows},
        {IDC_TT_TYPE1_LED, IDC_TT_TYPE1_LED, shows},
        {IDC_TT_TYPE2_LED, IDC_TT_TYPE2_LED, shows},
        {IDC_TT_LTR_LED, IDC_TT_LTR_LED, shows},
        {IDC_TT_EDACS_LED, IDC_TT_EDACS_LED, shows},
        {IDC_TT_CTCSS_LED, IDC_TT_CTCSS_LED, shows},
        {IDC_TT_DCS_LED, IDC_TT_DCS_LED, shows},
        {IDC_TT_HOLD_LED, IDC_TT_HOLD_LED, shows},
        {IDC_TT_SCAN_MODE_LED, IDC_TT_SCAN_MODE_LED, shows},
        {IDC_TT_FLAG31_LED, IDC_TT_FLAG31_LED, shows},
        {IDC_TT_FLAG28_LED, IDC_TT_FLAG28_LED, shows},
        {IDC_TT_FLAG30_OFF_LED, IDC_TT_FLAG30_OFF_LED, shows},
        {IDC_TT_FLAG25_LED, IDC_TT_FLAG25_LED, shows},
        {IDC_TT_ID_FLAG0_LED, IDC_TT_ID_FLAG0_LED, shows},
        {IDC_TT_PAUSED_LED, IDC_TT_PAUSED_LED, shows},
        {IDC_TT_ID_FLAG5_LED, IDC_TT_ID_FLAG5_LED, shows},
        {IDC_TT_BANK_LEDS1, IDC_TT_BANK_LEDS1, shows},
        {IDC_TT_BANK_LEDS2, IDC_TT_BANK_LEDS2, shows},
        // Banks, the ID and bank-mode matrices, the mode switches.
        {IDC_TT_BANK1, IDC_TT_BANK20, device},
        {IDC_TT_ID_MATRIX, IDC_TT_ID_MATRIX, device},
        {IDC_TT_BANK_MODE_MATRIX, IDC_TT_BANK_MODE_MATRIX, device},
        {IDC_TT_SQUELCH_SWITCH, IDC_TT_SQUELCH_SWITCH, device},
        {IDC_TT_PRIORITY_SWITCH, IDC_TT_PRIORITY_SWITCH, device},
        {IDC_TT_DATA_SKIP_SWITCH, IDC_TT_DATA_SKIP_SWITCH, device},
        // The keys and the keypad.
        {IDC_TT_KEY_28462, IDC_TT_KEY_28462, device},
        {IDC_TT_KEY_28464, IDC_TT_KEY_28464, device},
        {IDC_TT_HOLD_CURRENT, IDC_TT_HOLD_CURRENT, device},
        {IDC_TT_KEY_PASS4, IDC_TT_KEY_PASS4, device},
        {IDC_TT_KEY_28467, IDC_TT_KEY_28469, device},
        {IDC_TT_SERVICE_SEARCH, IDC_TT_SERVICE_SEARCH, device},
        {IDC_TT_KEY_28638, IDC_TT_KEY_28638, device},
        {IDC_TT_LOCKOUT, IDC_TT_LOCKOUT, device},
        {IDC_TT_ATTENUATOR, IDC_TT_ATTENUATOR, device},
        {IDC_TT_KEY_28542, IDC_TT_KEY_28542, device},
        {IDC_TT_KEY_28543, IDC_TT_KEY_28544, device},
        {IDC_TT_MARK_ALL, IDC_TT_MARK_ALL, device},
        {IDC_TT_DIGIT0, IDC_TT_DIGIT9, device},
        {IDC_TT_KEY_28486, IDC_TT_KEY_28486, device},
        {IDC_TT_KEY_27571, IDC_TT_KEY_27571, device},
        {IDC_TT_SELECT_SCAN_LIST, IDC_TT_SELECT_SCAN_LIST, window},
        {IDC_TT_MINI_STATUS, IDC_TT_MINI_STATUS, window},
        {IDC_TT_RECORDER, IDC_TT_RECORDER, window},
        {IDC_TT_SHOW_CHANNEL, IDC_TT_SHOW_CHANNEL, window},
        // The BCT8's highway patrol row.
        {IDC_BCT8_STATE_LIST, IDC_BCT8_STATE_LIST, device},
        {IDC_BCT8_HIGHWAY_SWITCH, IDC_BCT8_HIGHWAY_SWITCH, device},
        {IDC_BCT8_ALERT_KEY, IDC_BCT8_ALERT_KEY, device},
        {IDC_BCT8_PASS4, IDC_BCT8_PASS4, device},
        {IDC_BCT8_HIGHWAY_LED1, IDC_BCT8_HIGHWAY_LED1, shows},
        {IDC_BCT8_HIGHWAY_LED2, IDC_BCT8_HIGHWAY_LED2, shows},
        {IDC_BCT8_LED_A, IDC_BCT8_LED_A, shows},
        {IDC_BCT8_LED_B, IDC_BCT8_LED_B, shows},
        // The DMA scanners' display and indicators.
        {IDC_DMA_LINE1, IDC_DMA_LINE1, shows},
        {IDC_DMA_LINE2, IDC_DMA_LINE2, shows},
        {IDC_DMA_LINE3, IDC_DMA_LINE3, shows},
        {IDC_DMA_STATUS_LINE, IDC_DMA_STATUS_LINE, shows},
        {IDC_DMA_ID_DISPLAY, IDC_DMA_ID_DISPLAY, shows},
        {IDC_DMA_SIGNAL_METER, IDC_DMA_SIGNAL_METER, shows},
        {IDC_DMA_TYPE1_LED, IDC_DMA_TYPE1_LED, shows},
        {IDC_DMA_TYPE2_LED, IDC_DMA_TYPE2_LED, shows},
        {IDC_DMA_LTR_LED, IDC_DMA_LTR_LED, shows},
        {IDC_DMA_EDACS_LED, IDC_DMA_EDACS_LED, shows},
        {IDC_DMA_CTCSS_LED, IDC_DMA_CTCSS_LED, shows},
        {IDC_DMA_DCS_LED, IDC_DMA_DCS_LED, shows},
        {IDC_DMA_SCAN_MODE_LED, IDC_DMA_SCAN_MODE_LED, shows},
        {IDC_DMA_MODULATION_LED, IDC_DMA_MODULATION_LED, shows},
        {IDC_DMA_CLOSE_CALL_LED, IDC_DMA_CLOSE_CALL_LED, shows},
        {IDC_DMA_ATTENUATOR_LED, IDC_DMA_ATTENUATOR_LED, shows},
        {IDC_DMA_PAUSED_LED, IDC_DMA_PAUSED_LED, shows},
        {IDC_DMA_ID_FLAG0_LED, IDC_DMA_ID_FLAG0_LED, shows},
        {IDC_DMA_FLAG28_LED, IDC_DMA_FLAG28_LED, shows},
        {IDC_DMA_FLAG25_LED, IDC_DMA_FLAG25_LED, shows},
        {IDC_DMA_FLAG30_LED, IDC_DMA_FLAG30_LED, shows},
        {IDC_DMA_FLAG31_LED, IDC_DMA_FLAG31_LED, shows},
        {IDC_DMA_FLAG21_LED, IDC_DMA_FLAG21_LED, shows},
        {IDC_DMA_FLAG22_LED, IDC_DMA_FLAG22_LED, shows},
        {IDC_DMA_FLAG17_LED, IDC_DMA_FLAG17_LED, shows},
        {IDC_DMA_LED_29331, IDC_DMA_LED_29331, shows},
        {IDC_DMA_BATTERY_LED, IDC_DMA_BATTERY_LED, shows},
        // The system quick keys and the scanner's keys.
        {IDC_DMA_QUICK_KEYS, IDC_DMA_QUICK_KEYS, device},
        {IDC_DMA_SCAN, IDC_DMA_SCAN, device},
        {IDC_DMA_HOLD, IDC_DMA_HOLD, device},
        {IDC_DMA_STEP_DOWN, IDC_DMA_STEP_DOWN, device},
        {IDC_DMA_STEP_UP, IDC_DMA_STEP_UP, device},
        {IDC_DMA_HOLD_OBJECT, IDC_DMA_HOLD_OBJECT, device},
        {IDC_DMA_LOCKOUT, IDC_DMA_LOCKOUT, device},
        {IDC_DMA_SERVICE_SEARCH, IDC_DMA_SERVICE_SEARCH, device},
        {IDC_DMA_CLOSE_CALL, IDC_DMA_CLOSE_CALL, device},
        {IDC_DMA_WEATHER, IDC_DMA_WEATHER, device},
        {IDC_DMA_MENU_SEQ_2, IDC_DMA_MENU_SEQ_2, device},
        {IDC_DMA_KEY_SEQ_9, IDC_DMA_KEY_SEQ_9, device},
        {IDC_DMA_KEY_SEQ_27, IDC_DMA_KEY_SEQ_27, device},
        {IDC_DMA_BUTTON_28894, IDC_DMA_BUTTON_28895, device},
        {IDC_DMA_SELECT_SCAN_LIST, IDC_DMA_SELECT_SCAN_LIST, window},
        {IDC_DMA_MINI_STATUS, IDC_DMA_MINI_STATUS, window},
    });
}

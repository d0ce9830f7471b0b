// The decoder display: CIDDisplay, the LCD matrix that writes a 12-byte decoded ID as text
// (the decoder bars and the mini status window show IDs with it).
#pragma once

#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"

#include <string>

class CIDDisplay : public CiLCDMatrixX {
    DECLARE_DYNCREATE(CIDDisplay)
public:
    CIDDisplay() = default;
    // Shows the ID (null: nothing); does nothing without a window.
    void ShowId(const scan_id_record* id);
    // The text of an ID on a display of `columns` columns.
    static std::string IdText(const scan_id_record* id, long columns);
};

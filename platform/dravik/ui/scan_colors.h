// The colour table every window paints from: 32 COLORREF values (0x00BBGGRR), kept in the suite
// profile ("Colors"/"Color0".."Color31") so the suite's programs share them, with the display
// scheme that picks the alternative knob, slider and combo colours.
//
// The application object carries it beside CScanApp (which stays Qt Core only); the override of
// AdjustColors is the application's.
#pragma once

#include "mfc/win_defs.h"

#include <functional>

class CScanColors {
public:
    static constexpr int kColorCount = 32;

    CScanColors();
    virtual ~CScanColors();
    // The object in use: the last one made and not yet gone.
    static CScanColors* Get();

    COLORREF GetColor(int index) const;
    // Into the table only; colours are masked to 24 bits and indexes outside are ignored.
    void SetColor(int index, COLORREF color);
    // Into the table and the suite profile.
    void StoreColor(int index, COLORREF color);
    // The table from the suite profile; our defaults where it holds nothing.
    void LoadColors();

    // Lets the operator change colour `index` (a colour dialog); indexes of 32 and more name no
    // colour and do nothing here.
    virtual void AdjustColors(int index);
    // Every colour back to our defaults, stored.
    void ResetColors();

    // 0 normal; 1 and 2 the alternative schemes.
    int displayScheme = 0;
    // The platform's major version, as the controls' font choice asks for it.
    int windowsMajorVersion = 6;
    // The colour dialog: answers true with the chosen colour in `color`; the default asks with
    // QColorDialog.
    std::function<bool(COLORREF& color, const char* title)> chooseColorHook;

private:
    COLORREF colors_[kColorCount];
};

// The table's entries by what the windows paint with them.
namespace scan_color {
enum Index : int {
    kBlack = 0,
    kRed = 1,
    kGreen = 2,
    kBlue = 3,
    kCyan = 4,
    kYellow = 5,
    kMagenta = 6,
    kOrange = 7,
    kGreenBackground = 8,
    kRedBackground = 9,
    kYellowBackground = 10,
    kCyanBackground = 11,
    kDigits = 12,
    kDigitBackground = 13,
    kAnalyzerDigits = 14,
    kAnalyzerBackground = 15,
    kHighlights = 16,
    kIndicatorLabels = 17,
    k3DEffects = 18,
    kIndicatorSpot = 19,
    kMeterTickLabels = 20,
    kWindowBackground = 21,
    kBrightPurple = 22,
    kTitleRowBackground = 23,
    kPaleYellow = 24,
    kPaleGreen = 25,
    kSecondaryDisplay = 26,
    kKnobMarks = 27,
    kDimGray = 28,
    kWhite = 29,
    kFrameBlue = 30,
    kShadow = 31,
};
} // namespace scan_color

// Colour `index` of the table in use, or our default before there is one (0 outside the table).
COLORREF ScanColor(int index);
// Our default of colour `index` (0 outside the table).
COLORREF DefaultScanColor(int index);
// The colour's name as its command shows it; empty for the colours without a command.
const char* ScanColorName(int index);
// The suite profile key of colour `index` ("Color12").
const char* ScanColorKey(int index);

// The operator picks the Motorola and EDACS ID styles; written to "Settings"/"MotorolaIDFormat"
// and "EDACSIDFormat" of the application profile. Answers TRUE when the operator chose OK.
BOOL scan_select_id_format();
// The dialog itself, so tests can drive it: answers the chosen pair, or false when cancelled.
extern std::function<bool(int& motorola, int& edacs)> scan_select_id_format_hook;

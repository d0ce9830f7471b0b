// The controls both recorder windows (the logger form and the logger rack) have in common, and
// what they show of the recorder. Each control is bound only when the window's template has it;
// a write to an absent control does nothing.
#pragma once

#include "audio/recorder_panel.h"
#include "instruments/instrument_ctrl.h"

class CAudioRec;
class CDataExchange;

class RecorderControls {
public:
    // Binds the controls that `window`'s template has.
    void Bind(CWnd& window, CDataExchange* dx);

    // The knobs', switches' and slider's ranges.
    void SetRanges();

    bool HasFileLabel() const;
    void SetMessageText(const std::string& text);
    CString MessageText() const;
    // The skip, mute and chain controls (13, 15, 16 of the 26000 block) by id.
    virtual void SetLamp(UINT id, bool on) = 0;
    virtual ~RecorderControls() = default;

    // The status lamp from the recorder's state, switched on.
    void ShowStatusLamp(const CAudioRec& recorder);
    // The segment's date and time (a time of 0 clears them).
    void ShowTime(const CAudioRec& recorder, DWORD time);
    // The segment's description: frequency as `frequency` with `decimals`, ID, signal, message
    // text. Answers the ID as shown (empty caption for no record).
    recorder_panel::IdView ShowInfo(const CAudioRec& recorder, const dal* record, double frequency,
                                    int decimals, int edacsStyle, const char* text);
    // Indicator codes 0-6 and 9-11; answers FALSE for a code the panel does not show.
    void ShowIndicator(CAudioRec& recorder, int code, int value, bool volumeHeld);
    // The mode switch moved: the recorder takes the mode, or the switch goes back (with a
    // beep); recording without an input line is explained in a message box.
    void OnModeSwitched(CAudioRec& recorder);
    // A refused command heard and read: on the panel's message line where it has one, else in
    // the main window's status bar.
    void ShowRefusalReason(const char* reason);
    // The position slider (0-100) set by the program: no seek follows.
    void MovePositionSlider(CAudioRec& recorder, double percent);

    CWnd* m_window = nullptr;
    CiSwitchSliderX m_modeSwitch;                  // 26011
    CiSliderX m_position;                          // 26012
    CiLedRectangleX m_idLamp;                      // 26022
    CiLedRectangleX m_status;                      // 26023
    CiLedRectangleX m_infoLamp;                    // 26024
    CiLedBarX m_signal;                            // 26025
    CiLedBarX m_level;                             // 26034
    CiSevenSegmentAnalogX m_frequency;             // 26020
    CiSevenSegmentAnalogX m_id;                    // 26021
    CiSevenSegmentIntegerX m_segmentNumber;        // 26026
    CiSevenSegmentIntegerX m_bytePosition;         // 26027
    CiSevenSegmentIntegerX m_day, m_year, m_month; // 26028, 26029, 26030
    CiSevenSegmentClockX m_clock;                  // 26019
    CiKnobX m_volumeKnob;                          // 26043
    CiKnobX m_invertKnob;                          // 26045
    CiSwitchSliderX m_invertSwitch;                // 26044
    CiLabelX m_fileName;                           // 26014
    CiLabelX m_radioName;                          // 26036
};

// The recorder commands both windows route (transport, files, settings, 26008 to the main
// window); FALSE for any other command. A Play that cannot play says why on `panel`.
BOOL RunRecorderCommand(CAudioRec& recorder, RecorderControls& panel, UINT id);

// Panel control numbers.
namespace recorder_ids {
inline constexpr UINT Skip = 26013, FileName = 26014, Mute = 26015, Chain = 26016, Message = 26017;
inline constexpr UINT ModeSwitch = 26011, PositionSlider = 26012, VolumeKnob = 26043, InvertMode = 26044,
                      InvertKnob = 26045;
} // namespace recorder_ids

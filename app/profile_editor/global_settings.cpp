/*
 * Builds, fills and stores the form that edits a profile's global settings record, with one code
 * path for all the scanner families. Tables tie each combo and most check boxes to a field of the
 * record, and the same tables drive the templates, the loading and the storing. Loading copies the
 * record into members and DoDataExchange moves those to the controls. A combo or the time zone
 * stores only its own field, while any other edit or check box stores the rest together; each then
 * tells the document. A record never read from a scanner shows defaults, which are written into it
 * only at the first change.
 */
#include "mfc/precompiled.h"

#include "profile_editor/global_settings.h"

#include "profile_editor/drm_frame.h"

#include "dravik/blob_layouts.h"
#include "dravik/frequency_format.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "instruments/dispids.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"

#include <QDateTime>
#include <QFont>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

// The family classes get no message or event map of their own here, so a handler added to the base
// maps below has to suit every family's form, including those that lack some controls.
IMPLEMENT_DYNCREATE(CGlobalSettings, CEnhancedFormView)
IMPLEMENT_DYNCREATE(CGlobalSettings996, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings396, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings15, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings246, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings330, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings396XT, CGlobalSettings)
IMPLEMENT_DYNCREATE(CGlobalSettings996XT, CGlobalSettings)

BEGIN_MESSAGE_MAP(CGlobalSettings, CEnhancedFormView)
ON_CONTROL_RANGE(BN_CLICKED, 29226, 29230, OnCheckClicked)
ON_CONTROL_RANGE(BN_CLICKED, 29234, 29242, OnCheckClicked)
ON_CONTROL_RANGE(BN_CLICKED, 29246, 29246, OnCheckClicked)
ON_CONTROL_RANGE(BN_CLICKED, 29253, 29254, OnCheckClicked)
ON_CONTROL_RANGE(BN_CLICKED, 29259, 29259, OnCheckClicked)
ON_CONTROL_RANGE(BN_CLICKED, 29262, 29277, OnCheckClicked)
ON_CONTROL_RANGE(EN_KILLFOCUS, 29221, 29221, OnEditLeft)
ON_CONTROL_RANGE(EN_KILLFOCUS, 29225, 29225, OnEditLeft)
ON_CONTROL_RANGE(EN_KILLFOCUS, 29232, 29232, OnEditLeft)
ON_CONTROL_RANGE(EN_KILLFOCUS, 29258, 29258, OnEditLeft)
ON_CONTROL_RANGE(EN_KILLFOCUS, 29278, 29297, OnEditLeft)
ON_EN_KILLFOCUS(IDC_GS_TIME_ZONE, OnTimeZoneChanged)
ON_BN_CLICKED(IDC_GS_TIME_ZONE_FROM_PC, OnTimeZoneFromPC)
END_MESSAGE_MAP()

// Every combo stores its own byte; the backlight event combo too, or its changes would be lost.
BEGIN_EVENTSINK_MAP(CGlobalSettings, CEnhancedFormView)
ON_EVENT(CGlobalSettings, 29257, mode_combo::kEventChange, OnCombo<29257>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29233, mode_combo::kEventChange, OnCombo<29233>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29255, mode_combo::kEventChange, OnCombo<29255>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29231, mode_combo::kEventChange, OnCombo<29231>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29222, mode_combo::kEventChange, OnCombo<29222>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29245, mode_combo::kEventChange, OnCombo<29245>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29243, mode_combo::kEventChange, OnCombo<29243>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29244, mode_combo::kEventChange, OnCombo<29244>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29247, mode_combo::kEventChange, OnCombo<29247>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29250, mode_combo::kEventChange, OnCombo<29250>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29248, mode_combo::kEventChange, OnCombo<29248>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29249, mode_combo::kEventChange, OnCombo<29249>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29261, mode_combo::kEventChange, OnCombo<29261>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29260, mode_combo::kEventChange, OnCombo<29260>, VTS_NONE)
ON_EVENT(CGlobalSettings, 28395, mode_combo::kEventChange, OnCombo<28395>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29223, mode_combo::kEventChange, OnCombo<29223>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29252, mode_combo::kEventChange, OnCombo<29252>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29224, mode_combo::kEventChange, OnCombo<29224>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29256, mode_combo::kEventChange, OnCombo<29256>, VTS_NONE)
ON_EVENT(CGlobalSettings, 29356, mode_combo::kEventChange, OnCombo<29356>, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

namespace g = global_settings_layout;

// Handed to FetchBlob as its fill byte. A record made only of such bytes cannot have a marker of
// 1, so the form takes it as never read.
constexpr uint8_t kSettingsFill = 0xFF;
// Hours either side of UTC. Loading clamps to this limit and DoDataExchange validates against it,
// so the two must agree or a loaded value could block every later store.
constexpr float kTimeZoneLimit = 14.0f;
constexpr BYTE kDefaultPrecision = 0, kDefaultQuality = 0, kFixedPitch = 1;

// The combos: the record byte each keeps and the choices its template offers.
enum class Width { Byte, Word, Signed };
// One combo's link between form and record. Width decides the conversion: Byte and Signed are
// stored as the low 8 bits, Word is stored uncut, and Signed is also sign-extended on loading, so
// that byte 255 comes back as -1.
struct ComboRow {
    UINT id;
    BlobField field;
    Width width;
    const char* label;
    const char* items; // "caption=value|..." or "caption|..." (values by position)
};
// A row's position is also its index in m_combos, which DoDataExchange, OnInitialUpdate and
// OnComboChanged all rely on. A new row therefore needs a matching place in m_combos, an entry in
// the event sink map so that its changes are stored, and a mention in GlobalSettingsTemplate so
// that it appears.
constexpr ComboRow kCombos[20] = {
    {29245, g::kBklLevel, Width::Byte, "Backlight:", "Off|Low|Middle|High|+Polarity|-Polarity"},
    {29243, g::kBklColor, Width::Byte, "Backlight colour:", "Off|Blue|Red|Magenta|Green|Cyan|Yellow|White"},
    {IDC_GS_BLT_EVENT, g::kBltEvent, Width::Byte, "Backlight event:", "Always|10 s|30 s|Keypress|Squelch"},
    {29261, g::kKbpLevel, Width::Byte, "Key beep:", "Auto|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|Off=99"},
    {28395, g::kPriMode, Width::Byte, "Priority mode:", "Off|On|Plus on|Do not disturb"},
    {29260, g::kCntLevel, Width::Byte, "Contrast:", "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15"},
    {29244, g::kScnField1, Width::Byte, "Display mode:", "Mode 1|Mode 2|Mode 3"},
    {29247, g::kGdoField1, Width::Byte, "GPS unit:", "Miles|Kilometres"},
    {29249, g::kGdoField2, Width::Byte, "Clock:", "12 hours|24 hours"},
    {29248, g::kGdoField3, Width::Byte, "GPS display:", "Position|Time|Both"},
    {29250, g::kGdoPositionFormat, Width::Byte, "Position format:", "Degrees|Deg min sec"},
    // In hertz, as the record keeps the step.
    {29224, g::kScoStep, Width::Word, "Search step:",
     "Auto|5 kHz=5000|6.25 kHz=6250|7.5 kHz=7500|8.33 kHz=8330|10 kHz=10000|12.5 kHz=12500|15 kHz=15000|"
     "20 kHz=20000|25 kHz=25000|50 kHz=50000|100 kHz=100000"},
    {29222, g::kScoMode, Width::Byte, "Search mode:", "Auto|AM|FM|NFM|WFM|FMB"},
    {29223, g::kScoField4, Width::Byte, "Search delay:", "Off|1 s|2 s|3 s|4 s|5 s"},
    {29252, g::kScoP25Mode, Width::Byte, "P25 mode:", "Auto|Manual|Default"},
    {29255, g::kClcMode, Width::Byte, "Close call mode:", "Off|Priority|Do not disturb"},
    {29233, g::kClcField4, Width::Byte, "Close call alert:", "Off|Beep|Light|Beep and light"},
    {29257, g::kClcField5, Width::Byte, "Close call tone:", "Off|1|2|3|4|5|6|7|8|9"},
    {29231, g::kClcField6, Width::Byte, "Close call level:", "Auto|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15"},
    // A quick key of two digits; the byte 255 (loaded as -1) is none.
    {29256, g::kClcField10, Width::Signed, "Close call key:", "None=-1|0..99"},
};

// Returns a pointer into kCombos itself, never to a copy, because OnComboChanged subtracts the
// table's start from it to get the index. An unknown id gives null.
const ComboRow* ComboFor(UINT id) {
    for (const ComboRow& row : kCombos)
        if (row.id == id) return &row;
    return nullptr;
}

// The 0/0xFF check boxes and their bytes, in the order a store writes them.
struct FlagRow {
    // The member pointer lets one loop load or store all these boxes, and lets CheckMember hand
    // DoDataExchange the right variable for an id.
    UINT id;
    BlobField field;
    BOOL CGlobalSettings::*member;
    const char* caption;
};
const FlagRow kFlags[] = {
    {29246, g::kScnField2, &CGlobalSettings::m_scnField2, "Auto continue"},
    {29253, g::kAgvFlag1, &CGlobalSettings::m_agvFlag1, "Analog AGC"},
    {29254, g::kAgvFlag2, &CGlobalSettings::m_agvFlag2, "Digital AGC"},
    {29235, g::kClcField8, &CGlobalSettings::m_clcField8, "Close call pause"},
    {29234, g::kClcField2, &CGlobalSettings::m_clcField2, "Close call hits with scan"},
    {29226, g::kScoField3, &CGlobalSettings::m_scoField3, "Search attenuation"},
    {29227, g::kScoField5, &CGlobalSettings::m_scoField5, "Data skip"},
    {29230, g::kScoField12, &CGlobalSettings::m_scoField12, "Record"},
    {29228, g::kScoField8, &CGlobalSettings::m_scoField8, "Control channel only"},
    {29229, g::kScoField6, &CGlobalSettings::m_scoField6, "Repeater find"},
    {29259, g::kDudFlag, &CGlobalSettings::m_dudFlag, "Upside-down display"},
};

const char* const kCloseCallBands[7] = {"VHF Low", "Air", "VHF High", "UHF", "800 MHz", "Band 6", "Band 7"};

// What each family's template leaves out.
const std::set<UINT> kNoGps = {29247, 29249, 29248, 29251, 29036, 29250};
// Leaving an id out of a template is enough to drop the control: the exchange skips ids that the
// dialog lacks, and loading skips combos that have no window.
const std::set<UINT> kNoP25 = {29252, 29221};

DialogControlTemplate Combo(UINT id) {
    return dlg::Control("", id, "TiModeComboBox", WS_TABSTOP, 0, 0, 70, 12);
}

// Labelled controls laid out `perLine` to a line, so the form stays within a screen.
using Labelled = std::pair<std::string, DialogControlTemplate>;
// A label and its control count as one towards `perLine`, and an empty label adds no text. Seven
// boxes at five to a line give lines of five and two; an empty list adds nothing. `perLine` must
// be above zero, or the outer loop would not advance.
void AddLines(std::vector<dlg::FormItem>& items, const std::vector<Labelled>& controls, size_t perLine) {
    for (size_t first = 0; first < controls.size(); first += perLine) {
        std::vector<DialogControlTemplate> line;
        for (size_t i = first; i < std::min(controls.size(), first + perLine); ++i) {
            if (!controls[i].first.empty()) line.push_back(dlg::LText(controls[i].first, IDC_STATIC));
            line.push_back(controls[i].second);
        }
        items.push_back(dlg::Line(line));
    }
}

// `without` works only where `has` is asked: for the combos, the table's check boxes, the number
// fields and the time zone pair. The title, opening message, light box, numbered flags, close call
// bands and band limits are added regardless.
DialogTemplate GlobalSettingsTemplate(const std::set<UINT>& without) {
    const auto has = [&](UINT id) { return without.count(id) == 0; };
    std::vector<dlg::FormItem> items;
    items.push_back(dlg::Line({dlg::Control("Global Settings", IDC_GS_TITLE, "TiLabel", 0, 0, 0, 330, 14)}));
    // Each id given here must have a row in kCombos, since the result of ComboFor is used without
    // a null test.
    const auto combos = [&](std::initializer_list<UINT> ids) {
        std::vector<Labelled> out;
        for (UINT id : ids)
            if (has(id)) out.push_back({ComboFor(id)->label, Combo(id)});
        return out;
    };
    // The boxes come out in the order of `ids`, not of kFlags, and an id without a row in kFlags
    // is silently left out.
    const auto checks = [&](std::initializer_list<UINT> ids) {
        std::vector<Labelled> out;
        for (UINT id : ids)
            for (const FlagRow& flag : kFlags)
                if (flag.id == id && has(id)) out.push_back({"", dlg::CheckBox(flag.caption, id)});
        return out;
    };
    const auto number = [&](UINT id, const char* label, std::vector<Labelled>& into) {
        if (has(id)) into.push_back({label, dlg::EditText(id, 0, 0, 30, 12)});
    };
    // A group whose controls were all left out is dropped, so no empty frame appears.
    const auto group = [&](const char* caption, std::vector<dlg::FormItem> inner) {
        if (!inner.empty()) items.push_back(dlg::Group(caption, std::move(inner)));
    };

    std::vector<dlg::FormItem> display;
    AddLines(display, combos({29245, 29243, IDC_GS_BLT_EVENT, 29261, 29260, 29244}), 3);
    std::vector<Labelled> displayChecks = checks({29259, 29246, 29253, 29254});
    displayChecks.push_back({"", dlg::CheckBox("Light on keypress", IDC_GS_SPARE_CHECK)});
    AddLines(display, displayChecks, 5);
    display.push_back(
        dlg::Field("Opening message:", dlg::EditText(IDC_GS_OPENING_MESSAGE, 0, 0, 110, 40,
                                                     ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP | WS_BORDER)));
    // Another name for the same list, so the GPS controls join the display group. It must not be
    // used after `display` is moved into the group below.
    std::vector<dlg::FormItem>& gps = display;
    std::vector<Labelled> gpsControls = combos({29247, 29249, 29248, 29250});
    // The button goes with the edit: leaving out the time zone id removes both.
    if (has(IDC_GS_TIME_ZONE)) {
        gpsControls.push_back({"Time zone (hours):", dlg::EditText(IDC_GS_TIME_ZONE, 0, 0, 30, 12)});
        gpsControls.push_back({"", dlg::PushButton("From PC", IDC_GS_TIME_ZONE_FROM_PC, 0, 0, 40, 14)});
    }
    AddLines(gps, gpsControls, 3);
    group("Display, keys, audio and GPS", std::move(display));

    std::vector<dlg::FormItem> search;
    std::vector<Labelled> searchControls = combos({28395, 29224, 29222, 29223, 29252});
    number(IDC_GS_P25_THRESHOLD, "P25 threshold (0-63):", searchControls);
    number(IDC_GS_SEARCH_DELAY, "Search hold (0-255):", searchControls);
    AddLines(search, searchControls, 3);
    AddLines(search, checks({29226, 29227, 29229, 29228, 29230}), 5);
    std::vector<Labelled> flags;
    // The ids run on from the first without a gap, because CheckMember finds the flag by
    // subtracting the first id. Box 1 is m_scoFlags[0] and the first character of the field.
    for (int n = 0; n < 16; ++n)
        flags.push_back({"", dlg::CheckBox(std::to_string(n + 1), IDC_GS_SCO_FLAG_FIRST + UINT(n))});
    AddLines(search, flags, 16);
    group("Search and priority", std::move(search));

    std::vector<dlg::FormItem> closeCall;
    std::vector<Labelled> closeCallControls = combos({29255, 29233, 29257, 29231, 29256});
    number(IDC_GS_CLOSE_CALL_HOLD, "Close call hold (0-255):", closeCallControls);
    AddLines(closeCall, closeCallControls, 3);
    // The two single boxes and the seven bands share the lines: nine controls at five to a line
    // make lines of five and four.
    std::vector<Labelled> bands = checks({29235, 29234});
    for (int i = 0; i < 7; ++i)
        bands.push_back({"", dlg::CheckBox(kCloseCallBands[i], IDC_GS_CLC_FLAG_FIRST + UINT(i))});
    AddLines(closeCall, bands, 5);
    group("Close call", std::move(closeCall));

    std::vector<dlg::FormItem> limits;
    std::vector<Labelled> edges;
    // Only the lower edge carries the band number. The two edges count as two controls, so four to
    // a line puts two bands side by side and the ten bands take five lines.
    for (int band = 0; band < 10; ++band) {
        edges.push_back({std::to_string(band + 1) + ":",
                         dlg::EditText(IDC_GS_BAND_LOWER_FIRST + UINT(band), 0, 0, 40, 12)});
        edges.push_back({"", dlg::EditText(IDC_GS_BAND_UPPER_FIRST + UINT(band), 0, 0, 40, 12)});
    }
    AddLines(limits, edges, 4);
    group("Band limits, lower and upper (MHz)", std::move(limits));
    return dlg::Form("", std::move(items));
}

// Items are "caption=value", "caption" (its position is its value) or "first..last" (each number
// its own caption and value).
void FillCombo(CiModeComboBoxX& combo, const char* items) {
    std::stringstream list(items);
    std::string item;
    // The position advances for every item, also for those with their own value. In the key beep
    // list "Auto" is 0, "1" to "15" are 1 to 15 and "Off=99" is 99; in the contrast list, which
    // has no "Auto", caption "1" has value 0. Inserting an item thus shifts the stored meaning of
    // the later ones without a value.
    for (long position = 0; std::getline(list, item, '|'); ++position) {
        // A range takes a single position however many choices it adds, so "0..99" adds a hundred.
        // Its values come from the numbers themselves and do not depend on what precedes it.
        if (const size_t dots = item.find(".."); dots != std::string::npos) {
            for (long n = std::stol(item.substr(0, dots)); n <= std::stol(item.substr(dots + 2)); ++n)
                combo.AddItem(std::to_string(n).c_str(), n);
            continue;
        }
        const size_t equals = item.find('=');
        // std::stol throws on text that is not a number, so whatever follows "=" in the tables has
        // to be numeric. A minus sign is fine: "None=-1" gives -1.
        const long value = equals == std::string::npos ? position : std::stol(item.substr(equals + 1));
        combo.AddItem(item.substr(0, equals).c_str(), value);
    }
}

// The four 20-byte slots of the opening message.
BlobField MessageLine(int line) {
    return g::kOpeningMessage.At(line, g::kOpeningMessage.width);
}

} // namespace

void ResetGlobalSettings(Blob& record) {
    // The clearing comes first because the fields below are written over it. It stops at the
    // smaller of the two sizes, so a short record is not overrun and bytes beyond the layout are
    // kept.
    std::fill(record.Data(), record.Data() + std::min<size_t>(record.Size(), g::kSize), 0);
    // A marker of 1 is what OnInitialUpdate takes as a filled record, so once these defaults are
    // written the form no longer calls it never read.
    SetBlobNumber(record, g::kRecordMarker, 1);
    // Blank lines as the form shows and stores them: sixteen blanks each.
    for (int line = 0; line < g::kOpeningLines; ++line)
        WriteSlotText(record, MessageLine(line), std::string(16, ' '));
    WriteUnterminatedText(record, g::kScoFlags, "", '0');
    // These flags are characters, not numbers: '1' is on. All seven close call bands start
    // switched on, while the search flags above start as '0'.
    WriteSlotText(record, g::kClcFlags, "1111111");
    for (int bank = 0; bank < g::kQslBanks; ++bank)
        WriteSlotText(record, g::kQslStatus.At(bank, g::kQslStatus.width), "0000000000");
    // 255 is the "None" choice of the close call key; the zero left by the clearing would have
    // meant quick key 0.
    SetBlobNumber(record, g::kClcField10, 0xFF);
    SetBlobNumber(record, g::kPriField2, 25);
    SetBlobNumber(record, g::kPriField3, 5);
}

// Run-time creation through IMPLEMENT_DYNCREATE needs a constructor without arguments; this one
// picks the 996 template, and the other constructor takes any template id.
CGlobalSettings::CGlobalSettings() : CGlobalSettings(IDD_GLOBAL_SETTINGS_996) {}
CGlobalSettings::CGlobalSettings(UINT templateId) : CEnhancedFormView(templateId) {}
CGlobalSettings::~CGlobalSettings() = default;

// Finds the variable behind a check box: first in the table, then in the two runs of consecutive
// ids, then the single light box. DoDataExchange dereferences the result untested, so each id it
// lists must be answered here.
BOOL* CGlobalSettings::CheckMember(UINT id) {
    for (const FlagRow& flag : kFlags)
        if (flag.id == id) return &(this->*flag.member);
    if (id >= IDC_GS_SCO_FLAG_FIRST && id < IDC_GS_SCO_FLAG_FIRST + 16)
        return &m_scoFlags[id - IDC_GS_SCO_FLAG_FIRST];
    if (id >= IDC_GS_CLC_FLAG_FIRST && id < IDC_GS_CLC_FLAG_FIRST + 7)
        return &m_clcFlags[id - IDC_GS_CLC_FLAG_FIRST];
    if (id == IDC_GS_SPARE_CHECK) return &m_spareCheck;
    return nullptr;
}

// Runs both ways: UpdateData(FALSE) fills the controls and UpdateData(TRUE) reads them back. A
// failed range check makes the latter return false, and the handlers then store nothing. Every
// transfer first tests that the control exists, because the family templates differ.
void CGlobalSettings::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto present = [this](UINT id) { return GetDlgItem(int(id)) != nullptr; };
    // A control is attached to its object only once. This method runs at every exchange, and the
    // window handle tells that the attachment is already made; the combos and the title follow the
    // same rule.
    if (present(IDC_GS_OPENING_MESSAGE) && !m_openingMessage.m_hWnd)
        DDX_Control(dx, int(IDC_GS_OPENING_MESSAGE), m_openingMessage);
    for (UINT id = IDC_GS_SCO_FLAG_FIRST; id < IDC_GS_SCO_FLAG_FIRST + 16; ++id)
        if (present(id)) DDX_Check(dx, int(id), *CheckMember(id));
    for (UINT id : {29246u, 29253u})
        if (present(id)) DDX_Check(dx, int(id), *CheckMember(id));
    for (UINT id = IDC_GS_CLC_FLAG_FIRST; id < IDC_GS_CLC_FLAG_FIRST + 7; ++id)
        if (present(id)) DDX_Check(dx, int(id), *CheckMember(id));
    if (present(IDC_GS_CLOSE_CALL_HOLD)) {
        DDX_Text(dx, int(IDC_GS_CLOSE_CALL_HOLD), m_closeCallHold);
        // A range check belongs straight after the transfer of its own field, since MFC returns
        // the focus to the control exchanged last when the check fails.
        DDV_MinMaxByte(dx, m_closeCallHold, 0, 255);
    }
    for (UINT id :
         {29235u, 29234u, 29226u, 29227u, 29230u, 29228u, 29229u, 29254u, 29259u, IDC_GS_SPARE_CHECK})
        if (present(id)) DDX_Check(dx, int(id), *CheckMember(id));
    if (present(IDC_GS_SEARCH_DELAY)) {
        DDX_Text(dx, int(IDC_GS_SEARCH_DELAY), m_searchDelay);
        DDV_MinMaxByte(dx, m_searchDelay, 0, 255);
    }
    if (present(IDC_GS_P25_THRESHOLD)) {
        DDX_Text(dx, int(IDC_GS_P25_THRESHOLD), m_p25Threshold);
        DDV_MinMaxByte(dx, m_p25Threshold, 0, kP25ThresholdLimit);
    }
    // m_bandLimits keeps the ten lower edges at 0 to 9 and the ten upper edges at 10 to 19;
    // loading and storing use the same split.
    for (int i = 0; i < 10; ++i) {
        if (present(IDC_GS_BAND_LOWER_FIRST + UINT(i)))
            DDX_Text(dx, int(IDC_GS_BAND_LOWER_FIRST) + i, m_bandLimits[size_t(i)]);
        if (present(IDC_GS_BAND_UPPER_FIRST + UINT(i)))
            DDX_Text(dx, int(IDC_GS_BAND_UPPER_FIRST) + i, m_bandLimits[size_t(i) + 10]);
    }
    for (size_t i = 0; i < m_combos.size(); ++i)
        if (present(kCombos[i].id) && !m_combos[i].m_hWnd) DDX_Control(dx, int(kCombos[i].id), m_combos[i]);
    if (present(IDC_GS_TIME_ZONE)) {
        DDX_Text(dx, int(IDC_GS_TIME_ZONE), m_timeZone);
        DDV_MinMaxDouble(dx, m_timeZone, -kTimeZoneLimit, kTimeZoneLimit);
    }
    if (present(IDC_GS_TITLE) && !m_title.m_hWnd) DDX_Control(dx, int(IDC_GS_TITLE), m_title);
}

void CGlobalSettings::OnInitialUpdate() {
    // Has to come first: the code below works on the message box, title and combos only if they
    // already have windows, and the exchange is what attaches them.
    CEnhancedFormView::OnInitialUpdate();
    // Fixed pitch, so the four 16-character lines stand as the scanner shows them.
    m_messageFont.CreateFont(10, 8, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, kDefaultPrecision,
                             kDefaultPrecision, kDefaultQuality, kFixedPitch, "System");
    // The family and style hint are replaced on the created font, so that the columns line up even
    // where the font named above is not of fixed width.
    QFont fixed = m_messageFont.GetQFont();
    fixed.setFamily("Monospace");
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    m_messageFont.SetQFont(fixed);
    if (CWnd* message = GetDlgItem(int(IDC_GS_OPENING_MESSAGE))) message->SetFont(&m_messageFont, TRUE);

    auto* document = dynamic_cast<CDRMDoc*>(GetDocument());
    Root* root = document ? document->GetProfile() : nullptr;
    // Without a profile or record the form stays unfilled. The handlers test m_blob before they
    // touch the record.
    if (!root) return;
    m_blob = root->FetchBlob(g::kKind, kSettingsFill, g::kSize);
    // Points at the record's own bytes, so writing through it changes the record at once. It is
    // fetched only here, so the blob's buffer must not move while the form is open.
    m_record = m_blob ? m_blob->Data() : nullptr;
    if (!m_blob || !m_record) return;
    // A record no scanner filled holds no values: the form shows the defaults instead.
    m_neverRead = BlobNumber(*m_blob, g::kRecordMarker) != 1;
    // The defaults go into a separate blob, so merely opening the form leaves the record as it
    // was. AdoptDefaults writes them into the record at the first change.
    DRMBlob defaults(g::kKind, g::kSize, 0);
    if (m_neverRead) ResetGlobalSettings(defaults);
    const Blob& r = m_neverRead ? defaults : *m_blob;

    // The label asks the form's layout for no height of its own.
    if (QWidget* label = m_title.m_hWnd ? m_title.GetWidget() : nullptr)
        label->setMinimumHeight(label->fontMetrics().height() + 8);
    ShowTitle(m_neverRead);
    // Read from the record even when defaults are shown. In a record of 0xFF bytes no byte equals
    // '1', so these flags are off, as in the defaults. The close call flags below test for
    // anything but '0' and so come out on, again as in the defaults.
    for (size_t i = 0; i < m_scoFlags.size(); ++i)
        m_scoFlags[i] = m_record[g::kScoFlags.offset + i] == '1';
    for (size_t i = 0; i < 10; ++i) {
        m_bandLimits[i] = format_freq_vhf(BlobNumber(r, g::kBandLowerLimit.At(int(i), 4))).c_str();
        m_bandLimits[i + 10] = format_freq_vhf(BlobNumber(r, g::kBandUpperLimit.At(int(i), 4))).c_str();
    }
    for (size_t i = 0; i < m_combos.size(); ++i) {
        if (!m_combos[i].m_hWnd) continue;
        const ComboRow& row = kCombos[i];
        // The choices must be in the list before a value can be selected.
        FillCombo(m_combos[i], row.items);
        const uint32_t value = BlobNumber(r, row.field);
        // Sign extension matters for the close call key: byte 255 becomes -1 and selects "None",
        // while keys 0 to 99 stay as they are.
        m_combos[i].SetSelectedItemValue(row.width == Width::Signed ? long(int8_t(value)) : long(value));
    }
    for (const FlagRow& flag : kFlags)
        this->*flag.member = BlobNumber(r, flag.field) != 0;
    for (size_t i = 0; i < m_clcFlags.size(); ++i)
        m_clcFlags[i] = m_record[g::kClcFlags.offset + i] != '0';
    m_closeCallHold = BYTE(BlobNumber(r, g::kClcField9));
    m_searchDelay = BYTE(BlobNumber(r, g::kScoField11) & 0xFF);
    // A value outside its range (a fresh record holds 0xFF bytes) would fail every store's
    // validation, so it is shown at the nearest value the form accepts.
    m_p25Threshold = std::min<BYTE>(BYTE(BlobNumber(r, g::kScoP25Threshold)), kP25ThresholdLimit);
    const float zone = BlobFloat(r, g::kTimeZoneOffset);
    // NaN has to be caught before the clamp, which would pass it through because every comparison
    // with NaN is false. Infinities also become 0, while a finite 20 becomes 14.
    m_timeZone = std::isfinite(zone) ? std::clamp(zone, -kTimeZoneLimit, kTimeZoneLimit) : 0.0f;

    // Each stored line is shown as 16 characters, so a reload and a store keep its blanks.
    std::string text;
    for (int line = 0; line < g::kOpeningLines; ++line) {
        // A fresh slot holds no NUL: it shows empty.
        std::string slot = ReadSlotText(r, MessageLine(line));
        slot = slot.size() >= MessageLine(line).width ? std::string() : slot.substr(0, 16);
        // Pads to the full line, so "HELLO" gets eleven blanks. Only the first three lines get a
        // line break, which keeps an empty fifth line out of the box.
        slot.resize(16, ' ');
        text += slot + (line + 1 < g::kOpeningLines ? "\r\n" : "");
    }
    if (m_openingMessage.m_hWnd) m_openingMessage.SetWindowText(text.c_str());
    // Shows the members loaded above, so it has to follow all of them. A store reads every field
    // back from the controls, and one not refreshed here would be written with its old contents.
    UpdateData(FALSE);
    FitScrollSizes();
}

void CGlobalSettings::ShowTitle(bool neverRead) {
    auto* document = dynamic_cast<CDRMDoc*>(GetDocument());
    Root* root = document ? document->GetProfile() : nullptr;
    if (!m_title.m_hWnd || !root) return;
    // The radio object is made only to ask its model name and is freed on return. A type that
    // gives no radio leaves the title as it was.
    std::unique_ptr<Radio> radio(Radio::CreateRadio(root->m_radioType));
    if (!radio) return;
    CString caption;
    caption.Format(neverRead ? "%s Global Settings: never read from a scanner, defaults shown"
                             : "%s Global Settings",
                   radio->modelName.c_str());
    m_title.SetCaption(caption);
}

// The first change to a record no scanner filled starts from the defaults the form shows.
void CGlobalSettings::AdoptDefaults() {
    // Does nothing after the first change. Callers must run it before they write their own value,
    // because the reset overwrites the whole record.
    if (!m_neverRead || !m_blob) return;
    ResetGlobalSettings(*m_blob);
    m_neverRead = false;
    ShowTitle(false);
}

// Called after the record is written, so whoever receives the hint finds the new values in it.
void CGlobalSettings::TellChanged() {
    if (auto* document = dynamic_cast<CObjectDoc*>(GetDocument()))
        document->ShareUpdate(m_blob, nullptr, SETTINGS_CHANGED_HINT);
}

void CGlobalSettings::OnComboChanged(UINT id) {
    const ComboRow* row = ComboFor(id);
    if (!row || !m_blob) return;
    // The row's place in the table is the combo's place in m_combos.
    const size_t index = size_t(row - kCombos);
    if (!m_combos[index].m_hWnd) return;
    const long value = m_combos[index].GetSelectedItemValue();
    AdoptDefaults();
    // Only the search step keeps its full value: 12500 cut to a byte would be stored as 212. For
    // the others the mask turns the key's -1 into 255.
    SetBlobNumber(*m_blob, row->field, row->width == Width::Word ? uint32_t(value) : uint32_t(value) & 0xFF);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    TellChanged();
}

// The id is not needed, here or in OnEditLeft, because OnFieldChanged stores the whole set of
// boxes and edits whichever one changed.
void CGlobalSettings::OnCheckClicked(UINT) {
    OnFieldChanged();
}

void CGlobalSettings::OnEditLeft(UINT) {
    OnFieldChanged();
}

void CGlobalSettings::OnFieldChanged() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    // One field out of range stops the whole store, so the record never receives part of a
    // rejected form.
    if (!m_blob || !UpdateData(TRUE)) return;
    // Comes after the form was read, so the operator's entries are safe in the members when the
    // record is reset. Combos and time zone, not written below, then hold the defaults the form
    // was showing.
    AdoptDefaults();
    Blob& r = *m_blob;
    for (size_t i = 0; i < m_scoFlags.size(); ++i)
        m_record[g::kScoFlags.offset + i] = m_scoFlags[i] ? '1' : '0';
    for (int i = 0; i < 10; ++i) {
        // A text that does not parse leaves the value as it was.
        DWORD lower = BlobNumber(r, g::kBandLowerLimit.At(i, 4));
        DWORD upper = BlobNumber(r, g::kBandUpperLimit.At(i, 4));
        convert_frequency(m_bandLimits[size_t(i)].GetString(), &lower, 'M');
        convert_frequency(m_bandLimits[size_t(i) + 10].GetString(), &upper, 'M');
        SetBlobNumber(r, g::kBandLowerLimit.At(i, 4), lower);
        SetBlobNumber(r, g::kBandUpperLimit.At(i, 4), upper);
    }
    for (const FlagRow& flag : kFlags)
        SetBlobNumber(r, flag.field, this->*flag.member ? 0xFF : 0);
    for (size_t i = 0; i < m_clcFlags.size(); ++i)
        m_record[g::kClcFlags.offset + i] = m_clcFlags[i] ? '1' : '0';
    SetBlobNumber(r, g::kScoField11, m_searchDelay);
    SetBlobNumber(r, g::kClcField9, m_closeCallHold);
    SetBlobNumber(r, g::kScoP25Threshold, m_p25Threshold);

    // Clears all four slots first, so a line the operator deleted or shortened leaves no old
    // characters behind.
    std::memset(m_record + g::kOpeningMessage.offset, 0, size_t(g::kOpeningLines) * g::kOpeningMessage.width);
    if (m_openingMessage.m_hWnd) {
        CString text;
        m_openingMessage.GetWindowText(text);
        std::stringstream lines(text.GetString());
        std::string line;
        // The count is tested before a line is read, so a fifth line and those after it are
        // ignored.
        for (int n = 0; n < g::kOpeningLines && std::getline(lines, line); ++n) {
            // getline splits at the line feed only, so the carriage return of each "\r\n" is still
            // there and would be stored as text.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Sixteen characters in a 20-byte slot leave room for the terminating NUL. Loading
            // depends on it, since a slot without one is shown empty.
            WriteSlotText(r, MessageLine(n), line.substr(0, 16));
        }
    }
    TellChanged();
}

// Stores the zone alone, in half-hour steps: 5.75 is doubled to 11.5, cut to 11 and stored as 5.5,
// and -3.75 is stored as -3.5.
void CGlobalSettings::OnTimeZoneChanged() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    if (!m_blob || !UpdateData(TRUE)) return;
    AdoptDefaults();
    // Whole half hours, toward zero.
    m_timeZone = float(std::trunc(double(m_timeZone) * 2) / 2.0);
    SetBlobFloat(*m_blob, g::kTimeZoneOffset, m_timeZone);
    TellChanged();
}

void CGlobalSettings::OnTimeZoneFromPC() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    if (!m_blob) return;
    AdoptDefaults();
    // The standard offset: daylight saving is the scanner's own setting.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Qt counts seconds east of UTC as positive. The current moment is passed because a zone's
    // standard offset can differ between dates.
    const int eastSeconds = zone.standardTimeOffset(QDateTime::currentDateTimeUtc());
    const int westSeconds = -eastSeconds;
    // Integer division cuts to whole half hours toward zero, like the typed value. An offset of
    // 20700 s east gives -20700 / 1800 = -11, then -19800.
    const int whole = westSeconds / 1800 * 1800;
    // The negative divisor turns the sign back to east-positive and converts to hours: -19800
    // becomes 5.5.
    m_timeZone = float(whole / -3600.0);
    SetBlobFloat(*m_blob, g::kTimeZoneOffset, m_timeZone);
    UpdateData(FALSE);
    TellChanged();
}

// The sets of left-out controls are built during static initialisation, so this must be called
// after it, not from another static object's constructor.
void AddGlobalSettingsResources(CResourceModule& module) {
    std::set<UINT> small = kNoGps;
    small.insert(kNoP25.begin(), kNoP25.end());
    // The 246 form lacks everything the 330 form lacks, and the backlight colour and backlight
    // event combos as well.
    std::set<UINT> bc246 = small;
    bc246.insert({29243, IDC_GS_BLT_EVENT});
    module.AddDialog(IDD_GLOBAL_SETTINGS_996, GlobalSettingsTemplate({}));
    module.AddDialog(IDD_GLOBAL_SETTINGS_396, GlobalSettingsTemplate(kNoGps));
    module.AddDialog(IDD_GLOBAL_SETTINGS_15, GlobalSettingsTemplate({}));
    module.AddDialog(IDD_GLOBAL_SETTINGS_246, GlobalSettingsTemplate(bc246));
    module.AddDialog(IDD_GLOBAL_SETTINGS_330, GlobalSettingsTemplate(small));
    module.AddDialog(IDD_GLOBAL_SETTINGS_XT, GlobalSettingsTemplate({}));
}

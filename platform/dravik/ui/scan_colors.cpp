/*
 * Keeps the program's colour table and the choice of trunking ID format, both stored in the
 * application's profile. ScanColor reads the current CScanColors object or, when none exists, the
 * built-in defaults. A changed colour goes through StoreColor, which updates memory and profile
 * together, while SetColor and LoadColors write memory only. The dialogs sit behind replaceable
 * hooks, which answer whether the choice was accepted.
 */
#include "mfc/precompiled.h"

#include "dravik/ui/scan_colors.h"

#include "dravik/id_format.h"
#include "dravik/scan_app.h"
#include "mfc/mdi.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

#include <array>
#include <string>

namespace {

// Drops the unused top byte of a COLORREF, so 0xFF0080FF is kept as 0x0080FF.
constexpr COLORREF kColorMask = 0x00FFFFFF;

struct ColorEntry {
    // Colours are in 0x00BBGGRR order, so 0x0000FF is red and 0xFF0000 is blue.
    COLORREF initial;
    const char* name;
};

// Our defaults: plain colours first, then the panel look the themes start from.
constexpr std::array<ColorEntry, CScanColors::kColorCount> kColors{{
    {0x000000, "Black"},
    {0x0000FF, "Red"},
    {0x00FF00, "Green"},
    {0xFF0000, "Blue"},
    {0xFFFF00, "Cyan"},
    {0x00FFFF, "Yellow"},
    {0xFF00FF, "Magenta"},
    {0x0080FF, "Orange"},
    {0x00C000, "Green background"},
    {0x0000C0, "Red background"},
    {0x00C0C0, "Yellow background"},
    {0xC0C000, "Cyan background"},
    {0x00FF00, "&Digit Color"},
    {0x808000, "&Background color"},
    {0x00FF00, "&Analyzer Digits"},
    {0x000000, "Analy&zer background color"},
    {0x00FFFF, "&Highlights"},
    {0xD54600, "Indicator &Labels"},
    {0xD8E9EC, "&3D Effects"},
    {0x0000FF, "&Indicator Sport COlor"},
    {0x000000, "&Meter Tick Labels"},
    {0xFFFFFF, "&Window Background"},
    {0xFF0080, "&Bright Purple"},
    {0xF0F0F0, "&Title Row Background"},
    {0xE1FFFF, ""},
    {0xF5FFF5, ""},
    {0x00FFFF, "&Secondary Display Color"},
    {0x00FF00, ""},
    {0x696969, ""},
    {0xFFFFFF, ""},
    {0xD54600, ""},
    {0x000000, ""},
}};

CScanColors*& Current() {
    static CScanColors* current = nullptr;
    return current;
}

bool AskColor(COLORREF& color, const char* title) {
    // Modal on the window the operator works in, so it stays in front of it.
    const ActiveWindowKeeper keeper;
    // Red is in the low byte: Orange, 0x0080FF, opens the dialog with red 255, green 128, blue 0.
    // A cancelled dialog gives an invalid colour, and the caller's value stays.
    const QColor chosen =
        QColorDialog::getColor(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)),
                               QApplication::activeWindow(), QString::fromUtf8(title).remove('&'));
    if (!chosen.isValid()) return false;
    color = COLORREF(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    return true;
}

// The styles of the core library's ID formatter, in its numbering.
bool AskIdFormat(int& motorola, int& edacs) {
    const ActiveWindowKeeper keeper;
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle("Trunking ID Format");
    auto* form = new QFormLayout(&dialog);
    auto* motorolaBox = new QComboBox(&dialog);
    motorolaBox->addItems({"Decimal", "Hexadecimal", "Fleet-Subfleet"});
    // A style outside the list falls back to index 0, Decimal, instead of leaving no selection.
    motorolaBox->setCurrentIndex(motorola >= 0 && motorola < 3 ? motorola : 0);
    auto* edacsBox = new QComboBox(&dialog);
    edacsBox->addItems({"Decimal", "AFS"});
    edacsBox->setCurrentIndex(edacs >= 0 && edacs < 2 ? edacs : 0);
    form->addRow("Motorola IDs", motorolaBox);
    form->addRow("EDACS IDs", edacsBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    motorola = motorolaBox->currentIndex();
    edacs = edacsBox->currentIndex();
    return true;
}

} // namespace

std::function<bool(int& motorola, int& edacs)> scan_select_id_format_hook = AskIdFormat;

COLORREF DefaultScanColor(int index) {
    return index >= 0 && index < CScanColors::kColorCount ? kColors[size_t(index)].initial : 0;
}

COLORREF ScanColor(int index) {
    const CScanColors* colors = CScanColors::Get();
    // An index out of range gives 0, black, either way.
    return colors ? colors->GetColor(index) : DefaultScanColor(index);
}

const char* ScanColorName(int index) {
    return index >= 0 && index < CScanColors::kColorCount ? kColors[size_t(index)].name : "";
}

const char* ScanColorKey(int index) {
    // The strings are built once and live until the program ends, so the answered pointer stays
    // valid; index 7 gives Color7.
    static const auto keys = [] {
        std::array<std::string, CScanColors::kColorCount> made;
        for (int i = 0; i < CScanColors::kColorCount; ++i)
            made[size_t(i)] = "Color" + std::to_string(i);
        return made;
    }();
    return index >= 0 && index < CScanColors::kColorCount ? keys[size_t(index)].c_str() : "";
}

// The newest object becomes the current one; it holds the defaults until LoadColors is called.
CScanColors::CScanColors() : chooseColorHook(AskColor) {
    for (int i = 0; i < kColorCount; ++i)
        colors_[i] = DefaultScanColor(i);
    Current() = this;
}

CScanColors::~CScanColors() {
    // An older object that ends after a newer one was made must not take the newer one away.
    if (Current() == this) Current() = nullptr;
}

CScanColors* CScanColors::Get() {
    return Current();
}

COLORREF CScanColors::GetColor(int index) const {
    return index >= 0 && index < kColorCount ? colors_[index] : 0;
}

void CScanColors::SetColor(int index, COLORREF color) {
    if (index >= 0 && index < kColorCount) colors_[index] = color & kColorMask;
}

void CScanColors::StoreColor(int index, COLORREF color) {
    if (index < 0 || index >= kColorCount) return;
    SetColor(index, color);
    // Stores the masked value from the table rather than the argument; the range check above is
    // needed because colors_ is read directly here.
    if (CScanApp* app = CScanApp::GetScanApp())
        app->WriteSuiteProfileInt("Colors", ScanColorKey(index), int(colors_[index]));
}

void CScanColors::LoadColors() {
    CScanApp* app = CScanApp::GetScanApp();
    // Without an application the defaults apply. SetColor is used rather than StoreColor, so
    // loading writes nothing to the profile.
    for (int i = 0; i < kColorCount; ++i) {
        const int stored = app ? app->GetSuiteProfileInt("Colors", ScanColorKey(i), int(DefaultScanColor(i)))
                               : int(DefaultScanColor(i));
        SetColor(i, COLORREF(stored));
    }
}

void CScanColors::AdjustColors(int index) {
    if (index < 0 || index >= kColorCount || !chooseColorHook) return;
    // The hook edits a copy, so a refusal leaves both table and profile as they were.
    COLORREF color = colors_[index];
    if (chooseColorHook(color, ScanColorName(index))) StoreColor(index, color);
}

void CScanColors::ResetColors() {
    // Going through StoreColor overwrites the stored values too, so the defaults also hold after
    // the next LoadColors.
    for (int i = 0; i < kColorCount; ++i)
        StoreColor(i, DefaultScanColor(i));
}

BOOL scan_select_id_format() {
    CScanApp* app = CScanApp::GetScanApp();
    int motorola = format_motorola_style(255);
    int edacs = format_edacs_style(255);
    // The styles change and are stored only after the hook accepts; an empty hook answers FALSE,
    // like a cancel.
    if (!scan_select_id_format_hook || !scan_select_id_format_hook(motorola, edacs)) return FALSE;
    format_motorola_style(motorola);
    format_edacs_style(edacs);
    if (app) {
        app->WriteProfileInt("Settings", "MotorolaIDFormat", motorola);
        app->WriteProfileInt("Settings", "EDACSIDFormat", edacs);
    }
    return TRUE;
}

// Text and entry controls: the label, the edit, the analogue output (an editable number), the
// mode combo (items of caption and value), the panel (a titled background) and the phone pad.
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// ---- Label ----
enum LabelRole { LabelAutoSize, LabelBackground, LabelOption, LabelFont };
// Each row ties a property's id to the role the code reads it by, its type and its starting value.
const PropertyRole kLabelProperties[] = {
    {label::kAutoSize, LabelAutoSize, ValueType::Bool, true},
    {label::kBackgroundColor, LabelBackground, ValueType::Color, 0x808000LL},
    {label::kOption, LabelOption, ValueType::Bool, false},
    {label::kFontColor, LabelFont, ValueType::Color, 0xFFFFFFLL},
};
const InstrumentKind kLabel{"TiLabel", kLabelProperties, {}};

class Label final : public InstrumentWidget {
public:
    explicit Label(QWidget* parent) : InstrumentWidget(parent, kLabel) {}

protected:
    // A text wider than the label overflows to the left, so the newest end of a rolling text
    // stays in view.
    void Paint(QPainter& painter) override {
        // The background goes down first; the text is then drawn over it.
        painter.fillRect(rect(), Color(LabelBackground));
        painter.setPen(Color(LabelFont));
        // Three pixels stay free at each side: a label 100 wide leaves 94 for text.
        const QRect area = rect().adjusted(3, 0, -3, 0);
        // The width is measured in the painter's own font, the one the text is drawn in. With 94
        // free, a text 94 wide still starts at the left, and one 95 wide is held to the right edge
        // and loses its beginning.
        const bool fits = painter.fontMetrics().horizontalAdvance(Caption()) <= area.width();
        painter.drawText(area, (fits ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, Caption());
    }
};

// Entry controls hold a real Qt entry; the kit watches it for the operator's mouse and keys.
class EntryWatcher : public QObject {
public:
    using Handler = std::function<bool(QEvent*)>;
    // The parent owns the watcher, so the handler may hold a pointer to that parent.
    EntryWatcher(QObject* parent, Handler handler) : QObject(parent), handler_(std::move(handler)) {}

protected:
    // The handler's answer is the filter's: true stops the event before the entry sees it, false
    // lets it through.
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    Handler handler_;
};

// ---- Edit ----
enum EditRole { EditText, EditFont };
const PropertyRole kEditProperties[] = {
    {edit::kText, EditText, ValueType::Text, std::string()},
    {edit::kFontColor, EditFont, ValueType::Color, 0x000000LL},
};
const InstrumentKind kEdit{"TiEdit", kEditProperties, {}};

class Edit : public InstrumentWidget {
public:
    // The two event numbers are copied into the handler, so each derived control reports mouse and
    // keys under its own numbers while sharing this code.
    Edit(QWidget* parent, const InstrumentKind& kind, int mouseEvent, int keyEvent)
        : InstrumentWidget(parent, kind), entry_(new QLineEdit(this)) {
        entry_->setFrame(false);
        // Focus given to the widget goes on to the entry, which is where the keys must arrive.
        setFocusProxy(entry_);
        entry_->installEventFilter(new EntryWatcher(this, [this, mouseEvent, keyEvent](QEvent* event) {
            // A press is reported and still reaches the entry, which needs it to place the caret.
            if (event->type() == QEvent::MouseButtonPress)
                FireMouse(mouseEvent, static_cast<QMouseEvent*>(event));
            // A handler that sets the key code to 0 keeps the key from the entry.
            if (event->type() == QEvent::KeyPress && FireKey(keyEvent, static_cast<QKeyEvent*>(event)) == 0)
                return true;
            return false;
        }));
    }

protected:
    void resizeEvent(QResizeEvent*) override { entry_->setGeometry(rect().adjusted(2, 2, -2, -2)); }
    // The entry draws itself and covers all but a two-pixel border, so there is nothing to add
    // here.
    void Paint(QPainter&) override {}
    // The entry paints from its own palette and knows nothing of the widget's properties, so the
    // colours must be copied in again whenever one changes.
    void SyncColors(const QColor& text) {
        QPalette palette = entry_->palette();
        palette.setColor(QPalette::Base, BackColor());
        palette.setColor(QPalette::Text, text);
        entry_->setPalette(palette);
    }
    QLineEdit* entry_;
};

class TextEdit final : public Edit {
public:
    explicit TextEdit(QWidget* parent) : Edit(parent, kEdit, edit::kEventMouseDown, edit::kEventKeyDown) {
        SyncColors(Color(EditFont));
        // textEdited comes from the operator's typing and not from setText, so the text written in
        // RoleChanged does not come back here as an edit.
        QObject::connect(entry_, &QLineEdit::textEdited,
                         [this](const QString& text) { SetRole(EditText, text.toStdString()); });
        QObject::connect(entry_, &QLineEdit::returnPressed, [this] { Fire(edit::kEventEntered); });
    }

protected:
    void RoleChanged(int role) override {
        // setText moves the caret to the end, so it is called only when the texts differ. Typing b
        // into the middle of "ac" stores "abc", which the entry already shows, and the caret stays
        // after the b.
        if (role == EditText && entry_->text() != Text(EditText)) entry_->setText(Text(EditText));
        SyncColors(Color(EditFont));
        update();
    }
};

// ---- Analogue output ----
enum OutputRole { OutValue, OutDecimals, OutMinimum, OutMaximum, OutFont };
const PropertyRole kOutputProperties[] = {
    {analog_output::kValue, OutValue, ValueType::Double, 0.0},
    {analog_output::kDecimals, OutDecimals, ValueType::Integer, 3LL},
    {analog_output::kMinimum, OutMinimum, ValueType::Double, -1.0e12},
    {analog_output::kMaximum, OutMaximum, ValueType::Double, 1.0e12},
    {analog_output::kFontColor, OutFont, ValueType::Color, 0x000000LL},
};
const InstrumentKind kAnalogOutput{"TiAnalogOutput", kOutputProperties, {}};

class AnalogOutput final : public Edit {
public:
    explicit AnalogOutput(QWidget* parent)
        : Edit(parent, kAnalogOutput, analog_output::kEventMouseDown, analog_output::kEventKeyDown) {
        entry_->setAlignment(Qt::AlignRight);
        Show();
        // editingFinished comes on Return and when the entry loses focus, so a number is not
        // judged while it is half typed.
        QObject::connect(entry_, &QLineEdit::editingFinished, [this] { Entered(); });
    }

protected:
    // Values pass through here before they are stored. Decimals are held to 0 through 12: 15
    // becomes 12 and -1 becomes 0.
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == OutValue) return ClampBetween(value, OutMinimum, OutMaximum);
        if (role == OutDecimals) return std::clamp<long long>(ValueToInteger(value), 0, 12);
        return value;
    }
    void RoleChanged(int role) override {
        // When a limit moves, the value is set again to itself so that Constrain applies the new
        // range: with the maximum lowered to 50, a value of 80 becomes 50. The inner change is to
        // OutValue, which fails this test, so it does not repeat.
        if (role == OutMinimum || role == OutMaximum) SetRole(OutValue, Role(OutValue));
        Show();
    }

private:
    void Show() {
        SyncColors(Color(OutFont));
        entry_->setText(QString::number(Double(OutValue), 'f', int(Integer(OutDecimals))));
    }
    // The operator's number: clamped into range; text that is no number puts the value back.
    void Entered() {
        bool ok = false;
        const double typed = entry_->text().trimmed().toDouble(&ok);
        const double before = Double(OutValue);
        if (ok && std::isfinite(typed)) SetRole(OutValue, typed);
        Show();
        // The comparison is made after clamping: with the value at a maximum of 100, typing 200
        // leaves 100 and fires nothing. Show comes first, so a handler finds the entry already up
        // to date.
        if (Double(OutValue) != before) Fire(analog_output::kEventValueChange);
    }
};

// ---- Mode combo ----
enum ComboRole { ComboCount, ComboSelected, ComboFont };
// The selection starts at -1, which stands for no item.
const PropertyRole kComboProperties[] = {
    {mode_combo::kItemCount, ComboCount, ValueType::Integer, 0LL},
    {mode_combo::kSelectedValue, ComboSelected, ValueType::Integer, -1LL},
    {mode_combo::kFontColor, ComboFont, ValueType::Color, 0x000000LL},
};
enum ComboMethod { AddItem, ClearItems };
constexpr MethodRole kComboMethods[] = {{mode_combo::kAddItem, AddItem}, {mode_combo::kClear, ClearItems}};
const InstrumentKind kModeCombo{"TiModeComboBox", kComboProperties, kComboMethods};

// The selection is kept as an item's value, not its position; the value travels as the item's
// data. Items must be added before one of them can be selected, because Constrain turns a value
// without an item into -1.
class ModeCombo final : public InstrumentWidget {
public:
    explicit ModeCombo(QWidget* parent) : InstrumentWidget(parent, kModeCombo), combo_(new QComboBox(this)) {
        setFocusProxy(combo_);
        combo_->installEventFilter(new EntryWatcher(this, [this](QEvent* event) {
            if (event->type() == QEvent::MouseButtonPress)
                FireMouse(mode_combo::kEventMouseDown, static_cast<QMouseEvent*>(event));
            if (event->type() == QEvent::KeyPress &&
                FireKey(mode_combo::kEventKeyDown, static_cast<QKeyEvent*>(event)) == 0)
                return true;
            return false;
        }));
        // activated comes from the operator's choice and not from setCurrentIndex, so a selection
        // made by the program fires no change event from here.
        QObject::connect(combo_, QOverload<int>::of(&QComboBox::activated), [this](int index) {
            const long long value = combo_->itemData(index).toLongLong();
            if (value == Integer(ComboSelected)) return;
            // The role is set before the event, so a handler that reads the selected value gets
            // the new one.
            SetRole(ComboSelected, value);
            Fire(mode_combo::kEventChange);
        });
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == ComboCount) return (long long)combo_->count(); // read-only
        if (role != ComboSelected) return value;
        // The item shown already (a window sets its mode again on every tick): no search.
        const long long wanted = ValueToInteger(value);
        const int current = combo_->currentIndex();
        // The stored value alone is not enough: the item on show must exist and carry it too,
        // otherwise the search below decides.
        if (current >= 0 && wanted == Integer(ComboSelected) &&
            combo_->itemData(current).toLongLong() == wanted)
            return value;
        // A value no item carries selects nothing.
        if (combo_->findData(QVariant(wanted)) < 0) return -1LL;
        return value;
    }
    void RoleChanged(int role) override {
        // findData gives -1 when no item has the value, and setCurrentIndex(-1) then shows an
        // empty combo.
        if (role == ComboSelected)
            combo_->setCurrentIndex(combo_->findData(QVariant(Integer(ComboSelected))));
        QPalette palette = combo_->palette();
        palette.setColor(QPalette::Base, BackColor());
        // Styles may draw a combo that cannot be typed in as a button, so the button colours are
        // set along with the entry colours.
        palette.setColor(QPalette::Button, BackColor());
        palette.setColor(QPalette::Text, Color(ComboFont));
        palette.setColor(QPalette::ButtonText, Color(ComboFont));
        combo_->setPalette(palette);
        update();
    }
    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (method == ClearItems) {
            combo_->clear();
            SetRole(ComboSelected, -1LL);
        } else {
            // Without both caption and value nothing is added, and the answer is an empty value
            // instead of true.
            if (args.size() < 2) return {};
            combo_->addItem(QString::fromStdString(ValueToText(args[0])), QVariant(ValueToInteger(args[1])));
            // Qt selects the first item added to an empty combo by itself. Looking the stored
            // selection up again undoes that: with -1 stored, the index goes from 0 back to -1.
            combo_->setCurrentIndex(combo_->findData(QVariant(Integer(ComboSelected))));
        }
        // The 0 is never stored: Constrain replaces it with the real number of items, which brings
        // the count property up to date after either method.
        SetRole(ComboCount, 0LL);
        return true;
    }
    void resizeEvent(QResizeEvent*) override { combo_->setGeometry(rect()); }
    void Paint(QPainter&) override {}

private:
    QComboBox* combo_;
};

// ---- Panel ----
enum PanelRole { PanelColor, PanelBevel, PanelTitleFont, PanelTitleColor };
const PropertyRole kPanelProperties[] = {
    {panel::kColor, PanelColor, ValueType::Color, 0x808000LL},
    {panel::kBevelStyle, PanelBevel, ValueType::Integer, 1LL},
    {panel::kTitleFont, PanelTitleFont, ValueType::Text, std::string("Arial")},
    {panel::kTitleColor, PanelTitleColor, ValueType::Color, 0xFFFFFFLL},
};
const InstrumentKind kPanel{"TiPanel", kPanelProperties, {}};

class Panel final : public InstrumentWidget {
public:
    explicit Panel(QWidget* parent) : InstrumentWidget(parent, kPanel) {}

protected:
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(PanelColor));
        // Any style but 0 draws the same raised edge, light at the top and left, dark at the
        // bottom and right.
        if (Integer(PanelBevel)) {
            painter.setPen(Color(PanelColor).lighter(150));
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 0, 0, height() - 1);
            painter.setPen(Color(PanelColor).darker(170));
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
            painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
        }
        if (Caption().isEmpty()) return;
        QFont font(Text(PanelTitleFont));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Color(PanelTitleColor));
        painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignTop | Qt::AlignHCenter, Caption());
    }
};

// ---- Phone pad ----
enum PadRole { PadKeyColor, PadTextColor };
const PropertyRole kPadProperties[] = {
    {phone_pad::kKeyColor, PadKeyColor, ValueType::Color, 0xD8E9ECLL},
    {phone_pad::kKeyTextColor, PadTextColor, ValueType::Color, 0x000000LL},
};
const InstrumentKind kPhonePad{"TiPhonePad", kPadProperties, {}};

// Keys by place (rows of three) and their index in the events.
struct PadKey {
    const char* caption;
    int index;
};
// The order is the place on the pad, and it differs from the index in the last row: "0" is at
// place 10 but reports 0, while "." at place 9 reports 10.
constexpr PadKey kPadKeys[12] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},  {"5", 5}, {"6", 6},
                                 {"7", 7}, {"8", 8}, {"9", 9}, {".", 10}, {"0", 0}, {"C", 11}};

class PhonePad final : public InstrumentWidget {
public:
    explicit PhonePad(QWidget* parent) : InstrumentWidget(parent, kPhonePad) {}

protected:
    // Drawing and hit testing both use this, so they cannot drift apart. On a pad 90 by 120, place
    // 10 is column 1, row 3: a cell at 30, 90 that shrinks to 27 by 27 at 31.5, 91.5. A press in
    // the gap between keys hits none.
    QRectF KeyRect(int place) const {
        const double w = width() / 3.0, h = height() / 4.0;
        return QRectF((place % 3) * w, (place / 3) * h, w, h).adjusted(1.5, 1.5, -1.5, -1.5);
    }
    void Paint(QPainter& painter) override {
        for (int place = 0; place < 12; ++place) {
            painter.setPen(Color(PadKeyColor).darker(150));
            painter.setBrush(place == pressed_ ? Color(PadKeyColor).darker(125) : Color(PadKeyColor));
            painter.drawRoundedRect(KeyRect(place), 3, 3);
            painter.setPen(Color(PadTextColor));
            painter.drawText(KeyRect(place), Qt::AlignCenter, kPadKeys[place].caption);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        for (int place = 0; place < 12; ++place)
            if (KeyRect(place).contains(event->pos())) {
                pressed_ = place;
                update();
                // The event fires on the press, not the release, and carries the key's index
                // rather than its place.
                Fire(phone_pad::kEventKey,
                     {(long long)kPadKeys[place].index, (long long)ShiftState(event->modifiers())});
            }
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        pressed_ = -1;
        update();
    }

private:
    // The place of the key held down; -1 matches no place, so Paint darkens none.
    int pressed_ = -1;
};

} // namespace

namespace instruments {
// The classes are local to this file, so other code makes the controls through these functions and
// sees only the common base.
InstrumentWidget* MakeLabel(QWidget* parent) {
    return new Label(parent);
}
InstrumentWidget* MakeEdit(QWidget* parent) {
    return new TextEdit(parent);
}
InstrumentWidget* MakeAnalogOutput(QWidget* parent) {
    return new AnalogOutput(parent);
}
InstrumentWidget* MakeModeComboBox(QWidget* parent) {
    return new ModeCombo(parent);
}
InstrumentWidget* MakePanel(QWidget* parent) {
    return new Panel(parent);
}
InstrumentWidget* MakePhonePad(QWidget* parent) {
    return new PhonePad(parent);
}
} // namespace instruments

/*
 * Answers message boxes and beeps through replaceable hooks. Each call copies its hook under a
 * shared mutex and runs the copy after letting go. Without a hook, a box is printed to stderr and
 * answered with its default button, a message beep does nothing, and a tone only waits out its
 * length. The recorder installs three hooks of its own when constructed, logs what they receive,
 * and puts the earlier ones back when destroyed.
 */
#include "win/dialogs.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct DialogHooks {
    std::mutex mutex;
    MessageBoxHook box;
    MessageBeepHook message_beep;
    BeepHook beep;
};

DialogHooks& Hooks() {
    static DialogHooks* hooks = new DialogHooks; // never destroyed: usable during exit
    return *hooks;
}

// Returns a copy so that the hook runs unlocked and may itself replace hooks. A call that already
// holds its copy can therefore still run it after a replacement.
template <typename Hook> Hook CurrentHook(Hook DialogHooks::*member) {
    std::lock_guard lock(Hooks().mutex);
    return Hooks().*member;
}

// Exchanges old and new in one locked step, so a hook set by another thread at the same time is
// handed back to someone rather than lost.
template <typename Hook> Hook ReplaceHook(Hook DialogHooks::*member, Hook hook) {
    std::lock_guard lock(Hooks().mutex);
    std::swap(Hooks().*member, hook);
    return hook;
}

} // namespace

// The low bits choose the row and the default-button bits the column: MB_YESNO with MB_DEFBUTTON2
// gives index 1 and so IDNO. A kind beyond the table is treated as a plain OK box.
int DefaultMessageBoxButton(UINT type) {
    struct Buttons {
        int count;
        int ids[3];
    };
    static constexpr Buttons kButtons[] = {
        {1, {IDOK}},                       // MB_OK
        {2, {IDOK, IDCANCEL}},             // MB_OKCANCEL
        {3, {IDABORT, IDRETRY, IDIGNORE}}, // MB_ABORTRETRYIGNORE
        {3, {IDYES, IDNO, IDCANCEL}},      // MB_YESNOCANCEL
        {2, {IDYES, IDNO}},                // MB_YESNO
        {2, {IDRETRY, IDCANCEL}},          // MB_RETRYCANCEL
    };
    const UINT kind = type & MB_TYPEMASK;
    const Buttons& buttons = kind < std::size(kButtons) ? kButtons[kind] : kButtons[MB_OK];
    // A default button past the last one falls back to the first, as the real box does.
    const int index = int((type & MB_DEFMASK) >> 8);
    return index < buttons.count ? buttons.ids[index] : buttons.ids[0];
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    const std::string textString = text ? text : "";
    const std::string captionString = caption ? caption : "Error";
    if (auto hook = CurrentHook(&DialogHooks::box)) return hook(owner, textString, captionString, type);
    std::fprintf(stderr, "%s: %s\n", captionString.c_str(), textString.c_str());
    return DefaultMessageBoxButton(type);
}

BOOL MessageBeep(UINT type) {
    if (auto hook = CurrentHook(&DialogHooks::message_beep)) hook(type);
    return TRUE;
}

BOOL Beep(DWORD frequencyHz, DWORD durationMs) {
    // With a hook the call returns as soon as the hook does, so nothing here waits for the
    // duration.
    if (auto hook = CurrentHook(&DialogHooks::beep)) {
        hook(frequencyHz, durationMs);
        return TRUE;
    }
    // Callers pace patterns by the call returning when the tone ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    return TRUE;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return ReplaceHook(&DialogHooks::box, std::move(hook));
}

MessageBeepHook SetMessageBeepHook(MessageBeepHook hook) {
    return ReplaceHook(&DialogHooks::message_beep, std::move(hook));
}

BeepHook SetBeepHook(BeepHook hook) {
    return ReplaceHook(&DialogHooks::beep, std::move(hook));
}

// The hooks capture this object, so it must outlive every box or beep call that may still be
// running one of them.
DialogRecorder::DialogRecorder() {
    previous_box_ =
        SetMessageBoxHook([this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
            std::lock_guard lock(mutex_);
            int answer = DefaultMessageBoxButton(type);
            // Scripted answers are used up in order, one a box, and are not checked against the
            // box's buttons. With only IDNO scripted, two MB_YESNO boxes answer IDNO and then
            // IDYES.
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            boxes_.push_back(Box{owner, text, caption, type, answer});
            return answer;
        });
    previous_message_beep_ = SetMessageBeepHook([this](UINT type) {
        std::lock_guard lock(mutex_);
        message_beeps_.push_back(type);
    });
    previous_beep_ = SetBeepHook([this](DWORD frequencyHz, DWORD durationMs) {
        std::lock_guard lock(mutex_);
        beeps_.push_back(Tone{frequencyHz, durationMs});
    });
}

// Recorders that overlap must be destroyed in reverse order of construction; otherwise this would
// reinstall hooks of one that is already gone.
DialogRecorder::~DialogRecorder() {
    SetMessageBoxHook(std::move(previous_box_));
    SetMessageBeepHook(std::move(previous_message_beep_));
    SetBeepHook(std::move(previous_beep_));
}

void DialogRecorder::ScriptAnswer(int button) {
    std::lock_guard lock(mutex_);
    answers_.push_back(button);
}

std::vector<DialogRecorder::Box> DialogRecorder::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<UINT> DialogRecorder::MessageBeeps() const {
    std::lock_guard lock(mutex_);
    return message_beeps_;
}

std::vector<DialogRecorder::Tone> DialogRecorder::Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

// Drops unused scripted answers along with the logs; the hooks stay installed.
void DialogRecorder::Clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    boxes_.clear();
    message_beeps_.clear();
    beeps_.clear();
}

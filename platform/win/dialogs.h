// Message boxes and beeps go through hooks: the desktop program shows them with Qt,
// headless code gets a quiet default, and tests record them and answer with scripted buttons.
#pragma once

#include "win/types.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

using MessageBoxHook =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
using MessageBeepHook = std::function<void(UINT type)>;
using BeepHook = std::function<void(DWORD frequencyHz, DWORD durationMs)>;

// Without a hook: the text goes to standard error and the default button is answered.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
BOOL MessageBeep(UINT type);
// Without a hook: silent, but it still takes durationMs like the real call.
BOOL Beep(DWORD frequencyHz, DWORD durationMs);

// Each setter answers the hook it replaced; an empty hook restores the default.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook);
BeepHook SetBeepHook(BeepHook hook);

// The button a box of `type` answers when nobody clicks (its default button).
int DefaultMessageBoxButton(UINT type);

// Test recorder: installs itself over the three hooks for its lifetime, keeps everything
// shown, and answers boxes with scripted buttons (the default button once the script is used up).
class DialogRecorder {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
        int answer;
    };
    struct Tone {
        DWORD frequencyHz;
        DWORD durationMs;
    };

    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void ScriptAnswer(int button);
    std::vector<Box> Boxes() const;
    std::vector<UINT> MessageBeeps() const;
    std::vector<Tone> Beeps() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<Box> boxes_;
    std::vector<UINT> message_beeps_;
    std::vector<Tone> beeps_;
    MessageBoxHook previous_box_;
    MessageBeepHook previous_message_beep_;
    BeepHook previous_beep_;
};

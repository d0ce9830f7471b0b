// Window handles and per-thread message queues.
//
// A message target is registered on the thread that will receive its messages and gets a
// 32-bit HWND. PostMessage is safe from any thread: it queues the message for the owning
// thread and calls that thread's wake hook, so an event loop (Qt's, or a test's) learns that
// messages wait. A message posted to a handle that is gone is dropped and answers FALSE;
// messages already queued for a target that is destroyed are discarded, never delivered.
#pragma once

#include "win/types.h"

#include <functional>

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0; // tick at which it was posted
};

// Called on the owning thread for each message dispatched to the target (and for SendMessage).
using MessageHandler = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;

// Registers a message target owned by the calling thread. Never answers 0, and a handle that
// was freed is not handed out again until the 32-bit space has gone round. A thread's targets
// are destroyed when the thread ends.
HWND RegisterMessageTarget(MessageHandler handler);
// Removes the target: later posts answer FALSE, queued messages for it are discarded.
// Safe from any thread; a handler running on another thread finishes first.
BOOL DestroyMessageTarget(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Queues the message for the thread owning hwnd; FALSE (and dropped) when hwnd is gone.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Synchronous: on the owning thread the handler runs at once; from another thread the call
// waits until the owner processes it in its next PeekMessage/GetMessage. 0 when hwnd is gone,
// or goes while the call waits. While waiting, the caller serves messages sent to its own
// thread, so two threads sending to each other do not deadlock.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT (wParam = exit code) for the calling thread.
void PostQuitMessage(int exitCode);

// Draining the calling thread's queue. Filters as in Windows: hwnd 0 means any target,
// a 0/0 range means every message. WM_QUIT is returned like any other message by
// PeekMessage; GetMessage answers FALSE for it.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message is available (or timeoutMs passes, answering -1 then).
int GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, DWORD timeoutMs = INFINITE);
// Calls the target's handler; 0 when the target is gone.
LRESULT DispatchMessage(const MSG* msg);
// Number of messages waiting for the calling thread.
std::size_t PendingMessageCount();

// The wake hook of the calling thread, called (outside every lock of this layer) from whichever
// thread posts or sends to it.
// It must be cheap and thread-safe (a Qt event loop posts itself an event).
void SetThreadWakeHook(std::function<void()> hook);

// The pump hook used by modal waits (device_wait_idle, the memory transfer's reply wait).
// The framework installs one that processes the UI's events except user input; without one,
// PumpWaitingMessages drains the calling thread's queue, dropping keyboard and mouse messages.
// Either way a WM_QUIT met while pumping is put back and reported, so nested loops never
// swallow the application's quit.
using PumpHook = std::function<bool()>; // answers false once a quit was seen
void SetPumpHook(PumpHook hook);
// Answers FALSE when a quit request is pending (the caller should end its wait). The default
// pump handles the messages waiting when it is called, so a handler that posts to itself
// cannot keep a modal wait from checking its time-out.
BOOL PumpWaitingMessages();

// A modal wait on this thread: PumpWaitingMessages opens one for each turn, and a wait that
// shows a dialog of its own (the device wait's diagnostics) holds one for its whole length.
// While one is open the framework keeps a window whose handler started the wait from being
// re-entered by its own timers (CWnd::DispatchTimer).
class ModalWaitScope {
public:
    ModalWaitScope();
    ~ModalWaitScope();
    ModalWaitScope(const ModalWaitScope&) = delete;
    ModalWaitScope& operator=(const ModalWaitScope&) = delete;
};
// TRUE while a ModalWaitScope is open on the calling thread.
BOOL InModalWait();

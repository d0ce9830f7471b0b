// Message maps and command targets.
//
// A class that handles commands or messages declares a map and lists its entries in the .cpp:
//
//   class CRadioFrame : public CMDIChildWnd {
//       DECLARE_MESSAGE_MAP()
//   ...
//   BEGIN_MESSAGE_MAP(CRadioFrame, CMDIChildWnd)
//       ON_WM_TIMER()
//       ON_COMMAND(27038, OnResumeScanning)
//       ON_UPDATE_COMMAND_UI(27036, OnUpdateAudio)
//       ON_COMMAND_RANGE(28476, 28487, OnKeypadButton)
//       ON_NOTIFY(UDN_DELTAPOS, 27786, OnStepSpin)
//       ON_MESSAGE(WM_RADIO_TUNE, OnRadioTune)
//       ON_REGISTERED_MESSAGE(s_taskbarMessage, OnTaskbar)
//   END_MESSAGE_MAP()
//
// Handlers are named plainly (OnResumeScanning, not &CRadioFrame::OnResumeScanning); a virtual
// handler is called virtually, so a derived class's override takes the message. The map is
// searched in table order and then the base class's map: the first matching entry handles
// the message. The table is built on first use.
//
// Controls whose events are numbered (the instrument controls) fire them at their parent's
// event sink map:
//
//   BEGIN_EVENTSINK_MAP(CRadioView, CFormView)
//       ON_EVENT(CRadioView, 27784, 4, OnTuningKnobChanged, VTS_NONE)
//   END_EVENTSINK_MAP()
//
// The event's arguments are converted to the handler's parameter types in order (numbers,
// booleans, text, and pointers for arguments passed by reference).
#pragma once

#include "mfc/object.h"
#include "mfc/win_defs.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class CCmdTarget;
class CCmdUI;

// OnCmdMsg codes: a command (or a control's WM_COMMAND notification code), an update-UI query,
// or a WM_NOTIFY notification (NotifyCmdCode).
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int NotifyCmdCode(UINT notifyCode) {
    return int(MAKELONG(LOWORD(notifyCode), WORD(WM_NOTIFY)));
}
constexpr bool IsNotifyCmdCode(int code) {
    return code != CN_UPDATE_COMMAND_UI && HIWORD(DWORD(code)) == WM_NOTIFY;
}

// What OnCmdMsg passes as pExtra for a WM_NOTIFY notification.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// One dispatch of a message-map entry; a thunk reads what its handler needs.
struct MessageCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;
    CCmdUI* cmdUI = nullptr;
    NMHDR* notify = nullptr;
    LRESULT* notifyResult = nullptr;
    // An _EX handler answering FALSE leaves the command to the next target.
    BOOL handled = TRUE;
};
using MessageThunk = LRESULT (*)(CCmdTarget* target, MessageCall& call);

// Reflected entries are a control's own handling of the notifications it sends its parent.
enum class MapEntryKind : unsigned char {
    End,
    Message,
    Registered,
    Command,
    UpdateUI,
    Notify,
    ReflectCommand,
    ReflectNotify
};

// Reflected WM_CTLCOLOR: the control chooses its own colours (ON_WM_CTLCOLOR_REFLECT).
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
inline constexpr UINT WM_REFLECT_CTLCOLOR = WM_REFLECT_BASE + 0x0019;

struct MessageMapEntry {
    MapEntryKind kind;
    UINT message; // window message; WM_COMMAND or WM_NOTIFY for the command kinds
    UINT code;    // control notification code (commands: 0), 16-bit notify code
    UINT firstId; // command, control or notifying-control id range
    UINT lastId;
    const UINT* registered; // a registered message: the variable holding its number
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// Filled instead of calling the handler when OnCmdMsg is only asked whether one exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    const MessageMapEntry* entry = nullptr;
};

// ---- Control events (numbered events of instrument controls) ----
using EventValue = std::variant<std::monostate, long long, double, bool, std::string, void*>;
using EventArgs = std::vector<EventValue>;
using EventThunk = BOOL (*)(CCmdTarget* target, EventArgs& args);

struct EventSinkEntry {
    UINT controlId;
    int eventNumber;
    EventThunk thunk; // null ends the table
};

struct EventSinkMap {
    const EventSinkMap* (*base)();
    const EventSinkEntry* entries;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override;

    // Routes a command, an update-UI query or a notification: the base searches this object's
    // map; windows, documents and frames extend it to the MFC routing.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    // Whether a command handler for the id is among those this object's routing always comes to
    // when nothing before them takes the command (the base: this object's map): then OnCmdMsg
    // finds a handler, whatever it asks before. An override of OnCmdMsg with handlers of its
    // own names them here too. The idle pass enables a button from this answer instead of
    // routing its command through every window again to learn that a handler exists.
    virtual bool HasOwnCommandHandler(UINT nID) const;
    // Dispatches a numbered control event through the event sink map; answers whether an
    // entry took it.
    virtual BOOL OnControlEvent(UINT controlId, int eventNumber, EventArgs& args);

    // The wait cursor, shown for the life of a nested Begin/End pair.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    virtual const MessageMap* GetMessageMap() const;
    virtual const EventSinkMap* GetEventSinkMap() const;

protected:
    static const MessageMap* GetThisMessageMap();
    static const EventSinkMap* GetThisEventSinkMap();

private:
    int waitCursorDepth_ = 0;
};

// Searches a map chain for a window-message entry (including registered messages).
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message);
// Searches a map chain for the control's own (reflected) entry of a WM_COMMAND or WM_NOTIFY
// notification code; calls it and answers whether it took the notification.
BOOL DispatchReflectedEntry(CCmdTarget* target, const MessageMap* map, UINT message, UINT code, NMHDR* notify,
                            LRESULT* result);
// Searches this class's map chain for a command, update-UI or notify entry; calls it (or fills
// pHandlerInfo) and answers whether it handled the command.
BOOL DispatchCommandEntry(CCmdTarget* target, const MessageMap* map, UINT nID, int nCode, void* pExtra,
                          AFX_CMDHANDLERINFO* pHandlerInfo);
// Whether the map chain has such an entry for the command.
bool HasCommandEntry(const MessageMap* map, UINT nID, int nCode);

// Registered messages: the same name (ignoring case) gives the same number, 0xC000..0xFFFF.
// 0 when the name is empty or the range is used up.
UINT RegisterWindowMessageA(const char* name);
inline UINT RegisterWindowMessage(const char* name) {
    return RegisterWindowMessageA(name);
}

// ---- Event argument conversion ----
namespace mfc_detail {

template <class T> T EventArgAs(EventArgs& args, std::size_t index) {
    using Plain = std::remove_cvref_t<T>;
    EventValue* value = index < args.size() ? &args[index] : nullptr;
    if constexpr (std::is_lvalue_reference_v<T>) {
        // By reference: the control passes the address of its variable.
        static std::remove_reference_t<T> fallback{};
        void* const* p = value ? std::get_if<void*>(value) : nullptr;
        return p && *p ? *static_cast<std::remove_reference_t<T>*>(*p) : fallback;
    } else if constexpr (std::is_pointer_v<Plain> && !std::is_same_v<Plain, const char*>) {
        void* const* p = value ? std::get_if<void*>(value) : nullptr;
        if constexpr (std::is_void_v<std::remove_pointer_t<Plain>>) {
            return p ? *p : nullptr;
        } else {
            static std::remove_pointer_t<Plain> fallback{};
            return p && *p ? static_cast<Plain>(*p) : &fallback;
        }
    } else if constexpr (std::is_same_v<Plain, const char*>) {
        const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
        return s ? s->c_str() : "";
    } else if constexpr (std::is_convertible_v<std::string, Plain> && !std::is_arithmetic_v<Plain>) {
        const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
        return s ? Plain(*s) : Plain();
    } else if constexpr (std::is_arithmetic_v<Plain> || std::is_enum_v<Plain>) {
        if (!value) return Plain{};
        if (auto* n = std::get_if<long long>(value)) return Plain(*n);
        if (auto* d = std::get_if<double>(value)) return Plain(*d);
        if (auto* b = std::get_if<bool>(value)) return Plain(*b ? 1 : 0);
        return Plain{};
    } else {
        return Plain{};
    }
}

template <class Self, class Owner, class R, class... A, std::size_t... I>
BOOL InvokeEvent(Self* self, R (Owner::*handler)(A...), EventArgs& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (self->*handler)(EventArgAs<A>(args, I)...);
        return TRUE;
    } else {
        return BOOL((self->*handler)(EventArgAs<A>(args, I)...));
    }
}

template <class Self, class Owner, class R, class... A>
BOOL InvokeEvent(Self* self, R (Owner::*handler)(A...), EventArgs& args) {
    return InvokeEvent(self, handler, args, std::index_sequence_for<A...>{});
}

} // namespace mfc_detail

// ---- Map declaration ----
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const MessageMap* GetThisMessageMap();                                                            \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const MessageMap* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const MessageMap* theClass::GetThisMessageMap() {                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const MessageMapEntry messageEntries_[] = {

#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, typeName, baseClass)                                            \
    template <typename typeName> const MessageMap* theClass<typeName>::GetMessageMap() const {               \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    template <typename typeName> const MessageMap* theClass<typeName>::GetThisMessageMap() {                 \
        using ThisClass [[maybe_unused]] = theClass<typeName>;                                               \
        using TheBaseClass = baseClass;                                                                      \
        static const MessageMapEntry messageEntries_[] = {

#define END_MESSAGE_MAP()                                                                                    \
    { MapEntryKind::End, 0, 0, 0, 0, nullptr, nullptr }                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    static const MessageMap messageMap_ = {&TheBaseClass::GetThisMessageMap, messageEntries_};               \
    return &messageMap_;                                                                                     \
    }

#define VELTRIM_THUNK(...)                                                                                   \
    [](CCmdTarget* target_, [[maybe_unused]] MessageCall& call_) -> LRESULT {                                \
        [[maybe_unused]] auto* self_ = static_cast<ThisClass*>(target_);                                     \
        __VA_ARGS__                                                                                          \
    }

// ---- Commands and control notifications (WM_COMMAND) ----
#define ON_COMMAND(nID, memberFxn)                                                                           \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, 0, UINT(nID), UINT(nID), nullptr,                                 \
            VELTRIM_THUNK(self_->memberFxn(); return 0;)                                                     \
    }                                                                                                        \
    ,

// The handler answers BOOL: FALSE lets the command go on to the next target.
#define ON_COMMAND_EX(nID, memberFxn)                                                                        \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, 0, UINT(nID), UINT(nID), nullptr,                                 \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(call_.id); return 0;)                             \
    }                                                                                                        \
    ,

// The handler takes the command id.
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn)                                                         \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, 0, UINT(firstId), UINT(lastId), nullptr,                          \
            VELTRIM_THUNK(self_->memberFxn(call_.id); return 0;)                                             \
    }                                                                                                        \
    ,

#define ON_COMMAND_EX_RANGE(firstId, lastId, memberFxn)                                                      \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, 0, UINT(firstId), UINT(lastId), nullptr,                          \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(call_.id); return 0;)                             \
    }                                                                                                        \
    ,

#define ON_UPDATE_COMMAND_UI(nID, memberFxn)                                                                 \
    {                                                                                                        \
        MapEntryKind::UpdateUI, WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(nID), UINT(nID), nullptr,       \
            VELTRIM_THUNK(self_->memberFxn(call_.cmdUI); return 0;)                                          \
    }                                                                                                        \
    ,

#define ON_UPDATE_COMMAND_UI_RANGE(firstId, lastId, memberFxn)                                               \
    {                                                                                                        \
        MapEntryKind::UpdateUI, WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(firstId), UINT(lastId),         \
            nullptr, VELTRIM_THUNK(self_->memberFxn(call_.cmdUI); return 0;)                                 \
    }                                                                                                        \
    ,

#define ON_CONTROL(code, nID, memberFxn)                                                                     \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, UINT(code), UINT(nID), UINT(nID), nullptr,                        \
            VELTRIM_THUNK(self_->memberFxn(); return 0;)                                                     \
    }                                                                                                        \
    ,

#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn)                                                   \
    {                                                                                                        \
        MapEntryKind::Command, WM_COMMAND, UINT(code), UINT(firstId), UINT(lastId), nullptr,                 \
            VELTRIM_THUNK(self_->memberFxn(call_.id); return 0;)                                             \
    }                                                                                                        \
    ,

#define ON_BN_CLICKED(nID, memberFxn) ON_CONTROL(BN_CLICKED, nID, memberFxn)
#define ON_BN_DOUBLECLICKED(nID, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, nID, memberFxn)
#define ON_BN_SETFOCUS(nID, memberFxn) ON_CONTROL(BN_SETFOCUS, nID, memberFxn)
#define ON_BN_KILLFOCUS(nID, memberFxn) ON_CONTROL(BN_KILLFOCUS, nID, memberFxn)
#define ON_EN_CHANGE(nID, memberFxn) ON_CONTROL(EN_CHANGE, nID, memberFxn)
#define ON_EN_UPDATE(nID, memberFxn) ON_CONTROL(EN_UPDATE, nID, memberFxn)
#define ON_EN_SETFOCUS(nID, memberFxn) ON_CONTROL(EN_SETFOCUS, nID, memberFxn)
#define ON_EN_KILLFOCUS(nID, memberFxn) ON_CONTROL(EN_KILLFOCUS, nID, memberFxn)
#define ON_CBN_SELCHANGE(nID, memberFxn) ON_CONTROL(CBN_SELCHANGE, nID, memberFxn)
#define ON_CBN_EDITCHANGE(nID, memberFxn) ON_CONTROL(CBN_EDITCHANGE, nID, memberFxn)
#define ON_CBN_DROPDOWN(nID, memberFxn) ON_CONTROL(CBN_DROPDOWN, nID, memberFxn)
#define ON_CBN_CLOSEUP(nID, memberFxn) ON_CONTROL(CBN_CLOSEUP, nID, memberFxn)
#define ON_CBN_SETFOCUS(nID, memberFxn) ON_CONTROL(CBN_SETFOCUS, nID, memberFxn)
#define ON_CBN_KILLFOCUS(nID, memberFxn) ON_CONTROL(CBN_KILLFOCUS, nID, memberFxn)
#define ON_CBN_SELENDOK(nID, memberFxn) ON_CONTROL(CBN_SELENDOK, nID, memberFxn)
#define ON_LBN_SELCHANGE(nID, memberFxn) ON_CONTROL(LBN_SELCHANGE, nID, memberFxn)
#define ON_LBN_DBLCLK(nID, memberFxn) ON_CONTROL(LBN_DBLCLK, nID, memberFxn)
#define ON_STN_CLICKED(nID, memberFxn) ON_CONTROL(STN_CLICKED, nID, memberFxn)

// ---- Notifications (WM_NOTIFY) ----
// Handler: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, nID, memberFxn)                                                                      \
    {                                                                                                        \
        MapEntryKind::Notify, WM_NOTIFY, UINT(WORD(code)), UINT(nID), UINT(nID), nullptr,                    \
            VELTRIM_THUNK(self_->memberFxn(call_.notify, call_.notifyResult); return 0;)                     \
    }                                                                                                        \
    ,

// Handler: void fn(UINT id, NMHDR*, LRESULT*).
#define ON_NOTIFY_RANGE(code, firstId, lastId, memberFxn)                                                    \
    {                                                                                                        \
        MapEntryKind::Notify, WM_NOTIFY, UINT(WORD(code)), UINT(firstId), UINT(lastId), nullptr,             \
            VELTRIM_THUNK(self_->memberFxn(call_.id, call_.notify, call_.notifyResult); return 0;)           \
    }                                                                                                        \
    ,

// Handler: BOOL fn(UINT id, NMHDR*, LRESULT*); FALSE lets the notification go on.
#define ON_NOTIFY_EX(code, nID, memberFxn)                                                                   \
    {                                                                                                        \
        MapEntryKind::Notify, WM_NOTIFY, UINT(WORD(code)), UINT(nID), UINT(nID), nullptr,                    \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(call_.id, call_.notify, call_.notifyResult);      \
                          return 0;)                                                                         \
    }                                                                                                        \
    ,

#define ON_NOTIFY_EX_RANGE(code, firstId, lastId, memberFxn)                                                 \
    {                                                                                                        \
        MapEntryKind::Notify, WM_NOTIFY, UINT(WORD(code)), UINT(firstId), UINT(lastId), nullptr,             \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(call_.id, call_.notify, call_.notifyResult);      \
                          return 0;)                                                                         \
    }                                                                                                        \
    ,

// ---- Any message by number: LRESULT fn(WPARAM, LPARAM) ----
#define ON_MESSAGE(message, memberFxn)                                                                       \
    {                                                                                                        \
        MapEntryKind::Message, UINT(message), 0, 0, 0, nullptr,                                              \
            VELTRIM_THUNK(return self_->memberFxn(call_.wParam, call_.lParam);)                              \
    }                                                                                                        \
    ,

// `variable` holds a number from RegisterWindowMessage; it is read when a message arrives.
#define ON_REGISTERED_MESSAGE(variable, memberFxn)                                                           \
    {                                                                                                        \
        MapEntryKind::Registered, 0, 0, 0, 0, &(variable),                                                   \
            VELTRIM_THUNK(return self_->memberFxn(call_.wParam, call_.lParam);)                              \
    }                                                                                                        \
    ,

// ---- Reflected notifications: handled by the control that sent them, before its parent ----
// Handler: void fn(); the _EX form answers BOOL, FALSE passing the notification on to the parent.
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                  \
    {                                                                                                        \
        MapEntryKind::ReflectCommand, WM_COMMAND, UINT(code), 0, 0, nullptr,                                 \
            VELTRIM_THUNK(self_->memberFxn(); return 0;)                                                     \
    }                                                                                                        \
    ,
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                               \
    {                                                                                                        \
        MapEntryKind::ReflectCommand, WM_COMMAND, UINT(code), 0, 0, nullptr,                                 \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(); return 0;)                                     \
    }                                                                                                        \
    ,
// Handler: void fn(NMHDR*, LRESULT*); the _EX form answers BOOL.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                   \
    {                                                                                                        \
        MapEntryKind::ReflectNotify, WM_NOTIFY, UINT(WORD(code)), 0, 0, nullptr,                             \
            VELTRIM_THUNK(self_->memberFxn(call_.notify, call_.notifyResult); return 0;)                     \
    }                                                                                                        \
    ,
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                                \
    {                                                                                                        \
        MapEntryKind::ReflectNotify, WM_NOTIFY, UINT(WORD(code)), 0, 0, nullptr,                             \
            VELTRIM_THUNK(call_.handled = self_->memberFxn(call_.notify, call_.notifyResult); return 0;)     \
    }                                                                                                        \
    ,
#define ON_EN_SETFOCUS_REFLECT(memberFxn) ON_CONTROL_REFLECT(EN_SETFOCUS, memberFxn)
#define ON_EN_KILLFOCUS_REFLECT(memberFxn) ON_CONTROL_REFLECT(EN_KILLFOCUS, memberFxn)
#define ON_EN_CHANGE_REFLECT(memberFxn) ON_CONTROL_REFLECT(EN_CHANGE, memberFxn)
#define ON_BN_CLICKED_REFLECT(memberFxn) ON_CONTROL_REFLECT(BN_CLICKED, memberFxn)

// ---- Event sink maps ----
#define DECLARE_EVENTSINK_MAP()                                                                              \
protected:                                                                                                   \
    static const EventSinkMap* GetThisEventSinkMap();                                                        \
    const EventSinkMap* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                             \
    const EventSinkMap* theClass::GetEventSinkMap() const {                                                  \
        return GetThisEventSinkMap();                                                                        \
    }                                                                                                        \
    const EventSinkMap* theClass::GetThisEventSinkMap() {                                                    \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const EventSinkEntry eventEntries_[] = {

// The trailing arguments (a parameter description in the Windows manner) are accepted and
// ignored: the handler's own parameter types decide the conversion.
#define ON_EVENT(theClass, nID, eventNumber, memberFxn, ...)                                                 \
    {UINT(nID), int(eventNumber), [](CCmdTarget* target_, EventArgs& args_) -> BOOL {                        \
         return mfc_detail::InvokeEvent(static_cast<ThisClass*>(target_), &ThisClass::memberFxn, args_);     \
     }},

#define END_EVENTSINK_MAP()                                                                                  \
    { 0, 0, nullptr }                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const EventSinkMap eventMap_ = {&TheBaseClass::GetThisEventSinkMap, eventEntries_};               \
    return &eventMap_;                                                                                       \
    }

#define VTS_NONE ""
#define VTS_I2 "I2 "
#define VTS_I4 "I4 "
#define VTS_R4 "R4 "
#define VTS_R8 "R8 "
#define VTS_BOOL "BOOL "
#define VTS_BSTR "BSTR "
#define VTS_PI2 "PI2 "
#define VTS_PI4 "PI4 "
#define VTS_VARIANT "VARIANT "

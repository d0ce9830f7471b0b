/*
 * Finds and runs the handlers that classes list in static maps, each linked to its base class's
 * map, so a derived class's entry is met first. A command goes from OnCmdMsg to FindCommandEntry,
 * which tries a small per-thread table, then a hashed map, and only then walks the maps; the entry
 * found is reported or run through its thunk. Window messages keep their answers too, while
 * reflected messages and control events are searched afresh. Kept answers are never dropped, so
 * maps must stay fixed. Wait cursors and registered message names are also handled here.
 */
#include "mfc/precompiled.h"

#include "mfc/cmd_target.h"

#include "mfc/cmd_ui.h"
#include "mfc/wnd_internal.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

// Both ends belong to the range: 100 to 110 takes in 100 and 110.
bool InRange(const MessageMapEntry& entry, UINT id) {
    return id >= entry.firstId && id <= entry.lastId;
}

// The code decides which kind of entry may answer, so a command's handler is never taken for an
// update request with the same id.
bool MatchesCommand(const MessageMapEntry& entry, UINT nID, int nCode) {
    if (nCode == CN_UPDATE_COMMAND_UI) return entry.kind == MapEntryKind::UpdateUI && InRange(entry, nID);
    // Only the low word of the code holds the notification's number to compare.
    if (IsNotifyCmdCode(nCode))
        return entry.kind == MapEntryKind::Notify && entry.code == LOWORD(DWORD(nCode)) &&
               InRange(entry, nID);
    return entry.kind == MapEntryKind::Command && entry.code == UINT(nCode) && InRange(entry, nID);
}

const MessageMap* BaseOf(const MessageMap* map) {
    return map->base ? map->base() : nullptr;
}

} // namespace

// Qt keeps override cursors on one stack for the whole application, so an object that goes away
// must take off those it put there. If the application is already gone there is no stack to touch.
CCmdTarget::~CCmdTarget() {
    if (waitCursorDepth_ > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (waitCursorDepth_-- > 0)
            QGuiApplication::restoreOverrideCursor();
}

// The root of the chain: no base and only the end mark. The map is a static, so its address stays
// valid as a key for the kept answers.
const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{MapEntryKind::End, 0, 0, 0, 0, nullptr, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const EventSinkMap* CCmdTarget::GetThisEventSinkMap() {
    // A null thunk marks the end of a sink map, so a real entry must have one.
    static const EventSinkEntry entries[] = {{0, 0, nullptr}};
    static const EventSinkMap map = {nullptr, entries};
    return &map;
}

const EventSinkMap* CCmdTarget::GetEventSinkMap() const {
    return GetThisEventSinkMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return DispatchCommandEntry(this, GetMessageMap(), nID, nCode, pExtra, pHandlerInfo);
}

// Asks whether this object's maps hold a plain command handler, without running it.
bool CCmdTarget::HasOwnCommandHandler(UINT nID) const {
    return HasCommandEntry(GetMessageMap(), nID, CN_COMMAND);
}

BOOL CCmdTarget::OnControlEvent(UINT controlId, int eventNumber, EventArgs& args) {
    for (const EventSinkMap* map = GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const EventSinkEntry* entry = map->entries; entry->thunk; ++entry)
            if (entry->controlId == controlId && entry->eventNumber == eventNumber) {
                // The first match ends the search. TRUE says that a handler ran, not what it made
                // of the event.
                entry->thunk(this, args);
                return TRUE;
            }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor() {
    // Without a GUI application nothing is pushed or counted, so the matching EndWaitCursor does
    // nothing either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++waitCursorDepth_;
}

void CCmdTarget::EndWaitCursor() {
    // An EndWaitCursor too many is ignored; it would otherwise take off a cursor that someone else
    // put on the stack.
    if (waitCursorDepth_ <= 0) return;
    QGuiApplication::restoreOverrideCursor();
    --waitCursorDepth_;
}

void CCmdTarget::RestoreWaitCursor() {
    // This replaces the top cursor instead of pushing another, so the depth stays as it is.
    if (waitCursorDepth_ > 0) QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

namespace {

const MessageMapEntry* SearchMessageEntry(const MessageMap* map, UINT message) {
    for (; map; map = BaseOf(map))
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End; ++entry) {
            if (entry->kind == MapEntryKind::Message && entry->message == message) return entry;
            // The entry points to a variable that gets its number at run time. While that is still
            // 0 the entry must not match, or it would answer message 0.
            if (entry->kind == MapEntryKind::Registered && entry->registered && *entry->registered != 0 &&
                *entry->registered == message)
                return entry;
        }
    return nullptr;
}

} // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message) {
    // Every message a window gets looks its map up, base maps included: what a map answers is
    // kept. Maps are fixed; only a registered message's entry can change (when the name is
    // registered), and registered messages are numbered from 0xC000.
    if (!map || message >= 0xC000) return SearchMessageEntry(map, message);
    thread_local std::unordered_map<MapIdKey, const MessageMapEntry*, MapIdKeyHash> known;
    const MapIdKey key{map, message};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const MessageMapEntry* entry = SearchMessageEntry(map, message);
    // A null answer is kept as well, so a message without a handler costs only one walk per
    // thread.
    known.emplace(key, entry);
    return entry;
}

namespace {

const MessageMapEntry* SearchCommandEntry(const MessageMap* map, UINT nID, int nCode) {
    for (; map; map = BaseOf(map))
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End; ++entry)
            if (MatchesCommand(*entry, nID, nCode)) return entry;
    return nullptr;
}

struct CommandKey {
    const MessageMap* map;
    UINT id;
    int code;
    bool operator==(const CommandKey&) const = default;
};

// The code goes through unsigned, so a negative one does not spread its sign over the upper half
// of the hash.
struct CommandKeyHash {
    std::size_t operator()(const CommandKey& key) const {
        return std::hash<const void*>()(key.map) ^ (std::size_t(key.id) * 0x9E3779B97F4A7C15ull) ^
               (std::size_t(unsigned(key.code)) << 1);
    }
};

// What the maps answered on one thread: every answer, and in front of them a small table by the
// key's hash that holds the latest answer of each slot (a pass asks a few hundred keys, each
// every time, and a look-up in the table is a fraction of a hashed map's).
struct CommandAnswers {
    // An empty slot has a null map. FindCommandEntry turns null maps away first, so an empty slot
    // is never taken for an answer.
    struct Slot {
        const MessageMap* map = nullptr;
        UINT id = 0;
        int code = 0;
        const MessageMapEntry* entry = nullptr;
    };
    // 4096 is 2 to the 12th, the number of values that the 12 bits left by SlotOf can take.
    static constexpr std::size_t kSlots = 4096;
    std::array<Slot, kSlots> recent{};
    std::unordered_map<CommandKey, const MessageMapEntry*, CommandKeyHash> known;
};

// The owner frees the answers when its thread ends. They live on the heap because the table is
// large: 4096 slots of 24 bytes are 98,304 bytes with 64-bit pointers.
[[gnu::noinline]] CommandAnswers* CommandAnswersMade() {
    thread_local std::unique_ptr<CommandAnswers> owned = std::make_unique<CommandAnswers>();
    return owned.get();
}

inline CommandAnswers& CommandAnswersHere() {
    // The pointer is read on every look-up: a fixed place in the thread's block, no call.
    [[gnu::tls_model("initial-exec")]] thread_local CommandAnswers* here = nullptr;
    // Null only on the thread's first look-up. Pointer and answers both belong to one thread, so
    // no lock is needed.
    if (!here) [[unlikely]]
        here = CommandAnswersMade();
    return *here;
}

// A slot of the table: the key's parts mixed, its top bits taken (maps sit close together and
// ids run in blocks, so low bits alone collide).
std::size_t SlotOf(const MessageMap* map, UINT nID, int nCode) {
    const std::uint64_t mixed = (std::uint64_t(reinterpret_cast<std::uintptr_t>(map)) >> 3) ^
                                (std::uint64_t(nID) << 20) ^ std::uint64_t(unsigned(nCode));
    // Shifting 64 bits right by 52 leaves 12, a number from 0 to 4095. The remainder changes
    // nothing at this size but keeps the index in bounds if the table is made smaller.
    return std::size_t((mixed * 0x9E3779B97F4A7C15ull) >> 52) % CommandAnswers::kSlots;
}

[[gnu::noinline]] const MessageMapEntry* FindCommandEntrySlow(CommandAnswers& answers,
                                                              CommandAnswers::Slot& slot,
                                                              const MessageMap* map, UINT nID, int nCode) {
    const CommandKey key{map, nID, nCode};
    const MessageMapEntry* entry = nullptr;
    if (const auto found = answers.known.find(key); found != answers.known.end()) {
        entry = found->second;
    } else {
        entry = SearchCommandEntry(map, nID, nCode);
        answers.known.emplace(key, entry);
    }
    // The slot's earlier answer is overwritten but stays in the hashed map, so two keys that share
    // a slot cost a look-up there, not a new walk.
    slot = {map, nID, nCode, entry};
    return entry;
}

// Each idle pass asks every button's command along the whole routing: what a map answers for a
// command is kept (maps are fixed).
inline const MessageMapEntry* FindCommandEntry(const MessageMap* map, UINT nID, int nCode) {
    if (!map) return nullptr;
    CommandAnswers& answers = CommandAnswersHere();
    CommandAnswers::Slot& slot = answers.recent[SlotOf(map, nID, nCode)];
    // Different keys can share a slot, so all three parts must agree. The entry returned may be
    // null: the map is known to have no handler.
    if (slot.map == map && slot.id == nID && slot.code == nCode) return slot.entry;
    return FindCommandEntrySlow(answers, slot, map, nID, nCode);
}

} // namespace

bool HasCommandEntry(const MessageMap* map, UINT nID, int nCode) {
    return FindCommandEntry(map, nID, nCode) != nullptr;
}

BOOL DispatchCommandEntry(CCmdTarget* target, const MessageMap* map, UINT nID, int nCode, void* pExtra,
                          AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (const MessageMapEntry* entry = FindCommandEntry(map, nID, nCode)) {
        // A caller that passes handler info only wants to know who would handle the command;
        // nothing is run.
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = target;
            pHandlerInfo->entry = entry;
            return TRUE;
        }
        MessageCall call;
        call.id = nID;
        call.message = entry->message;
        if (entry->kind == MapEntryKind::UpdateUI) {
            auto* cmdUI = static_cast<CCmdUI*>(pExtra);
            if (!cmdUI) return FALSE;
            call.cmdUI = cmdUI;
            // Cleared before the call so that the handler can set it again. If it does, the answer
            // is FALSE, as if no handler had been found, and the caller can ask further.
            cmdUI->m_bContinueRouting = FALSE;
            entry->thunk(target, call);
            return cmdUI->m_bContinueRouting ? FALSE : TRUE;
        }
        if (entry->kind == MapEntryKind::Notify) {
            auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
            // Gives the handler somewhere to write its result when the caller wants none.
            LRESULT ignored = 0;
            call.notify = notify ? notify->pNMHDR : nullptr;
            call.notifyResult = notify && notify->pResult ? notify->pResult : &ignored;
            entry->thunk(target, call);
            return call.handled;
        }
        entry->thunk(target, call);
        return call.handled;
    }
    return FALSE;
}

BOOL DispatchReflectedEntry(CCmdTarget* target, const MessageMap* map, UINT message, UINT code, NMHDR* notify,
                            LRESULT* result) {
    const MapEntryKind kind =
        message == WM_NOTIFY ? MapEntryKind::ReflectNotify : MapEntryKind::ReflectCommand;
    // Notification codes are compared by their low 16 bits: 0xFFFFFFFE is looked up as 0xFFFE.
    const UINT wanted = message == WM_NOTIFY ? UINT(WORD(code)) : code;
    for (; map; map = BaseOf(map))
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End; ++entry) {
            if (entry->kind != kind || entry->code != wanted) continue;
            MessageCall call;
            LRESULT ignored = 0;
            call.message = message;
            call.notify = notify;
            call.notifyResult = result ? result : &ignored;
            entry->thunk(target, call);
            // The first match settles it: even when the handler reports the message as not
            // handled, the base maps are not tried.
            return call.handled;
        }
    return FALSE;
}

UINT RegisterWindowMessageA(const char* name) {
    if (!name || !*name) return 0;
    static std::mutex mutex;
    static std::map<std::string, UINT> registered;
    std::string key(name);
    // Names differing only in case share one number. The character is taken as unsigned because
    // tolower is undefined for other negative values.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Held over both the search and the insertion, so two threads cannot give one number to two
    // names.
    std::lock_guard lock(mutex);
    auto found = registered.find(key);
    if (found != registered.end()) return found->second;
    // Names are never removed, so the count gives the next free number: the first gets 0xC000, the
    // second 0xC001. FindMessageEntry relies on this start when it leaves such messages out of its
    // kept answers.
    const UINT next = 0xC000 + UINT(registered.size());
    // The range holds 16,384 names; after that a new name gets 0 and is not stored.
    if (next > 0xFFFF) return 0;
    registered.emplace(key, next);
    return next;
}

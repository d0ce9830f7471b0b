/*
 * Keeps an ordered list of key sequence and command pairs and turns it into QShortcut objects on
 * the frame's widget. The list is filled from an accelerator table, from single bindings or from
 * saved JSON, and Apply then rebuilds the installed shortcuts from it. Until Apply has found a
 * frame widget, table loads and single bindings only change the list; afterwards they reinstall
 * it. The frame has to be set before Apply can install anything.
 */
#include "mfc/precompiled.h"

#include "toolkit/shortcut_manager.h"

#include "toolkit/saved_state.h"

#include "mfc/frame.h"
#include "mfc/resources.h"
#include "mfc/wnd_internal.h"

#include <QJsonArray>
#include <QPointer>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace {

// Property that marks the shortcuts made here; Apply switches off the direct child shortcuts of
// the frame's widget that lack it.
const char* const kOwnShortcut = "veltrimToolkitShortcut";

// Null, empty and unreadable text all give an empty sequence, which callers treat as no keys.
QKeySequence SequenceOf(LPCSTR keys) {
    if (!keys || !*keys) return {};
    const QKeySequence sequence =
        QKeySequence::fromString(QString::fromLocal8Bit(keys), QKeySequence::PortableText);
    // Keys Qt cannot read come back as Qt::Key_unknown.
    if (sequence.isEmpty() || sequence[0] == Qt::Key_unknown) return {};
    return sequence;
}

// The accelerator's keys, read as the frame reads its own table.
QKeySequence SequenceOf(const ACCEL& accel) {
    // Without FVIRTKEY the key is a character, and Qt's letter keys carry upper-case codes: 't'
    // becomes 0x54, which is Qt::Key_T, and FCONTROL then makes it Ctrl+T.
    int key = (accel.fVirt & FVIRTKEY) ? mfc_internal::QtKeyOf(accel.key)
                                       : int(QChar(accel.key).toUpper().unicode());
    if (!key) return {};
    if (accel.fVirt & FSHIFT) key |= Qt::SHIFT;
    if (accel.fVirt & FCONTROL) key |= Qt::CTRL;
    if (accel.fVirt & FALT) key |= Qt::ALT;
    return QKeySequence(key);
}

} // namespace

// The shortcuts are children of the frame's widget and their destroyed handlers capture this, so
// they must go before the manager does.
CShortcutManager::~CShortcutManager() {
    RemoveInstalled();
}

// An unknown table leaves the current set untouched. Entries whose key has no Qt equivalent are
// dropped.
BOOL CShortcutManager::LoadAccelerators(UINT resourceId) {
    const std::vector<ACCEL>* table = AfxFindAccelerators(resourceId);
    if (!table) return FALSE;
    std::vector<std::pair<QKeySequence, UINT>> shortcuts;
    for (const ACCEL& accel : *table) {
        const QKeySequence sequence = SequenceOf(accel);
        if (!sequence.isEmpty()) shortcuts.emplace_back(sequence, accel.cmd);
    }
    shortcuts_ = std::move(shortcuts);
    if (applied_) Apply();
    return TRUE;
}

// The command's old bindings go first, whatever the text holds, so it ends with one binding or
// none. Empty text is a plain removal and returns TRUE; unreadable text removes as well but
// returns FALSE.
BOOL CShortcutManager::SetShortcut(UINT command, LPCSTR keys) {
    const QKeySequence sequence = SequenceOf(keys);
    RemoveShortcuts(command);
    if (sequence.isEmpty()) {
        if (applied_) Apply();
        return keys && *keys ? FALSE : TRUE;
    }
    // A key runs one command: if Ctrl+T belonged to command 100, binding it to 200 takes it away
    // from 100.
    std::erase_if(shortcuts_, [&](const auto& entry) { return entry.first == sequence; });
    shortcuts_.emplace_back(sequence, command);
    if (applied_) Apply();
    return TRUE;
}

void CShortcutManager::RemoveShortcuts(UINT command) {
    std::erase_if(shortcuts_, [command](const auto& entry) { return entry.second == command; });
}

CString CShortcutManager::GetShortcutText(UINT command) const {
    for (const auto& [sequence, id] : shortcuts_)
        if (id == command)
            return CString(sequence.toString(QKeySequence::PortableText).toLocal8Bit().toStdString());
    return {};
}

UINT CShortcutManager::FindCommand(LPCSTR keys) const {
    const QKeySequence sequence = SequenceOf(keys);
    for (const auto& [bound, id] : shortcuts_)
        if (!sequence.isEmpty() && bound == sequence) return id;
    return 0;
}

// The order of the list is saved too, so the first binding of a command, the one GetShortcutText
// reports, is still first after loading.
BOOL CShortcutManager::SaveShortcuts(LPCSTR name) const {
    QJsonArray list;
    for (const auto& [sequence, id] : shortcuts_)
        list.append(
            QJsonObject{{"keys", sequence.toString(QKeySequence::PortableText)}, {"command", int(id)}});
    return toolkit_detail::SaveState(name, "Shortcuts", QJsonObject{{"shortcuts", list}}) ? TRUE : FALSE;
}

// Entries are checked one by one and bad ones skipped: a missing command reads as 0 and is
// refused, and so is 65536, which would not fit the WORD that Apply sends. An array without usable
// entries still succeeds and empties the set.
BOOL CShortcutManager::LoadShortcuts(LPCSTR name) {
    QJsonObject state;
    if (!toolkit_detail::LoadSavedState(name, "Shortcuts", state) || !state.value("shortcuts").isArray())
        return FALSE;
    std::vector<std::pair<QKeySequence, UINT>> shortcuts;
    for (const QJsonValue& value : state.value("shortcuts").toArray()) {
        const QJsonObject entry = value.toObject();
        const QKeySequence sequence = SequenceOf(entry.value("keys").toString().toLocal8Bit().constData());
        const int command = entry.value("command").toInt(0);
        // Command ids are 16-bit in WM_COMMAND.
        if (sequence.isEmpty() || command <= 0 || command > 0xFFFF) continue;
        shortcuts.emplace_back(sequence, UINT(command));
    }
    shortcuts_ = std::move(shortcuts);
    Apply();
    return TRUE;
}

void CShortcutManager::RemoveInstalled() {
    // A deleted shortcut takes itself out of the list (its destroyed signal): delete from a copy.
    const auto installed = std::exchange(installed_, {});
    for (QShortcut* shortcut : installed)
        delete shortcut;
}

// Rebuilds from nothing, so it can be called again after each change. Without a frame widget it
// only removes what was installed and leaves applied_ as it was.
void CShortcutManager::Apply() {
    RemoveInstalled();
    QWidget* widget = frame_ ? frame_->GetWidget() : nullptr;
    if (!widget) return;
    applied_ = true;
    // The frame's accelerators would make every key bound twice, which Qt treats as ambiguous.
    for (QShortcut* other : widget->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
        if (!other->property(kOwnShortcut).toBool()) other->setEnabled(false);
    // The handler keeps the handle, not the frame pointer, and looks it up at each key press; a
    // frame that is gone then gives null and the key does nothing.
    const HWND frame = frame_->m_hWnd;
    for (const auto& [sequence, id] : shortcuts_) {
        auto* shortcut = new QShortcut(sequence, widget);
        shortcut->setProperty(kOwnShortcut, true);
        shortcut->setContext(Qt::WindowShortcut);
        const WORD command = WORD(id);
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [frame, command] {
            if (CWnd* target = CWnd::FromHandlePermanent(frame)) {
                try {
                    // A high word of 1 marks the command as coming from an accelerator.
                    target->SendMessage(WM_COMMAND, MAKEWPARAM(command, 1), 0);
                } catch (...) {
                    // Qt code never lets an exception cross the event loop.
                }
            }
        });
        // The frame deletes its widget's children: forget a shortcut that goes with it.
        QObject::connect(shortcut, &QObject::destroyed,
                         [this, shortcut] { std::erase(installed_, shortcut); });
        installed_.push_back(shortcut);
    }
}

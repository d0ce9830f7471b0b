// The keyboard shortcuts of a frame's command bars: key sequences bound to command ids. It
// starts from the frame's accelerator table, can be changed, saved and loaded by name; once
// applied it owns the frame's keys (the frame's own accelerators are switched off so no key is
// bound twice). A key sends WM_COMMAND to the frame as an accelerator does, so a command whose
// update-UI handler disables it does not run.
#pragma once

#include "mfc/cstr.h"
#include "mfc/win_defs.h"

#include <QKeySequence>

#include <utility>
#include <vector>

class CFrameWnd;
class QShortcut;

class CShortcutManager {
public:
    CShortcutManager() = default;
    ~CShortcutManager();
    CShortcutManager(const CShortcutManager&) = delete;
    CShortcutManager& operator=(const CShortcutManager&) = delete;

    void SetFrame(CFrameWnd* frame) { frame_ = frame; }

    // Takes the accelerator table `resourceId` as the current set (not yet applied).
    BOOL LoadAccelerators(UINT resourceId);
    // Binds `keys` ("Ctrl+T", "F5") to `command`, replacing whatever the keys did; an empty or
    // unreadable text only removes the command's bindings. FALSE for unreadable keys.
    BOOL SetShortcut(UINT command, LPCSTR keys);
    // Removes every binding of the command.
    void RemoveShortcuts(UINT command);
    // The keys of the command's first binding ("Ctrl+T"), empty when it has none.
    CString GetShortcutText(UINT command) const;
    // The command bound to `keys`, 0 when none.
    UINT FindCommand(LPCSTR keys) const;
    const std::vector<std::pair<QKeySequence, UINT>>& Shortcuts() const { return shortcuts_; }

    BOOL SaveShortcuts(LPCSTR name) const;
    // Replaces the set with the one saved under `name` and applies it. FALSE (nothing changes)
    // when nothing readable is saved there.
    BOOL LoadShortcuts(LPCSTR name);
    // Makes the current set the frame's keys. Later changes apply at once.
    void Apply();
    BOOL IsApplied() const { return applied_; }

private:
    void RemoveInstalled();

    CFrameWnd* frame_ = nullptr;
    std::vector<std::pair<QKeySequence, UINT>> shortcuts_;
    std::vector<QShortcut*> installed_;
    bool applied_ = false;
};

// CAudioLog: the program-wide switch of the monitor audio. The recorders and players leave
// their monitor outputs silent while it is on; the main frame turns it on when the program is
// minimised (if the operator asked for that) and off when it is shown again.
#pragma once

#include <atomic>

class CAudioLog {
public:
    // 1 mutes every monitor output, 0 lets them sound again.
    static void MasterMute(int mute) { al_monitor_master_mute = mute ? 1 : 0; }
    static int IsMasterMuted() { return al_monitor_master_mute; }

    // The master-mute state: 0 while the monitors are audible.
    static inline std::atomic<int> al_monitor_master_mute{0};
};

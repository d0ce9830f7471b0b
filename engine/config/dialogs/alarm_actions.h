// The action strings of [Alarms] and the activation window that announces an alarm that keeps
// sounding. The strings are shared by the configuration dialog, its editor and scan_alarm.
#pragma once

#include <string>
#include <string_view>

namespace alarms {

inline constexpr const char* kSection = "Alarms";
inline constexpr int kLevels = 25;

enum class AlarmKind { WaveOnce, WaveRepeat, Speaker, Exec, Unknown };

struct AlarmAction {
    AlarmKind kind = AlarmKind::Unknown;
    long pattern = 0; // Speaker: the number after "S", read like atoi
    std::string text; // Wave: the path; Exec: the command line
};

AlarmAction ParseAlarm(std::string_view action);
// What the configuration dialog offers: wave files, programs and speaker patterns 0-3.
bool Offered(const AlarmAction& action);
// The entry of `level` whole, however long a hand edit made it ("" when absent).
std::string ReadAlarm(const char* file, int level);
std::string LevelKey(int level);

// The summary's Type, Repeat and Info columns of an offered action.
struct AlarmSummary {
    const char* type;
    const char* repeat;
    std::string info;
};
AlarmSummary Summarize(const AlarmAction& action);

// The activation window: at most one, on the UI thread. Opening replaces the one shown.
void OpenActivationWindow(int level, const char* const lines[4]);
void CloseActivationWindow();

} // namespace alarms

// The alarm exports. Beep patterns run on the engine's alarm thread, wave files on the audio
// back end, programs as processes of their own; scan_alarm adds the activation window for an
// alarm that keeps sounding.
#include "mfc/precompiled.h"

#include "config/dialogs/alarm_actions.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_support.h"
#include "engine/alarms.h"
#include "engine/scan_api.h"
#include "engine/scan_records.h"

#include "dravik/scan_app.h"
#include "dravik/wave_player.h"
#include "win/configured_program.h"
#include "win/dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace alarms {

namespace {

// Reads well past the editor's 229 characters: a hand-edited entry is held whole, never cut
// into another path or command line.
constexpr std::size_t kWholeEntry = 4095;

long ReadPattern(const std::string& digits) {
    errno = 0;
    long value = std::strtol(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) value = value < 0 ? LONG_MIN : LONG_MAX;
    return value;
}

// The documents folder as the Info column leaves it out.
std::string ShortPath(const std::string& path) {
    return CScanApp::GetScanApp()->RemoveDocPath(path);
}

} // namespace

AlarmAction ParseAlarm(std::string_view action) {
    AlarmAction parsed;
    if (action.empty()) return parsed;
    switch (action.front()) {
    case 'W':
        parsed.kind = action.size() > 1 && action[1] == 'R' ? AlarmKind::WaveRepeat : AlarmKind::WaveOnce;
        parsed.text = std::string(action.substr(std::min<std::size_t>(2, action.size())));
        break;
    case 'S':
        parsed.kind = AlarmKind::Speaker;
        parsed.pattern = ReadPattern(std::string(action.substr(1)));
        break;
    case 'E':
        parsed.kind = AlarmKind::Exec;
        parsed.text = std::string(action.substr(1));
        break;
    default:
        break;
    }
    return parsed;
}

bool Offered(const AlarmAction& action) {
    if (action.kind == AlarmKind::Speaker) return action.pattern >= 0 && action.pattern <= 3;
    return action.kind != AlarmKind::Unknown;
}

std::string LevelKey(int level) {
    return config_dialogs::NumberedKey("Level", level);
}

std::string ReadAlarm(const char* file, int level) {
    return config::ReadText(file, kSection, LevelKey(level).c_str(), "", kWholeEntry);
}

AlarmSummary Summarize(const AlarmAction& action) {
    static const char* const kPatterns[] = {"double beep", "slow beep", "fast beep", "warble"};
    switch (action.kind) {
    case AlarmKind::WaveOnce:
        return {"Wave", "No", ShortPath(action.text)};
    case AlarmKind::WaveRepeat:
        return {"Wave", "Yes", ShortPath(action.text)};
    case AlarmKind::Speaker:
        if (action.pattern < 0 || action.pattern > 3) break;
        return {"PC Speaker", action.pattern == 0 ? "No" : "Yes", kPatterns[action.pattern]};
    case AlarmKind::Exec:
        return {"Exec", "No", ShortPath(action.text)};
    case AlarmKind::Unknown:
        break;
    }
    return {"", "", ""};
}

} // namespace alarms

namespace {

using namespace alarms;

// The level of the beep pattern started last; only a silence lowers it.
std::mutex remembered_mutex;
int remembered_level = 0;

void SendPattern(int pattern) {
    scan_api_call(API_ALARM_LEVEL, pattern, 0, nullptr);
}

void TellRefusal(const std::string& text) {
    const auto tell = [text] { MessageBoxA(0, text.c_str(), "Alarm", MB_OK | MB_ICONWARNING); };
    // The alarm thread never waits on a box.
    QCoreApplication* app = QCoreApplication::instance();
    if (config_dialogs::OnUiThread() || !app)
        tell();
    else
        QMetaObject::invokeMethod(app, tell, Qt::QueuedConnection);
}

// The command line comes from a file several workstations may share: it is split into a
// program and its arguments and never handed to a shell, only an existing executable file is
// started, and only when nobody but the user could have named it.
void StartProgram(const std::string& commandLine, const std::string& configurationFile) {
    QStringList words = QProcess::splitCommand(QString::fromLocal8Bit(commandLine.c_str()));
    if (words.isEmpty()) return;
    QString program = words.takeFirst();
    if (!program.contains('/')) program = QStandardPaths::findExecutable(program);
    const QFileInfo file(program);
    if (program.isEmpty() || !file.isFile() || !file.isExecutable()) return;
    const std::string path = file.absoluteFilePath().toLocal8Bit().toStdString();
    const std::string refusal = ConfiguredProgramRefusal(configurationFile, path);
    if (!refusal.empty()) {
        TellRefusal("The alarm program \"" + path + "\" was not started: " + refusal + ".");
        return;
    }
    QProcess::startDetached(file.absoluteFilePath(), words);
}

void CloseWindowOnUiThread() {
    if (config_dialogs::OnUiThread()) {
        CloseActivationWindow();
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { CloseActivationWindow(); }, Qt::QueuedConnection);
    }
}

} // namespace

extern "C" uint8_t scan_alarm_register(uint16_t level) {
    if (level == 0) {
        CloseWindowOnUiThread();
        StopWaveFile();
        SendPattern(0);
        std::lock_guard lock(remembered_mutex);
        remembered_level = 0;
        return 0;
    }
    const std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    const AlarmAction action = ParseAlarm(ReadAlarm(file.c_str(), level));
    switch (action.kind) {
    case AlarmKind::Exec:
        StartProgram(action.text, file);
        return 0;
    case AlarmKind::WaveOnce:
    case AlarmKind::WaveRepeat: {
        // A file that is not there changes nothing: what sounds keeps sounding.
        if (!QFileInfo(QString::fromLocal8Bit(action.text.c_str())).isFile()) return 0;
        SendPattern(0);
        const bool repeat = action.kind == AlarmKind::WaveRepeat;
        return PlayWaveFile(action.text, repeat) && repeat ? 0xFF : 0;
    }
    case AlarmKind::Speaker: {
        // The alarm thread has patterns 1-5; any other number would reach it as a stop or
        // as nothing, so such an entry is left alone.
        if (action.pattern < 0 || action.pattern > 4) return 0;
        SendPattern(0);
        std::lock_guard lock(remembered_mutex);
        if (level <= remembered_level) return 0;
        remembered_level = level;
        SendPattern(int(action.pattern) + 1);
        return action.pattern != 0 ? 0xFF : 0;
    }
    case AlarmKind::Unknown:
        break;
    }
    return 0;
}

extern "C" uint16_t scan_alarm(uint16_t level, const char* line1, const char* line2, const char* line3,
                               const char* line4) {
    if (level == 0) {
        scan_alarm_register(0);
        return 0;
    }
    if (scan_alarm_register(level) == 0) return level;
    // Without a UI thread the alarm sounds and no window announces it.
    if (!config_dialogs::OnUiThread()) return level;
    const char* const lines[4] = {line1, line2, line3, line4};
    OpenActivationWindow(level, lines);
    return level;
}

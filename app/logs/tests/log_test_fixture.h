// The history logs' tests: a temporary home on UTC without GPS, a simulated rig whose levels
// read as the raw values, a sample hit and fix, the forms a section logs, a dBASE table of a
// given layout made beforehand, and a log that refuses it. The radio window's log, the signal
// data recorder's and the trunking analyzer's tests share it.
#pragma once

#include "logs/hist_log.h"
#include "shell/rig.h"

#include "dravik/history_events.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace history_log_test {

inline constexpr uint32_t kStart = 1735787045; // 2025-01-02 03:04:05 UTC

inline scan_history_record Record(uint32_t flags = 0) {
    scan_history_record record{};
    record.frequency = 145500000;
    record.start_time = kStart;
    record.air_ms = 12345;
    record.obs_count = 4;
    record.obs_sum = 400; // average raw 100
    record.min = 20;
    record.max = 200;
    record.flags = flags;
    record.count = 7;
    return record;
}

inline gps_fix Fix(int32_t altitude) {
    gps_fix fix{};
    fix.latitude = int32_t(38.5 * 11930464);
    fix.longitude = int32_t(-123.25 * 11930464);
    fix.altitude = altitude;
    fix.speed = 123;
    fix.course = 2705;
    fix.valid = 255;
    return fix;
}

class LogTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        rig_.radio->signalMinimum = 0; // levels read as the raw values
        rig_.radio->signalMaximum = 255;
        SetGpsPresent(false);
        scan_gps_set_data(nullptr);
    }
    void TearDown() override {
        SetGpsPresent(false);
        scan_gps_set_data(nullptr);
    }
    // `section` logs in `forms` and no others.
    void Enable(const char* section, std::initializer_list<const char*> forms, bool daily = false) {
        for (const char* form : {"ASCII", "Comma", "Binary", "Database"})
            app_->WriteProfileInt(section, (std::string("Log") + form).c_str(), 0);
        for (const char* form : forms) {
            app_->WriteProfileInt(section, (std::string("Log") + form).c_str(), 1);
            app_->WriteProfileInt(section, (std::string("Log") + form + "Daily").c_str(), daily ? 1 : 0);
        }
    }
    std::string Doc(const std::string& name) { return app_->MakeDocPath(name); }
    // Gives the documents folder to another user, who lets everybody write it (only root can);
    // answers its path.
    std::string OpenDocumentsFolder() {
        const std::string folder = Doc("");
        const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
        EXPECT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
        EXPECT_EQ(::chmod(documents.c_str(), 0777), 0);
        return documents;
    }
    // A table `name` in the documents with the first `count` of `fields`; returns the name.
    std::string MakeTable(const std::string& name, const od_fld* fields, int count) {
        const std::string path = Doc(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_EQ(app_->CreateDBaseFile(path.c_str(), fields, count, 0), 0);
        return name;
    }
    // Starts `log` as `name` with `table` as the database file of `section`, beside a text form:
    // the table is refused for its layout, not written into, and the text form goes on.
    void ExpectTableRefused(CHistLog& log, const char* name, const char* section, const std::string& table) {
        app_->WriteProfileStringA(section, "LogDatabaseFile", table.c_str());
        Enable(section, {"Database", "ASCII"});
        DialogRecorder boxes;
        log.Start(name);
        EXPECT_FALSE(log.m_databaseOn);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Incorrect Database File Organization");
        EXPECT_NE(log.m_textFile, nullptr);
    }

    // One hit logged as `section` by a log started for it and stopped.
    void LogOneHit(const char* section) {
        CHistLog log;
        log.Start(section);
        scan_history_record record = Record();
        log.LogEntry("Veltrim", &rig_, record, "Tower");
        log.Stop();
    }

    CScanApp* app_ = CScanApp::GetScanApp();
    Rig rig_{"SIM-1", 1, Radio::CreateRadio(1)};
};

} // namespace history_log_test

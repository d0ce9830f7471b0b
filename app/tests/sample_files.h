// Sample files of the kinds the program's file choosers take, made in the documents folder of
// the test's own home: a day's scanning journal and a history table.
#pragma once

#include "logs/hist_log.h"

#include "dravik/dbase_table.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "shell/rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A journal of two hits on SIMVHF-1, each with a position; its path. Made once per program.
inline std::string SampleJournal() {
    static std::string path;
    if (!path.empty()) return path;
    const std::string file = CScanApp::GetScanApp()->MakeDocPath("samples/SIMVHF-1_20250102.qwj");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    Tray tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
    if (Rig* rig = FindRigByName("SIMVHF-1")) tray.m_radioType = uint16_t(rig->radio->type);
    for (int i = 0; i < 2; ++i) {
        auto* hit = new Log;
        hit->m_frequency = 145500000 + 25000u * unsigned(i);
        hit->m_startTime = 1735776000 + 60 * i;
        hit->m_name = "Tower " + std::to_string(i + 1);
        hit->m_duration = 1500;
        hit->m_sampleCount = 1;
        hit->m_sampleSum = 100;
        auto* where = new Gps;
        where->m_latitude = int32_t((38.5 + 0.01 * i) * 11930464);
        where->m_longitude = int32_t(-77.5 * 11930464);
        hit->AddObject(where);
        tray.AddObject(hit);
    }
    EXPECT_EQ(WriteObjectFile(file, tray), FILE_OK) << file;
    path = file;
    return path;
}

// A history table of three records, as the radio window's dBASE log writes it; its path.
inline std::string SampleHistoryTable() {
    static std::string path;
    if (!path.empty()) return path;
    const std::string file = CScanApp::GetScanApp()->MakeDocPath("samples/history.dbf");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_EQ(
        CScanApp::GetScanApp()->CreateDBaseFile(file.c_str(), HistoryLogDbf, kHistoryFieldsWithoutGps, 15),
        0);
    for (int i = 0; i < 3; ++i) {
        CDBaseTable rows;
        if (!rows.Open(file)) {
            ADD_FAILURE() << file << " did not open";
            return file;
        }
        rows.AddNew();
        rows.SetFieldValue("RADIO", "SIMVHF-1");
        rows.SetFieldValue("FREQUENCY", std::to_string(145 + i) + ".500000");
        rows.SetFieldValue("NAME", "Channel " + std::to_string(i + 1));
        rows.SetFieldValue("YEAR", "2025");
        rows.SetFieldValue("AIRTIME", "12.345");
        EXPECT_TRUE(rows.Update());
    }
    path = file;
    return path;
}

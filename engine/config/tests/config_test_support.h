// Shared by the configuration core's tests: a private home whose configuration file the
// application object names, and a collector of reported problems.
#pragma once

#include "dravik/problem_report.h"
#include "dravik/scan_app.h"
#include "testing/by_value.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

class ConfigFileTest : public TemporaryHomeTest {
protected:
    ConfigFileTest() {
        previous_hook_ = SetProblemReportHook([this](const std::string& text) { problems_.push_back(text); });
    }
    ~ConfigFileTest() override { SetProblemReportHook(previous_hook_); }

    const std::string& File() const { return file_; }
    void WriteFile(const std::string& text) const {
        std::ofstream out(file_, std::ios::trunc);
        out << text;
    }
    std::string ReadFile() const { return FileContents(file_); }

    std::string file_ = CScanApp::GetScanApp()->ConfigurationFile();
    std::vector<std::string> problems_;

private:
    ProblemReportHook previous_hook_;
};

// The WJ-860x family's and the KZ-7398's end-to-end fixture: the WJ emulator on "COM7" as the
// model, one fixture per model.
#pragma once

#include "testing/radio_e2e_fixture.h"
#include "testing/wj_emulator.h"

#include <gtest/gtest.h>

#include <memory>

constexpr int kKz7391 = 81;
constexpr int kWj8604 = 85;
constexpr int kKz7393 = 86;
constexpr int kKz7398 = 114;

class Kz7391Radio : public RadioTest<WjEmulator> {
protected:
    Kz7391Radio()
        : RadioTest({kKz7391, 9600, "KZ-7391"}, [] { return std::make_unique<WjEmulator>("KZ7391"); }) {}
};

class Wj8604Radio : public RadioTest<WjEmulator> {
protected:
    Wj8604Radio()
        : RadioTest({kWj8604, 9600, "WJ-8604"}, [] { return std::make_unique<WjEmulator>("8604"); }) {}
};

class Kz7393Radio : public RadioTest<WjEmulator> {
protected:
    Kz7393Radio()
        : RadioTest({kKz7393, 9600, "KZ-7393"}, [] { return std::make_unique<WjEmulator>("KZ7393"); }) {}
};

class Kz7398Radio : public RadioTest<WjEmulator> {
protected:
    Kz7398Radio()
        : RadioTest({kKz7398, 19200, "KZ-7398"}, [] { return std::make_unique<WjEmulator>("KZ7398"); }) {}
};

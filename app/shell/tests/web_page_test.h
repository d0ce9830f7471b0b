// A command that opens a web page, pressed with a browser on the desktop and without one: the
// operator either gets the page or reads why not and where it is.
#pragma once

#include "shell/Veltrim.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The box a page no browser opened leaves: over `owner`, titled `caption`, saying so and giving
// the address to open by hand.
inline void ExpectTheAddressToOpenByHand(const DialogRecorder::Box& box, HWND owner,
                                         const std::string& caption, const std::string& address) {
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.owner, owner);
    EXPECT_NE(box.text.find("No web browser on this desktop opens the page"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(address), std::string::npos) << box.text;
}

// `press` asks for `address` once with a browser that takes it (no box) and once without one
// (the box over `owner` titled `caption`). The program's own hook is put back afterwards.
inline void ExpectThePageOrItsAddress(CVeltrimApp& app, const std::function<void()>& press,
                                      const std::string& address, HWND owner, const std::string& caption) {
    const auto hook = app.openUrlHook;
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "with a browser" : "without one");
        DialogRecorder recorder;
        std::vector<std::string> asked;
        app.openUrlHook = [&](const std::string& url) {
            asked.push_back(url);
            return browser;
        };
        press();
        EXPECT_EQ(asked, std::vector<std::string>{address});
        const std::vector<DialogRecorder::Box> boxes = recorder.Boxes();
        if (browser) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            if (!boxes.empty()) ExpectTheAddressToOpenByHand(boxes[0], owner, caption, address);
        }
    }
    app.openUrlHook = hook;
}

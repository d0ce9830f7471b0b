/*
 * Exercises the message box and beep calls, first with no hook installed and then with a
 * DialogRecorder in place. Constructing a recorder diverts the calls made by the whole process to
 * that object, so the tests call the plain functions and read back what it kept. Destroying it
 * puts back the hooks it found, so recorders must end in the reverse order of their construction,
 * which block scope ensures.
 */
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Icon flags are mixed into some cases because they must not affect the choice: MB_YESNO |
// MB_DEFBUTTON2 | MB_ICONWARNING still picks the second button, IDNO.
TEST(DialogsTest, DefaultButtonFollowsTheBoxTypeAndDefaultFlag) {
    struct Case {
        UINT type;
        int button;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK}, // past the last button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultMessageBoxButton(c.type), c.button) << std::hex << c.type;
}

TEST(DialogsTest, WithoutAHookTheTextGoesToStandardErrorAndTheDefaultAnswers) {
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(0, "Replace the file?", "Save", MB_YESNO | MB_DEFBUTTON2);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(shown.find("Replace the file?"), std::string::npos);
    EXPECT_NE(shown.find("Save"), std::string::npos);
    EXPECT_TRUE(MessageBeep(MB_ICONASTERISK));
}

TEST(DialogRecorderTest, AnswersFromTheScriptThenWithTheDefaultAndKeepsEverything) {
    DialogRecorder recorder;
    recorder.ScriptAnswer(IDNO);
    recorder.ScriptAnswer(IDRETRY);
    EXPECT_EQ(MessageBoxA(7, "first", "One", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(0, "second", "Two", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    // Both scripted answers are used up by now, so the box falls back to its default, here the
    // second button, IDCANCEL. A null caption is accepted.
    EXPECT_EQ(MessageBoxA(0, "third", nullptr, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_TRUE(MessageBeep(MB_ICONINFORMATION));
    EXPECT_TRUE(Beep(880, 3'600'000)); // recorded, not waited for

    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, 7u);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].caption, "One");
    EXPECT_EQ(boxes[0].type, MB_YESNO);
    EXPECT_EQ(boxes[1].type, MB_RETRYCANCEL | MB_ICONERROR);
    EXPECT_EQ(boxes[1].answer, IDRETRY);
    EXPECT_EQ(boxes[2].answer, IDCANCEL);
    EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    ASSERT_EQ(recorder.Beeps().size(), 1u);
    EXPECT_EQ(recorder.Beeps()[0].frequencyHz, 880u);
    EXPECT_EQ(recorder.Beeps()[0].durationMs, 3'600'000u);

    recorder.Clear();
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_TRUE(recorder.Beeps().empty());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
}

TEST(DialogRecorderTest, RecordsFromManyThreads) {
    DialogRecorder recorder;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                MessageBoxA(0, "busy", "Threads", MB_OK);
                Beep(440, 10);
                MessageBeep(MB_OK);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Four threads of 500 calls make 2000 of each kind; an entry lost to a race would leave a
    // smaller count.
    EXPECT_EQ(recorder.Boxes().size(), 2000u);
    EXPECT_EQ(recorder.Beeps().size(), 2000u);
    EXPECT_EQ(recorder.MessageBeeps().size(), 2000u);
}

TEST(DialogRecorderTest, RestoresTheHooksItReplaced) {
    DialogRecorder outer;
    {
        DialogRecorder inner;
        inner.ScriptAnswer(IDCANCEL);
        EXPECT_EQ(MessageBoxA(0, "to inner", "", MB_OKCANCEL), IDCANCEL);
        Beep(100, 5);
        EXPECT_EQ(inner.Boxes().size(), 1u);
    }
    // IDNO is not the default of a Yes/No box, so getting it back shows that the answer came from
    // the outer recorder's script.
    outer.ScriptAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(0, "to outer", "", MB_YESNO), IDNO);
    EXPECT_EQ(outer.Boxes().size(), 1u);
    EXPECT_TRUE(outer.Beeps().empty());

    // An explicit hook: the setter answers the one it replaced.
    int calls = 0;
    // The lambda holds calls by reference, so the hook must be taken out again before that
    // variable goes out of scope.
    MessageBoxHook previous = SetMessageBoxHook([&](HWND, const std::string&, const std::string&, UINT) {
        ++calls;
        return IDABORT;
    });
    EXPECT_TRUE(previous);
    EXPECT_EQ(MessageBoxA(0, "x", "y", MB_ABORTRETRYIGNORE), IDABORT);
    SetMessageBoxHook(std::move(previous));
    EXPECT_EQ(calls, 1);
    // Still the one box from before: the explicit hook took the call in the recorder's place.
    EXPECT_EQ(outer.Boxes().size(), 1u);
}

} // namespace

#include "dravik/operator_notice.h"

#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

struct OperatorNotices {
    std::mutex lock;
    std::set<std::string> told;                                         // told or waiting
    std::map<std::string, std::pair<std::string, std::string>> waiting; // caption and text
};

OperatorNotices& Notices() {
    static auto* notices = new OperatorNotices;
    return *notices;
}

void ShowWaitingNotices();

void PostWaitingNotices() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &ShowWaitingNotices, Qt::QueuedConnection);
}

void ShowWaitingNotices() {
    // Not from inside a modal wait's pump: the box's own loop would run inside the wait. The
    // next turn of the loop tries again. Nor once the program is quitting: the text is on
    // standard error already.
    if (QCoreApplication::instance()) {
        if (InModalWait()) {
            PostWaitingNotices();
            return;
        }
        if (!PumpWaitingMessages()) return;
    }
    std::map<std::string, std::pair<std::string, std::string>> waiting;
    {
        const std::lock_guard<std::mutex> hold(Notices().lock);
        waiting.swap(Notices().waiting);
    }
    for (const auto& [what, notice] : waiting)
        MessageBoxA(0, notice.second.c_str(), notice.first.c_str(), MB_OK | MB_ICONWARNING);
}

} // namespace

void TellOperatorOnce(const std::string& what, const std::string& caption, const std::string& text) {
    {
        OperatorNotices& notices = Notices();
        const std::lock_guard<std::mutex> hold(notices.lock);
        if (!notices.told.insert(what).second) return;
        notices.waiting[what] = {caption, text};
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    if (QCoreApplication::instance())
        PostWaitingNotices();
    else
        ShowWaitingNotices();
}

void CountOperatorTold(const std::string& what) {
    OperatorNotices& notices = Notices();
    const std::lock_guard<std::mutex> hold(notices.lock);
    notices.told.insert(what);
    notices.waiting.erase(what);
}

bool OperatorToldOf(const std::string& what) {
    OperatorNotices& notices = Notices();
    const std::lock_guard<std::mutex> hold(notices.lock);
    return notices.told.count(what) && !notices.waiting.count(what);
}

void ForgetOperatorNotice(const std::string& what) {
    OperatorNotices& notices = Notices();
    const std::lock_guard<std::mutex> hold(notices.lock);
    notices.told.erase(what);
    notices.waiting.erase(what);
}

void ForgetOperatorNotices(const std::string& prefix) {
    OperatorNotices& notices = Notices();
    const std::lock_guard<std::mutex> hold(notices.lock);
    std::erase_if(notices.told, [&](const std::string& what) { return what.starts_with(prefix); });
    std::erase_if(notices.waiting, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

namespace {

// The file kit tells of each folder others may change that a write meets on its way: one notice
// per folder, however the paths into it are spelt (the walk names it by where its links led).
void TellOfOpenFolder(const std::string& folder, const std::string& why) {
    TellOperatorOnce("open folder:" + folder, "Files",
                     "Files in \"" + folder + "\" could be changed by someone else: " + why +
                         ".\n\nThe program goes on using the folder, but writes its files there only "
                         "under their own names: a link someone put there, under a file's name or a "
                         "folder's, is not followed, and nothing is written where it leads, nor in the "
                         "folders it holds. Close the folder to other users, or choose one of your own.");
}

// A folder that was open to others is settled as the program closes it: one notice says what
// was set aside, whose it was, and where it went.
void TellOfSetAside(const std::string& folder, const std::string& aside,
                    const std::vector<SetAsideEntry>& entries) {
    std::string moved, left;
    for (const SetAsideEntry& entry : entries)
        (entry.setAside ? moved : left) += "\n    \"" + entry.name + "\": " + entry.what;
    std::string text = "The folder \"" + folder +
                       "\" was open to other users, and held what is not yours. It is closed to them now.";
    if (!moved.empty()) text += "\n\nSet aside, unread and unchanged, in \"" + aside + "\":" + moved;
    if (!left.empty())
        text += "\n\nThese could not be moved; the program does not read, follow or write them:" + left;
    TellOperatorOnce("set aside:" + folder, "Files", text);
}

// Set as the library loads, before anything of the program can write.
const bool operator_notice_observes_open_folders =
    (SetOpenFolderObserver(&TellOfOpenFolder), SetSetAsideObserver(&TellOfSetAside), true);

} // namespace

// The radio's scan list: a roster file named after the radio (".qws"), its path kept in the
// profile key "ScanListFile". A new radio gets a first list: copies of the sample group and
// range files made for it (for a DMA scanner, of the sample DMA profile), or, in the easy
// search view, a set of built-in search ranges.
#include "mfc/precompiled.h"

#include "shell/Veltrim.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/object_record.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "win/file_kit.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kRosterEntries = 25;
constexpr BYTE kEasySearchView = 2;
constexpr BYTE kBrowsingView = 1;
constexpr uint8_t kEnabled = 255;
constexpr const char* kScanListKey = "ScanListFile";

// One built-in search range: 48 bytes in the tables the first easy-search list is made from.
struct EzSearchRow {
    uint32_t start;
    uint32_t stop;
    uint32_t step;
    uint8_t modulation;
    char name[35];
};
static_assert(sizeof(EzSearchRow) == 48);

constexpr uint8_t kFm = 0, kAm = 1, kUsb = 3;

constexpr EzSearchRow kHfRows[kRosterEntries] = {
    {4000000, 6000000, 5000, kUsb, "HF Low 1"},    {6000000, 8000000, 5000, kUsb, "HF Low 2"},
    {8000000, 10000000, 5000, kUsb, "HF Med 1"},   {10000000, 12000000, 5000, kUsb, "HF Med 2"},
    {12000000, 14000000, 5000, kUsb, "HF High 1"}, {14000000, 16000000, 5000, kUsb, "HF High 2"},
};

constexpr EzSearchRow kVhfUhfRows[kRosterEntries] = {
    {118000000, 136000000, 25000, kAm, "Aviation"},   {144000000, 148000000, 20000, kFm, "Ham 2 Meter"},
    {148000000, 174000000, 5000, kFm, "Two-Way"},     {225000000, 400000000, 50000, kAm, "Mil Air"},
    {406000000, 420000000, 12500, kFm, "Government"}, {420000000, 450000000, 12500, kFm, "Ham"},
    {450000000, 470000000, 12500, kFm, "Two-Way"},
};

const char* const kScanningSamples[] = {"Police.qwg",   "Fire.qwg",     "Medical.qwg",
                                        "GMRS.qwg",     "Maritime.qwg", "PDUHF.qwr",
                                        "Aviation.qwr", "Baggage.qwr",  "Railroad.qwr"};
const char* const kBrowsingSamples[] = {"VHFSample.qwg"};
const char* const kHfSamples[] = {"HFSample.qwg"};
// A DMA scanner's window scans a DMA profile only: a sample group, made over into the scanner's
// whole memory, would be a large file it can never use.
const char* const kDmaSamples[] = {"DMASample.qxr"};

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

const char* DescriptionLabel(uint32_t type) {
    switch (type) {
    case OBJECT_TYPE_GROUP:
        return "\tGroup:\t\t";
    case OBJECT_TYPE_RANGE:
        return "\tRange:\t\t";
    case OBJECT_TYPE_ROOT:
        return "\tDMA Profile:\t";
    default:
        return "\tChannel:\t";
    }
}

Slot* NewEntry(Roster& roster, int position) {
    auto* slot = new Slot;
    slot->m_index = uint16_t(position);
    roster.AddObject(slot, 1);
    return slot;
}

} // namespace

int Rig::CreateEzSearchList(std::string* description, std::string* failure) {
    CScanApp* app = CScanApp::GetScanApp();
    // The first file that cannot be written ends the pass: a list naming a file that is not
    // there would be taken for a damaged one, and the operator would never learn the cause.
    int status = FILE_OK;
    std::string failedPath;
    std::string notPutBack; // where the file under the failed name is, when not back under it
    std::string made;
    // A file already under a name the list takes (a damaged group the window refused, or the
    // operator's own) is moved aside whole before the new one is written, and the description
    // says where it went.
    const auto write = [&](const std::string& path, const Object& object) {
        std::string bytes;
        EncodeRecord(object, &bytes);
        std::string present, keptAs;
        if (FileExists(path) && !(ReadWholeFile(path, present, bytes.size() + 1) && present == bytes))
            status = SetFileAside(path, &keptAs);
        if (status == FILE_OK) status = WriteObjectFile(path, object);
        if (status != FILE_OK) {
            // The old file goes back under its name: nothing took its place.
            if (!keptAs.empty()) PutFileBack(keptAs, path, &notPutBack);
            failedPath = path;
            return false;
        }
        if (!keptAs.empty()) made += "\tSet aside:\t" + app->RemoveDocPath(keptAs) + "\n";
        return true;
    };
    const bool hf = radio && (radio->capabilities & RADIO_CAP_HF);
    const BYTE type = radio ? radio->type : 0;
    const std::string stem = FileStem();
    // A radio that can only browse takes one group and nothing else, whatever view the View
    // menu put it in: any other first list would be one its window refuses.
    const BYTE view = browseOnly ? BYTE(kBrowsingView) : ViewType;
    Roster roster;

    if (view == kEasySearchView) {
        const EzSearchRow* rows = hf ? kHfRows : kVhfUhfRows;
        for (int p = 0; p < kRosterEntries; ++p) {
            Slot* slot = NewEntry(roster, p);
            slot->m_enabled = kEnabled;
            slot->m_log = kEnabled;
            Range range;
            const EzSearchRow& row = rows[p];
            range.parm.low_limit = row.start;
            range.parm.high_limit = row.stop;
            range.parm.step = row.step;
            range.parm.modulation = row.modulation;
            range.parm.frequency = row.start;
            if (row.start != 0) {
                range.m_lockout = 0;
                range.m_name = "EZ Search " + std::to_string(p + 1);
                range.m_info = row.name;
            }
            char file[64];
            std::snprintf(file, sizeof file, "_EZ_SEARCH_%02u.qwr", unsigned(p + 1));
            slot->m_path = app->MakeDocPath(stem + file);
            slot->m_typeCode = OBJECT_TYPE_RANGE;
            if (!write(slot->m_path, range)) break;
            made += "\tRange:\t\t" + app->RemoveDocPath(slot->m_path) + "\n";
        }
    } else {
        const char* const* samples = kScanningSamples;
        std::size_t count = std::size(kScanningSamples);
        if (radio && (radio->flags & RADIO_FLAG_DMA_PROFILES)) {
            samples = kDmaSamples;
            count = std::size(kDmaSamples);
        } else if (hf) {
            samples = kHfSamples;
            count = std::size(kHfSamples);
        } else if (view == kBrowsingView) {
            samples = kBrowsingSamples;
            count = std::size(kBrowsingSamples);
        }
        for (int p = 0; p < kRosterEntries; ++p) {
            Slot* slot = NewEntry(roster, p);
            if (std::size_t(p) >= count) continue;
            const std::string sample =
                app->MakeAppPath(std::string(CVeltrimApp::kSamplesFolder) + "/" + samples[p]);
            if (!FileExists(sample)) continue; // a missing sample leaves its entry empty
            slot->m_path = sample;
            slot->m_enabled = kEnabled;
            // The radio window's History logs the hits on an entry's channels only when the
            // entry says so; the first list logs them, or a channel heard would go unrecorded.
            slot->m_log = kEnabled;
            if (slot->Load(0) != FILE_OK || !slot->m_object) continue;
            Object* object = slot->m_object;
            if (auto* group = dynamic_cast<Group*>(object); group && radio) {
                group->m_radioType = type;
                radio->NormalizeGroup(group);
                radio->GroupDefault(group);
            } else if (auto* range = dynamic_cast<Range*>(object); range && radio) {
                range->m_radioType = type;
                radio->ChannelDefault(range);
            } else if (auto* profile = dynamic_cast<Root*>(object); profile && radio) {
                profile->m_radioType = type;
            }
            slot->m_path = app->MakeDocPath(stem + "_" + samples[p]);
            slot->m_file->m_path = slot->m_path;
            if (!write(slot->m_path, *object)) break;
            made += DescriptionLabel(object->Type()) + app->RemoveDocPath(slot->m_path) + "\n";
        }
    }
    roster.Unload();

    const std::string listPath = app->MakeDocPath(stem + ".qws");
    if (status == FILE_OK && write(listPath, roster)) made += "\tScan list:\t" + stem + ".qws\n";
    if (description) *description = made;
    if (status != FILE_OK) {
        if (failure)
            *failure = "\"" + failedPath + "\" could not be written: " + FileStatusText(status) + "." +
                       (notPutBack.empty() ? "" : " " + notPutBack);
        return status;
    }
    app->WriteProfileStringA(profileSection.c_str(), kScanListKey, listPath.c_str());
    return 0;
}

int Rig::OpenScanList(int tag, std::string& path) {
    CScanApp* app = CScanApp::GetScanApp();
    if (path.empty()) {
        if (tag != int(IDR_RADIO_CONTROL)) return 1;
        path = app->GetProfileStringA(profileSection.c_str(), kScanListKey, (FileStem() + ".qws").c_str());
    }
    path = app->MakeDocPath(path);
    return CheckScanList(tag, path) != 0 ? 1 : 0;
}

std::string Rig::ScanListFault() {
    std::string path, fault;
    // A radio without a list yet has nothing at fault.
    if (OpenScanList(IDR_RADIO_CONTROL, path) != 0 && CheckScanList(IDR_RADIO_CONTROL, path, &fault) == 1)
        fault.clear();
    return fault;
}

int Rig::CheckScanList(int, const std::string& path, std::string* fault) {
    CScanApp* app = CScanApp::GetScanApp();
    const auto tell = [&](const std::string& file, const std::string& why) {
        if (fault) *fault = "\"" + (app ? app->RemoveDocPath(file) : file) + "\" " + why;
    };
    if (!FileExists(path)) {
        tell(path, "is not there.");
        return 1;
    }
    File file(path, FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    file.abandon(); // only looked at
    if (file.Status() != FILE_OK || !file.GetObject()) {
        tell(path, std::string("cannot be read: ") + FileStatusText(file.Status()) + ".");
        return 2;
    }
    auto* roster = dynamic_cast<Roster*>(file.GetObject());
    if (!roster) {
        tell(path, "is not a scan list.");
        return 3;
    }
    // The entries load one by one, so the first file that cannot be read can be named.
    std::string unreadable, reason;
    for (Object* child : roster->List())
        if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_enabled && !slot->m_object)
            if (const int status = slot->Load(0); status != FILE_OK && unreadable.empty()) {
                unreadable = slot->m_path;
                reason = FileStatusText(status);
            }
    int failed = 0;
    if (browseOnly) {
        // A browsing radio scans its first entry only: a group (or DMA profile) made for it.
        const std::vector<Object*>& entries = roster->List();
        auto* first = entries.empty() ? nullptr : dynamic_cast<Slot*>(entries[0]);
        const uint32_t wanted =
            radio && (radio->flags & RADIO_FLAG_DMA_PROFILES) ? OBJECT_TYPE_ROOT : OBJECT_TYPE_GROUP;
        Object* object = first ? first->m_object : nullptr;
        int objectType = -1;
        if (auto* group = dynamic_cast<Group*>(object)) objectType = group->m_radioType;
        if (auto* root = dynamic_cast<Root*>(object)) objectType = root->m_radioType;
        const bool firstUsable = first && first->m_enabled && object && object->Type() == first->m_typeCode &&
                                 !object->IsEmpty() && object->Type() == wanted && radio &&
                                 radio->IsSimilar(objectType);
        bool othersDisabled = true;
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (auto* slot = dynamic_cast<Slot*>(entries[i]); slot && slot->m_enabled) othersDisabled = false;
        if (!firstUsable || !othersDisabled) failed = 4;
    } else if (roster->IsEmpty()) {
        failed = 5;
    }
    if (failed != 0) {
        if (!unreadable.empty())
            tell(unreadable, "cannot be read: " + reason + ".");
        else
            tell(path, "holds nothing this radio can scan.");
    }
    roster->Unload();
    return failed;
}

#include "dravik/scan_app_write_batch.h"

#include "dravik/profile_file.h"
#include "dravik/profile_notices.h"
#include "dravik/profile_store.h"

#include <set>

namespace {

// The open batch: the files written while it is open reach the disk at its end.
struct ProfileBatches {
    int depth = 0;
    std::set<ProfileFile*> files;
    // Writes the open batch took, and their count when its last Commit failed (-1: none did):
    // its end does not try again at once what the caller was just told could not be written.
    long writes = 0;
    long writesAtFailedCommit = -1;
    std::string lastFailure;
};

ProfileBatches& Batches() {
    static ProfileBatches* batches = new ProfileBatches;
    return *batches;
}

// Writes every file the batch holds that has changes; they stay with the batch, so one that
// could not be written is tried again at the batch's next landing. FALSE with the first reason.
bool LandBatch(std::string* reason) {
    bool landed = true;
    for (ProfileFile* file : Batches().files) {
        if (!file->Pending()) continue;
        std::string why;
        if (profile_store::Land(*file, &why)) continue;
        TellSettingsRefused(file->FileName(), why);
        if (landed && reason) *reason = why;
        landed = false;
    }
    return landed;
}

} // namespace

ScanAppWriteBatch::ScanAppWriteBatch() {
    if (!profile_store::OnMainThread("a settings batch")) return;
    ++Batches().depth;
    counted_ = true;
}

ScanAppWriteBatch::~ScanAppWriteBatch() {
    if (!counted_) return;
    ProfileBatches& batches = Batches();
    if (batches.depth > 1) {
        --batches.depth;
        return;
    }
    // The caller read that its Commit failed, and nothing was written since: no second try now,
    // the changes wait for the file's next write.
    const bool told = batches.writesAtFailedCommit == batches.writes;
    batches.writes = 0;
    batches.writesAtFailedCommit = -1;
    std::string reason;
    const bool landed = !told && LandBatch(&reason);
    --batches.depth;
    // Changes not written wait in their files' stores: they read back and reach the file with
    // its next write that succeeds.
    if (!landed && !told) batches.lastFailure = reason;
    batches.files.clear();
}

BOOL ScanAppWriteBatch::Commit(std::string* reason) {
    const auto refuse = [reason](const std::string& why) {
        if (reason) *reason = why;
        return FALSE;
    };
    if (!counted_) return refuse(profile_store::kOtherThread);
    std::string why;
    const bool landed = LandBatch(&why);
    Batches().writesAtFailedCommit = landed ? -1 : Batches().writes;
    if (landed) return TRUE;
    Batches().lastFailure = why;
    return refuse(why);
}

std::string ScanAppWriteBatch::LastFailure() {
    if (!profile_store::OnMainThread("a settings batch's failure read")) return profile_store::kOtherThread;
    return Batches().lastFailure;
}

bool ScanAppWriteBatch::IsOpen() {
    return Batches().depth > 0;
}

bool ScanAppWriteBatch::Hold(ProfileFile& file) {
    ++Batches().writes;
    return Batches().files.insert(&file).second;
}

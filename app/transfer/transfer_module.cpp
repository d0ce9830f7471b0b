// The memory transfer's install step: its dialogs and texts, and the radio window's upload.
#include "mfc/precompiled.h"

#include "transfer/transfer_module.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

#include "shell/shell_module.h"

void InstallTransferWindows() {
    AddTransferResources(VeltrimResources());
    InstallUploadMemoryService();
}

// The operator's Abort in the command channel's Abort/Retry/Ignore box ends the whole transfer
// at its entry: the exception stops there, and the transfer closes as after any other failure.
#include "transfer/tests/transfer_fixture.h"

#include "dravik/ui/object_doc.h"
#include "engine/device_fields.h"
#include "testing/uniden_tt_emulator.h"

#include <QApplication>
#include <QTimer>

#include <set>
#include <string>
#include <vector>

namespace {

class TransferAbortTest : public TransferFixture {
protected:
    static constexpr int kType = 63;

    void SetUp() override {
        TransferFixture::SetUp();
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", scanner_.PortPath().c_str(), ini.c_str());
        MakeRig("BC785D", kType, {{"PortName", "COM7"}, {"Baud", "9600"}});
    }

    UnidenTtEmulator scanner_{"BC785D", 5};
};

// The scanner stops answering once the transfer has it: every try of the first command fails
// without a box of its own while the progress dialog says that it tries again, and the
// operator answers the one box, after the last try, with Abort.
TEST_F(TransferAbortTest, AbortEndsTheTransferAtItsEntryAndClosesIt) {
    rig_->OpenDevice(&parent_);
    ASSERT_TRUE(rig_->IsOpen());
    scanner_.SetFault(RadioEmulator::Fault::silence);
    CGroupDoc document;
    Group* group = document.NewGroup(kType);
    ASSERT_NE(group, nullptr);
    WhenShown<CBankSelect>([](CBankSelect& select) { select.OnOK(); });
    CMemoryLoader loader;
    loader.SetReplyTimeout(250); // the failures come quickly
    // What the progress dialog says while the transfer waits.
    std::set<std::string> said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&said] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<CTransfer*>(CWnd::FromWidget(widget))) {
                CString text;
                progress->GetDlgItemText(int(IDC_TRANSFER_STATUS), text);
                said.insert(std::string(text));
            }
    });
    watch.start(5);

    EXPECT_NO_THROW(loader.UploadMemory(group, rig_.get(), &document, &parent_));
    watch.stop();

    // Past the replacement's confirmation: the failure's boxes.
    std::vector<DialogRecorder::Box> boxes;
    for (const auto& box : recorder_.Boxes())
        if (box.caption == "Data Transfer Error") boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 1u) << "one box for all the tries of the command";
    EXPECT_EQ(boxes.back().type & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    EXPECT_EQ(boxes.back().answer, IDABORT);
    EXPECT_EQ(said.count("retrying..."), 1u);
    EXPECT_TRUE(loader.PendingText().empty());
    // The closing steps ran to their end: the driver is stopped, the document records the
    // transfer, the progress dialog is gone and the parent takes input again.
    device status{};
    EXPECT_EQ(rig_->DeviceStatus(&status), 0u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&status)[DEVICE_FIELD_DRIVER_STATE], 0);
    EXPECT_EQ(document.ImageTransfers().size(), 1u);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && dynamic_cast<CTransfer*>(CWnd::FromWidget(widget)) != nullptr);
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

} // namespace

#include "transfer/transfer_module.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

#include "radio/RadioFrame.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/resources.h"
#include "shell/rig.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr UINT kTransferErrorString = 28176;

// The direction icons: a radio and a PC with an arrow from one to the other.
QImage DirectionIcon(bool toPc) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRect(2, 10, 9, 18); // the radio
    painter.drawLine(6, 10, 6, 2);  // its antenna
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(20, 10, 10, 9); // the PC's screen
    painter.drawRect(18, 22, 13, 5);
    QPainterPath arrow;
    const qreal from = toPc ? 12 : 19, to = toPc ? 19 : 12, dir = toPc ? 1 : -1;
    arrow.moveTo(from, 16);
    arrow.lineTo(to - 3 * dir, 16);
    painter.setPen(QPen(QColor(0, 120, 0), 2));
    painter.drawPath(arrow);
    painter.setBrush(QColor(0, 120, 0));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({QPointF(to, 16), QPointF(to - 4 * dir, 12), QPointF(to - 4 * dir, 20)}));
    return image;
}

void FillTransferResources(CResourceModule& module) {
    module.AddDialog(IDD_TRANSFER, TransferTemplate());
    module.AddDialog(IDD_TRANSFER_MAP_UPLOAD, TransferMapTemplate(true));
    module.AddDialog(IDD_TRANSFER_MAP_DOWNLOAD, TransferMapTemplate(false));
    module.AddDialog(IDD_AOR_TRANSFER_OPTIONS, AORTransferOptionsTemplate());
    module.AddDialog(IDD_BANK_SELECT, BankSelectTemplate());
    module.AddDialog(IDD_TTIV_DOWNLOAD_OPTIONS, TTIVDownloadOptionsTemplate());
    module.AddIcon(IDI_RADIO_TO_PC, DirectionIcon(true));
    module.AddIcon(IDI_PC_TO_RADIO, DirectionIcon(false));
    module.AddString(kTransferErrorString, "The radio did not answer a command as expected.");
}

} // namespace

void InstallTransferUploadHook() {
    CRadioFrame::s_commandHooks.uploadMemory = [](Object* radio, Rig* rig, CRosterDoc* document,
                                                  CRadioFrame& frame) {
        CMemoryLoader loader;
        loader.UploadMemory(radio, rig, document, &frame);
        // The window opens the scan list's entry again from its file once the upload is over:
        // what was read goes into that file first, or the window would show the file as it was.
        Roster* roster = frame.RadioRoster();
        auto* entry =
            roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
        if (loader.m_procedureRan == 0 || entry == nullptr || entry->m_object != radio ||
            entry->m_path.empty())
            return;
        if (const int status = WriteObjectFile(entry->m_path, *radio); status != FILE_OK) {
            std::string name;
            if (rig != nullptr) rig->GetName(name);
            CScanApp::GetScanApp()->ErrorMessage(name.c_str(), "Save Group", "Load", __LINE__, status,
                                                 MB_ICONERROR);
        }
    };
}

void InstallTransferWindows() {
    static CResourceModule module("Transfer");
    static bool filled = false;
    if (!filled) {
        FillTransferResources(module);
        filled = true;
    }
    AfxAddResourceModule(&module);
    InstallTransferUploadHook();
}

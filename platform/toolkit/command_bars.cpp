#include "mfc/precompiled.h"

#include "toolkit/command_bars.h"

#include "toolkit/saved_state.h"

#include "mfc/frame.h"

#include <QJsonArray>
#include <QToolBar>

#include <map>

IMPLEMENT_DYNCREATE(CXTPCommandBars, CCmdTarget)

CXTPCommandBars::CXTPCommandBars() = default;

// The bars' windows went with the frame's; the objects go here.
CXTPCommandBars::~CXTPCommandBars() = default;

void CXTPCommandBars::SetSite(CFrameWnd* frame) {
    site_ = frame;
    shortcuts_.SetFrame(frame);
    if (frame) shortcuts_.LoadAccelerators(frame->m_nIDHelp);
}

CXTPMenuBar* CXTPCommandBars::SetMenu(LPCSTR title, UINT menuId) {
    auto menuBar = std::make_unique<CXTPMenuBar>();
    if (!menuBar->Attach(site_, title, menuId)) return nullptr;
    menuBar_ = std::move(menuBar);
    return menuBar_.get();
}

CXTPToolBar* CXTPCommandBars::Add(LPCSTR title, BarPosition position) {
    auto bar = std::make_unique<CXTPToolBar>();
    if (!bar->CreateBar(site_, title, position, this)) return nullptr;
    bar->SetMovable(allowRearrange_);
    toolBars_.push_back(std::move(bar));
    return toolBars_.back().get();
}

CXTPToolBar* CXTPCommandBars::GetAt(int index) const {
    return index >= 0 && index < int(toolBars_.size()) ? toolBars_[size_t(index)].get() : nullptr;
}

CXTPToolBar* CXTPCommandBars::FindToolBar(LPCSTR title) const {
    for (const auto& bar : toolBars_)
        if (bar->GetTitle() == CString(title)) return bar.get();
    return nullptr;
}

void CXTPCommandBars::SetAllowRearrange(BOOL allow) {
    allowRearrange_ = allow ? TRUE : FALSE;
    for (const auto& bar : toolBars_)
        bar->SetMovable(allowRearrange_);
}

BOOL CXTPCommandBars::SaveBarState(LPCSTR name) const {
    QJsonArray bars;
    for (const auto& bar : toolBars_) {
        if (!bar->m_hWnd) continue;
        QJsonArray controls;
        for (int i = 0; i < bar->GetControlCount(); ++i) {
            const CXTPControl* control = bar->GetControl(i);
            if (control->GetID() == 0 || control->IsTemporary()) continue;
            QJsonObject entry{{"id", int(control->GetID())}, {"hide", qint64(control->GetHideFlags())}};
            // A control of a class of its own is made again from its class name on loading.
            const CRuntimeClass* type = control->GetRuntimeClass();
            if (type != RUNTIME_CLASS(CXTPControl) && type != RUNTIME_CLASS(CXTPControlButton))
                entry.insert("class", QString::fromLatin1(type->m_lpszClassName));
            entry.insert("index", i);
            controls.append(entry);
        }
        bars.append(QJsonObject{{"title", QString::fromLocal8Bit(bar->GetTitle().c_str())},
                                {"visible", bar->IsVisible() != FALSE},
                                {"position", int(bar->GetPosition())},
                                {"controls", controls}});
    }
    const bool saved = toolkit_detail::SaveState(name, "Bars", QJsonObject{{"bars", bars}});
    return saved && shortcuts_.SaveShortcuts(name) ? TRUE : FALSE;
}

BOOL CXTPCommandBars::LoadBarState(LPCSTR name) {
    QJsonObject state;
    if (!toolkit_detail::LoadSavedState(name, "Bars", state) || !state.value("bars").isArray()) return FALSE;
    for (const QJsonValue& value : state.value("bars").toArray()) {
        const QJsonObject saved = value.toObject();
        CXTPToolBar* bar = FindToolBar(saved.value("title").toString().toLocal8Bit().constData());
        if (!bar || !bar->m_hWnd) continue;
        const int position = saved.value("position").toInt(0);
        if (position >= int(BarPosition::Top) && position <= int(BarPosition::Right))
            bar->SetPosition(BarPosition(position));
        std::map<UINT, DWORD> hideFlags;
        for (const QJsonValue& control : saved.value("controls").toArray()) {
            const QJsonObject entry = control.toObject();
            const UINT id = UINT(entry.value("id").toInt());
            hideFlags[id] = DWORD(entry.value("hide").toVariant().toULongLong());
            const QByteArray className = entry.value("class").toString().toLatin1();
            if (className.isEmpty() || bar->FindControl(id)) continue;
            const CRuntimeClass* type = CRuntimeClass::FromName(className.constData());
            if (!type || !type->IsDerivedFrom(RUNTIME_CLASS(CXTPControl))) continue;
            if (auto* made = static_cast<CXTPControl*>(type->CreateObject()))
                bar->InsertControl(std::unique_ptr<CXTPControl>(made), id, "",
                                   entry.value("index").toInt(-1));
        }
        for (int i = 0; i < bar->GetControlCount(); ++i) {
            CXTPControl* control = bar->GetControl(i);
            auto found = hideFlags.find(control->GetID());
            if (control->GetID() != 0 && found != hideFlags.end()) control->SetHideFlags(found->second);
        }
        bar->SetVisible(saved.value("visible").toBool(true) ? TRUE : FALSE);
    }
    return TRUE;
}

void CXTPCommandBars::UpdateCommandUI() {
    for (const auto& bar : toolBars_)
        if (bar->m_hWnd) bar->OnUpdateCmdUI(site_, TRUE);
}

// The whole program as Tovrin starts it (every app folder of program_modules.cpp) and the
// operator's ways of opening its windows: each window kind comes from the main window's menu
// command, with the chooser that command shows answered as the operator answers it.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "program_modules.h"

#include "dravik/radio.h"
#include "dravik/ui/select_radio_type.h"
#include "mfc/mdi.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/profile_keys_listed.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Highlights the line reading `text` in the first list of `dialog` that has one, as a click on
// it does; false when no list has that line.
inline bool ChooseLine(CDialog& dialog, const std::string& text) {
    QWidget* widget = dialog.GetWidget();
    if (!widget) return false;
    for (QAbstractItemView* list : widget->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = list->model();
        if (!model) continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex line = model->index(row, 0);
            if (line.data().toString() != QString::fromStdString(text)) continue;
            list->setCurrentIndex(line);
            list->selectionModel()->select(line, QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return false;
}

// Answers the next chooser of type T with the line `text` and OK (Cancel when it has no such
// line, and the test fails).
template <class T> void ChooseWhenShown(const std::string& text) {
    WhenShown<T>([text](T& dialog) {
        const bool found = ChooseLine(dialog, text);
        EXPECT_TRUE(found) << "the chooser has no line \"" << text << "\"";
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(found ? IDOK : IDCANCEL), BN_CLICKED), 0);
    });
}

// The windows the program makes, each opened from the main window as its menu item does.
struct ProgramWindows {
    CWnd* main;

    // Radio > Radio Control on `rig`.
    void OpenRadioWindow(const std::string& rig) const { OpenForRig(ID_RADIO_CONTROL, rig); }
    // A tool window of the Tools menu that asks for its radio first.
    void OpenForRig(UINT command, const std::string& rig) const {
        ChooseWhenShown<CGlobalRigSelect>(rig);
        main->SendMessage(WM_COMMAND, command);
    }
    // File > New > Group (a group editor, or for a DMA scanner its profile window) and File >
    // New > DMA Profile, for a radio of type `radioType`.
    void OpenForRadioType(UINT command, int radioType) const {
        const std::unique_ptr<Radio> radio(Radio::CreateRadio(radioType));
        ASSERT_NE(radio, nullptr);
        ChooseWhenShown<CSelectRadioType>(radio->modelName);
        main->SendMessage(WM_COMMAND, command);
    }
    // A command that opens its window without asking (File > New > Search Range, the Tools
    // menu's player and builder).
    void Open(UINT command) const { main->SendMessage(WM_COMMAND, command); }

    // The MDI child windows open now.
    int ChildCount() const {
        QWidget* frame = main->GetWidget();
        auto* area = frame ? frame->findChild<QMdiArea*>() : nullptr;
        return area ? int(area->subWindowList().size()) : 0;
    }
};

// The widgets the program made that are alive now (not the QApplication's own desktop).
inline QList<QWidget*> ProgramWidgets() {
    QList<QWidget*> widgets;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->window()->windowType() != Qt::Desktop) widgets.append(widget);
    return widgets;
}

// Those widgets by class and title: what a window left behind.
inline std::string LiveWidgets() {
    std::string list;
    for (QWidget* widget : ProgramWidgets()) {
        list += widget->metaObject()->className();
        if (!widget->windowTitle().isEmpty()) list += " \"" + widget->windowTitle().toStdString() + "\"";
        if (CWnd* wnd = CWnd::FromWidget(widget))
            list += std::string(" of ") + wnd->GetRuntimeClass()->m_lpszClassName;
        list += "\n";
    }
    return list;
}

// The window that holds the program modal now ("" when none), by class and title.
inline std::string ModalWindowNow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) modal = QApplication::activePopupWidget();
    if (!modal) return {};
    return std::string(modal->metaObject()->className()) + " \"" + modal->windowTitle().toStdString() + "\"";
}

// Runs the program through its own entry (AfxWinMain, event loop and all) until it ends, and
// answers its exit code. A program that never ends fails the test after two minutes instead of
// hanging it; the limit goes with the run, so it cannot fire in a later test of the process.
inline int RunProgramUntilItEnds() {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        ADD_FAILURE() << "the program did not end; modal: " << ModalWindowNow();
        PostQuitMessage(3);
    });
    limit.start(120000);
    static char name[] = "tovrin";
    static char* argv[] = {name, nullptr};
    return AfxWinMain(1, argv);
}

// The whole program on the sample configuration with `radios` added (emulators on their
// pseudo-terminals), started as tovrin starts it. Engine starts once per process: one program
// per test program, stopped by the global environment that owns it.
class WholeProgram {
public:
    bool Start(const std::vector<AddedRadio>& radios) {
        home = std::make_unique<TemporaryVeltrimHome>();
        const std::string ini = SampleConfigurationWith(radios);
        if (ini.empty()) return false;
        std::ofstream(home->ConfigPath("Veltrim.ini")) << ini;
        app = std::make_unique<CVeltrimApp>();
        app->SetModules(ProgramModules());
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app->SetArguments(1, argv);
        started = app->InitInstance() != FALSE;
        return started;
    }
    void Stop() {
        if (app)
            if (CWnd* frame = app->GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        if (app) app->ExitInstance();
        app.reset();
        home.reset();
        started = false;
        // What the whole program read as text is in the list of profile keys.
        EXPECT_TRUE(EveryProfileKeyReadIsListed());
    }
    // File > Exit as the menu chooses it (its command posted to the main window): true when the
    // main window has gone and the program has asked to quit.
    bool Exit() {
        CWnd* main = app ? app->GetMainWnd() : nullptr;
        if (!main) return false;
        ::PostMessage(main->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0);
        return RunUntil([this] { return !app->GetMainWnd() && AfxGetQuitCode() == 0; }, 20000);
    }
    CMDIFrameWnd* Main() const { return app ? dynamic_cast<CMDIFrameWnd*>(app->GetMainWnd()) : nullptr; }
    // The window the menu command opened last (the active child), or null.
    CFrameWnd* ActiveChild() const {
        CMDIFrameWnd* main = Main();
        return main ? main->MDIGetActive() : nullptr;
    }

    std::unique_ptr<TemporaryVeltrimHome> home;
    std::unique_ptr<CVeltrimApp> app;
    bool started = false;
};

// The whole program of a test program whose tests need only Stop at the end, owned by a global
// environment so that it ends before the widget environment:
//   ::testing::Environment* const program = ::testing::AddGlobalTestEnvironment(new WholeProgramEnvironment);
class WholeProgramEnvironment : public ::testing::Environment {
public:
    void TearDown() override { program.Stop(); }
    static inline WholeProgram program;
};

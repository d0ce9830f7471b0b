// An object tree in a frame of its own, as the program hosts one, over a profile-shaped root
// the test fills; and the operator's mouse for dragging from one tree to another window.
#pragma once

#include "mfc/tests/ui_environment.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/popup_menu.h"

#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "mfc/document.h"
#include "profile_editor/object_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A tree over `root`: a drop inserts a copy into the target and answers `dropAnswer`.
class TestObjectTree : public CObjectTreeView {
    DECLARE_DYNCREATE(TestObjectTree)
public:
    std::unique_ptr<Object> root = std::make_unique<Root>();
    struct Drop {
        Object* target;
        uint32_t type;
        std::string name;
    };
    std::vector<Drop> drops;
    std::vector<int> resolvedCodes;
    int dropAnswer = int(OBJECT_DROP_ALLOWED);
    BOOL acceptOnEmptySpace = FALSE;

    void RebuildTree() override {
        GetTreeCtrl().DeleteAllItems();
        m_rootObject = root.get();
        m_rootItem = static_cast<HTREEITEM>(root->TreeInsert(Adapter(), nullptr, nullptr, m_showEmptyItems));
        // A profile root keeps its look: its children are labelled one by one.
        UpdateItem(root.get(), 0);
        for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
            for (Object* child : root->List(list))
                UpdateItem(child, 0);
        SortChildren(m_rootItem);
        GetTreeCtrl().Expand(m_rootItem, TVE_EXPAND);
    }
    Object* ResolveDropObject(int targetTypeCode, Object* dragged) override {
        resolvedCodes.push_back(targetTypeCode);
        return dragged;
    }
    int DropObject(Object* target, Object* dropped) override {
        drops.push_back({target, dropped->Type(), dropped->m_name});
        if (dropAnswer == int(OBJECT_DROP_ALLOWED)) {
            Object* copy = dropped->clone();
            target->AddObject(copy, 1);
            copy->TreeInsert(Adapter(), target->m_treeItem, nullptr, 1);
            UpdateItem(copy, 0);
        }
        return dropAnswer;
    }
    BOOL CanAcceptDrop(Object* dragged) override {
        (void)dragged;
        return acceptOnEmptySpace;
    }
    using CObjectTreeView::m_drag;
    using CObjectTreeView::OnInitialUpdate;
};

IMPLEMENT_DYNCREATE(TestObjectTree, CObjectTreeView)

// A frame holding one tree view of class `viewClass`.
class TreeHost {
public:
    TreeHost(const CRuntimeClass* viewClass, CRect place, CDocument* document = nullptr) {
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = document;
        frame_.Create(nullptr, "Tree", WS_OVERLAPPEDWINDOW, place, nullptr, nullptr, 0, &context);
        frame_.ShowWindow(SW_SHOW);
        frame_.RecalcLayout();
        view_ = DYNAMIC_DOWNCAST(CObjectTreeView, frame_.GetDlgItem(int(AFX_IDW_PANE_FIRST)));
    }
    ~TreeHost() {
        if (frame_.m_hWnd) frame_.DestroyWindow();
        ProcessPendingEvents();
    }
    CObjectTreeView* View() const { return view_; }
    HostFrame& Frame() { return frame_; }

private:
    HostFrame frame_;
    CObjectTreeView* view_ = nullptr;
};

inline QTreeWidget* TreeWidgetOf(CObjectTreeView* view) {
    return qobject_cast<QTreeWidget*>(view->GetTreeCtrl().GetWidget());
}

// The screen point at the middle of an object's item.
inline CPoint ScreenPointOf(CObjectTreeView* view, const Object* object) {
    QTreeWidget* tree = TreeWidgetOf(view);
    const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(object->m_treeItem));
    const QPoint global = tree->viewport()->mapToGlobal(QPoint(rect.left() + 20, rect.center().y()));
    return CPoint(global.x(), global.y());
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The operator drags the object's item: presses on it and moves past the drag distance, then
// over each screen point (`moved` is told after each), and lets go at the last one.
inline void DragObject(CObjectTreeView* view, const Object* object, const std::vector<CPoint>& path,
                       const std::function<void(size_t)>& moved = {}) {
    QTreeWidget* tree = TreeWidgetOf(view);
    QWidget* viewport = tree->viewport();
    const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(object->m_treeItem));
    const QPoint start(rect.left() + 20, rect.center().y());
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0),
              Qt::LeftButton);
    QWidget* grabber = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : viewport;
    for (size_t i = 0; i < path.size(); ++i) {
        SendMouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(QPoint(path[i].x, path[i].y)),
                  Qt::LeftButton);
        if (moved) moved(i);
    }
    const CPoint end = path.empty() ? CPoint(0, 0) : path.back();
    SendMouse(grabber, QEvent::MouseButtonRelease, grabber->mapFromGlobal(QPoint(end.x, end.y)),
              Qt::NoButton);
}

// A named object of a kind, added to `owner`.
template <class T> T* AddNamed(Object* owner, const std::string& name) {
    auto* object = new T;
    object->m_name = name;
    owner->AddObject(object, 1);
    return object;
}

// The operator right-clicks an object's item: answers the popup's commands (none: no popup).
inline std::vector<std::string> RightClick(CObjectTreeView& view, Object* object) {
    CTreeCtrl& tree = view.GetTreeCtrl();
    const auto item = static_cast<HTREEITEM>(object->m_treeItem);
    tree.EnsureVisible(item);
    RECT rect{};
    EXPECT_TRUE(tree.GetItemRect(item, &rect, TRUE));
    CPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    tree.ClientToScreen(&at);
    QCursor::setPos(at.x, at.y);
    std::vector<std::string> commands;
    ReadNextPopupMenu(commands);
    QWidget* viewport = qobject_cast<QTreeWidget*>(tree.GetWidget())->viewport();
    const QPoint local = viewport->mapFromGlobal(QPoint(at.x, at.y));
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPoint(at.x, at.y), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    ProcessPendingEvents();
    return commands;
}

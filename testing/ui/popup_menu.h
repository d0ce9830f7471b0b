// The commands of the popup menu that the next step opens, as the operator reads them; the menu
// is then closed with nothing chosen. Call it just before the step: the menu's own event loop
// runs the reading, so no time passes in between.
//
//   std::vector<std::string> commands;
//   ReadNextPopupMenu(commands);
//   grid.OnCellTypeNotify(0, col, row, 100, 0); // opens the menu
//   EXPECT_FALSE(commands.empty());
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>
#include <vector>

inline void ReadNextPopupMenu(std::vector<std::string>& commands) {
    QTimer::singleShot(0, [&commands] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) commands.push_back(action->text().toStdString());
            menu->close();
        }
    });
}

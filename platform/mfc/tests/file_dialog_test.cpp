// Choosing files and folders: where the file dialog starts (never the working folder), its
// filters, the default extension, several files at once; the folder chooser; DlgDirList and
// DlgDirSelect walking a folder without changing the working folder.
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/file_dialog.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDialogTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        folder_ = QString::fromStdString(home_.Root()) + "/lists";
        QDir().mkpath(folder_ + "/sub");
        for (const char* name : {"a.lst", "b.lst", "notes.txt", "sub/c.lst"}) {
            QFile file(folder_ + '/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Runs `act` on the file dialog once it shows; gives up after a while so a broken dialog
    // fails instead of hanging.
    static void WhenShown(std::function<void(QFileDialog*)> act) {
        auto* poll = new QTimer;
        auto polls = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, act, polls] {
            QFileDialog* shown = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    shown = dialog;
            if (!shown && ++*polls < 500) return;
            poll->stop();
            poll->deleteLater();
            if (shown) act(shown);
            // A test that failed inside `act` must not leave the dialog waiting.
            if (shown && shown->isVisible()) shown->reject();
        });
        poll->start(10);
    }
    QString folder_;
};

TEST_F(FileDialogTest, StartsInTheGivenFolderElseTheFileNamesElseTheDocumentsFolder) {
    const QString documents = QString::fromStdString(home_.Root()) + "/data";
    const std::string inFolder = (folder_ + "/a.lst").toStdString();
    const std::string initial = (folder_ + "/sub").toStdString();
    struct Case {
        const char* what;
        const char* fileName;
        const char* initialDir;
        QString expected;
    } cases[] = {
        {"nothing given", nullptr, nullptr, documents},
        {"a bare name", "scan.lst", nullptr, documents},
        {"a path", inFolder.c_str(), nullptr, folder_},
        {"an initial folder", inFolder.c_str(), initial.c_str(), folder_ + "/sub"},
        {"a missing folder", nullptr, "/no/such/folder", documents},
    };
    ASSERT_NE(QDir::currentPath(), documents);
    for (const Case& c : cases) {
        CFileDialog chooser(TRUE, "lst", c.fileName, OFN_FILEMUSTEXIST,
                            "Scan lists (*.lst)|*.lst|All Files (*.*)|*.*||");
        chooser.m_ofn.lpstrInitialDir = c.initialDir;
        QFileDialog dialog;
        chooser.SetUp(dialog);
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(c.expected).absolutePath()) << c.what;
    }
}

TEST(FileDialogFilters, BecomeQtNameFilters) {
    struct Case {
        const char* filter;
        std::vector<std::string> expected;
    } cases[] = {
        {"Scan lists (*.lst)|*.lst|All Files (*.*)|*.*||", {"Scan lists (*.lst)", "All Files (*)"}},
        {"Logs|*.log;*.txt|", {"Logs (*.log *.txt)"}},
        {"Text (*.txt)|*.txt;*.log||", {"Text (*.txt) (*.txt *.log)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFilters(c.filter), c.expected) << c.filter;
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndOpenTakesSeveralFiles) {
    CFileDialog save(FALSE, ".lst", nullptr, OFN_OVERWRITEPROMPT, "Scan lists (*.lst)|*.lst||");
    save.m_ofn.lpstrInitialDir = "";
    WhenShown([&](QFileDialog* dialog) {
        dialog->setDirectory(folder_);
        TypeFileName(dialog, "new list");
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), (folder_ + "/new list.lst").toStdString());
    EXPECT_EQ(save.GetFileName(), "new list.lst");
    EXPECT_EQ(save.GetFileTitle(), "new list");
    EXPECT_EQ(save.GetFileExt(), "lst");

    CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                     "Scan lists (*.lst)|*.lst||");
    open.m_ofn.lpstrInitialDir = strdup(folder_.toLocal8Bit().constData());
    WhenShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        TypeFileName(dialog, "\"a.lst\" \"b.lst\""); // both names
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_EQ(open.DoModal(), IDOK);
    std::vector<std::string> chosen;
    for (POSITION at = open.GetStartPosition(); at;)
        chosen.push_back(open.GetNextPathName(at));
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{(folder_ + "/a.lst").toStdString(),
                                                (folder_ + "/b.lst").toStdString()}));
    free(const_cast<char*>(open.m_ofn.lpstrInitialDir));

    CFileDialog cancelled(TRUE);
    WhenShown([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPathName(), "");
}

// "*.qwg" as the name a save dialog starts with, or typed and entered, filters the list as
// Windows' dialogs do: the File name box stays empty, Enter keeps the dialog open, and a pattern
// is never answered as the file chosen (Enter once made a file literally named "*.qwg").
TEST_F(FileDialogTest, APatternFiltersTheListAndIsNeverTheFileChosen) {
    const std::string pattern = (folder_ + "/*.lst").toStdString();
    CFileDialog save(FALSE, "lst", pattern.c_str(), OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                     "Scan lists (*.lst)|*.lst|All Files (*.*)|*.*||");
    WhenShown([&](QFileDialog* dialog) {
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), "") << "a pattern is not a name";
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), folder_);
        EXPECT_EQ(dialog->selectedNameFilter().toStdString(), "Scan lists (*.lst)");

        static_cast<QDialog*>(dialog)->accept(); // Enter on the empty box
        EXPECT_TRUE(dialog->isVisible());
        struct Typed {
            const char* text;
            std::string filter;
            QString folder;
        } typed[] = {
            {"*.*", "All Files (*)", folder_},
            {"*.txt", "*.txt", folder_},
            {"sub/*.l?t", "*.l?t", folder_ + "/sub"},
        };
        for (const Typed& t : typed) {
            TypeFileName(dialog, t.text);
            static_cast<QDialog*>(dialog)->accept();
            EXPECT_TRUE(dialog->isVisible()) << t.text;
            EXPECT_EQ(dialog->selectedNameFilter().toStdString(), t.filter) << t.text;
            EXPECT_EQ(QDir(dialog->directory()).absolutePath().toStdString(), t.folder.toStdString())
                << t.text;
            EXPECT_EQ(box->text().toStdString(), "") << t.text;
        }
        TypeFileName(dialog, "scan");
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), (folder_ + "/sub/scan.lst").toStdString());
    const QStringList made =
        QDir(folder_).entryList(QDir::Files) + QDir(folder_ + "/sub").entryList(QDir::Files);
    EXPECT_FALSE(made.join(' ').contains('*')) << made.join(' ').toStdString();
}

TEST_F(FileDialogTest, FolderChooserAnswersThePathChosen) {
    const std::string start = folder_.toStdString();
    char name[MAX_PATH] = "";
    BROWSEINFO info;
    info.lpszTitle = "Recordings folder";
    info.pszDisplayName = name;
    info.initialFolder = start.c_str();
    WhenShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Recordings folder");
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), folder_);
        dialog->setDirectory(folder_ + "/sub"); // the operator opens "sub" and chooses it
        static_cast<QDialog*>(dialog)->accept();
    });
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    ASSERT_TRUE(chosen);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(chosen, path));
    EXPECT_EQ(std::string(path), (folder_ + "/sub").toStdString());
    EXPECT_STREQ(name, "sub");
    CoTaskMemFree(chosen);

    WhenShown([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
}

// Qt's file dialogs keep their state in "QtProject.conf" of Qt's user settings folder, ~/.config
// unless told otherwise. There, in a folder others may write, another user's link leads to a
// file of the user's that holds a state of their choosing: closing either dialog neither
// replaces that file nor shows what it holds, and the state stays in the program's own folder.
TEST_F(FileDialogTest, ADialogsStateNeverGoesThroughALinkInQtsSettingsFolder) {
    const QString root = QString::fromStdString(home_.Root());
    const QString shared = root + "/dot-config";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 0777), 0) << "open to all, without the sticky bit";
    const QString mine = root + "/notes.txt";
    // A state Qt reads back: the list view instead of the details the dialog starts with.
    const QByteArray notes = "[FileDialog]\nviewMode=List\n";
    {
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notes);
    }
    const QString link = shared + "/QtProject.conf";
    ASSERT_EQ(::symlink(mine.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(link.toLocal8Bit().constData(), 4242, 4242), 0);
    }
    const std::function<void()> dialogs[] = {
        [] {
            CFileDialog open(TRUE);
            EXPECT_EQ(open.DoModal(), IDCANCEL);
        },
        [] {
            BROWSEINFO info;
            EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
        },
    };
    for (const auto& dialog : dialogs) {
        // Qt's own settings folder, as Qt finds it when nobody points it elsewhere.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, shared);
        QFileDialog::ViewMode shownAs = QFileDialog::List;
        WhenShown([&shownAs](QFileDialog* shown) {
            shownAs = shown->viewMode();
            shown->reject();
        });
        dialog();
        EXPECT_EQ(shownAs, QFileDialog::Detail) << "the planted state is not read";
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), notes) << "the file the link leads to keeps every byte";
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), mine) << "the link stays as it was";
        EXPECT_TRUE(QFileInfo::exists(root + "/config/QtProject.conf"))
            << "the state is kept in the program's folder";
    }

    // The program's own folder open to others as well: the state is kept nowhere.
    ASSERT_TRUE(QFile::remove(root + "/config/QtProject.conf"));
    ASSERT_EQ(::chmod(home_.Root().c_str(), 0777), 0);
    WhenShown([](QFileDialog* shown) { shown->reject(); });
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    ASSERT_EQ(::chmod(home_.Root().c_str(), 0700), 0);
    EXPECT_FALSE(QFileInfo::exists(root + "/config/QtProject.conf"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), mine);

    // A link at the state's name in the program's own closed folder (which only root could put
    // there now) is no file the program made: the state is kept nowhere, the link and the file
    // it leads to stay as they are.
    const QString own = root + "/config/QtProject.conf";
    ASSERT_EQ(::symlink(mine.toLocal8Bit().constData(), own.toLocal8Bit().constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(own.toLocal8Bit().constData(), 4242, 4242), 0);
    }
    WhenShown([](QFileDialog* shown) { shown->reject(); });
    CFileDialog again(TRUE);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(QFileInfo(own).symLinkTarget(), mine);
    QFile kept(mine);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), notes);
}

TEST_F(FileDialogTest, DirectoryListWalksFoldersWithoutChangingTheWorkingFolder) {
    DialogTemplate lists{"Lists", 0, 0, 200, 120};
    lists.Add(dlg::ListBox(7001, 5, 5, 120, 100, LBS_NOTIFY | LBS_SORT))
        .Add(dlg::LText("", 7002, 130, 5, 65, 30));
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&lists));
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(7001));
    auto entries = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < list->GetCount(); ++i)
            all.push_back(list->GetText(i));
        return all;
    };
    const QString working = QDir::currentPath();

    std::string pattern = (folder_ + "/*.lst").toStdString();
    ASSERT_EQ(dialog.DlgDirList(pattern.data(), 7001, 7002, DDL_DIRECTORY), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"[..]", "[sub]", "a.lst", "b.lst"}));
    EXPECT_EQ(pattern.c_str(), std::string("*.lst"));
    CString shown;
    dialog.GetDlgItemText(7002, shown);
    EXPECT_EQ(shown, folder_.toStdString());

    list->SetCurSel(1);
    char selected[MAX_PATH];
    EXPECT_TRUE(dialog.DlgDirSelect(selected, MAX_PATH, 7001));
    EXPECT_STREQ(selected, "sub/");
    std::string next = std::string(selected) + "*.lst";
    ASSERT_EQ(dialog.DlgDirList(next.data(), 7001, 7002, DDL_DIRECTORY), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"[..]", "c.lst"}));
    list->SetCurSel(1);
    EXPECT_FALSE(dialog.DlgDirSelect(selected, MAX_PATH, 7001));
    EXPECT_STREQ(selected, "c.lst");

    std::string missing = "/no/such/folder/*.lst";
    EXPECT_EQ(dialog.DlgDirList(missing.data(), 7001, 7002, DDL_DIRECTORY), 0);
    EXPECT_EQ(QDir::currentPath(), working);
    dialog.DestroyWindow();
}

} // namespace

// The baseline of bench_startup: a bare Qt program that does what the bench does at start,
// with nothing of the platform under it, in the same order. It builds one window of the
// bench's client size with a tree showing a first level below its root beside two lists,
// the first filled with the names of the start folder's files (as the bench's file list box
// is filled while its note shows), then shows one modal message box with the same note;
// once that is dismissed, the window shows, until it is closed.
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTreeView>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.resize(689, 464);
    QStandardItemModel model;
    auto* root = new QStandardItem(QStringLiteral("Desktop"));
    for (const char* name : {"Home", "Computer", "Network", "Samples", "Projects", "Music"})
        root->appendRow(new QStandardItem(QString::fromLatin1(name)));
    model.appendRow(root);
    auto* tree = new QTreeView(&window);
    tree->setHeaderHidden(true);
    tree->setModel(&model);
    tree->expandAll();
    tree->setGeometry(0, 0, 273, 464);
    QStringListModel fileNames(
        QDir::current().entryList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
    auto* files = new QListView(&window);
    files->setModel(&fileNames);
    files->setGeometry(276, 0, 413, 201);
    auto* items = new QListView(&window);
    items->setGeometry(276, 204, 413, 260);
    window.move(window.screen()->geometry().center() - window.rect().center());
    {
        QMessageBox note(
            QMessageBox::NoIcon, QStringLiteral("Baseline"),
            QStringLiteral("This program is used for testing ShellTreeView with FileListBox.\n"
                           "When you browse a cd-burner, not a cd-reader! And you browse other\n"
                           "directories than those in the root, you'll notice that the "
                           "FileListBox\nand the path displayed on the form's caption will "
                           "not change!"),
            QMessageBox::Ok);
        note.exec();
    }
    window.show();
    return app.exec();
}

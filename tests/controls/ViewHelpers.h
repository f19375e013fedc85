#pragma once

// What the controls' tests do with views: type a new name, open a menu of the empty space,
// hold a tab chain, stand in for the opener and the trash, drag files over a view, read
// painted colours and tool tips.

#include "ModalAnswerer.h"
#include "ShellFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

// Renames the view's current item in place as a user does: F2, the new name, Enter.
inline void typeNewName(QAbstractItemView* view, const QString& newName)
{
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = view->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, newName);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Opens the view's context menu at its bottom right corner, beside every item, as a right
// click does; nullptr (after a failure) when no menu pops up.
inline QMenu* openMenuOfEmptySpace(QAbstractItemView* view)
{
    QMenu* menu = nullptr;
    [&] {
        const QPoint where(view->viewport()->width() - 2, view->viewport()->height() - 2);
        QVERIFY(!view->indexAt(where).isValid());
        QContextMenuEvent event(QContextMenuEvent::Mouse, where,
                                view->viewport()->mapToGlobal(where));
        QApplication::sendEvent(view->viewport(), &event);
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    }();
    return menu;
}

// Waits for the drop menu (Copy Here / Move Here / Link Here / Cancel) and takes its entry
// `choice`; false (after a failure) when no drop menu pops up.
inline bool chooseInDropMenu(const QString& choice)
{
    bool chosen = false;
    [&] {
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QCOMPARE(menu->objectName(), QStringLiteral("dropMenu"));
        QAction* action = menu->findChild<QAction*>(choice);
        QVERIFY2(action, qPrintable(choice));
        action->trigger();
        menu->close();
        chosen = true;
    }();
    return chosen;
}

// An active window that holds a control's widget and, after it in the tab chain, a line
// edit (`next`), to see where Tab sends the focus. The widget is given back on destruction.
class TabChainWindow {
public:
    explicit TabChainWindow(QWidget* widget) : m_widget(widget)
    {
        auto* layout = new QHBoxLayout(&m_window);
        layout->addWidget(widget);
        next = new QLineEdit(&m_window);
        layout->addWidget(next);
        m_window.show();
        m_window.activateWindow();
    }
    ~TabChainWindow() { m_widget->setParent(nullptr); }
    bool isActive() { return QTest::qWaitForWindowActive(&m_window); }

    QLineEdit* next = nullptr;

private:
    QWidget m_window;
    QWidget* m_widget;
};

// Stands in for the desktop's applications: the default application for plain text is one
// of the test's own (a desktop file and a mimeapps.list in a fresh XDG_DATA_HOME and
// XDG_CONFIG_HOME, its program first on PATH) that writes down the path it was given. GIO
// reads those folders once per process, so they are made once, at the first stub, and kept
// until the process ends; the environment is restored on destruction.
class OpenerStub {
public:
    explicit OpenerStub(const ShellFixture&)
        : m_data(qgetenv("XDG_DATA_HOME")), m_config(qgetenv("XDG_CONFIG_HOME")),
          m_path(qgetenv("PATH"))
    {
        static QTemporaryDir home;
        const QString root = home.path();
        if (!QFileInfo::exists(root + QStringLiteral("/bin/shellbench-opener"))) {
            QVERIFY(QDir(root).mkpath(QStringLiteral("bin")));
            QVERIFY(QDir(root).mkpath(QStringLiteral("data/applications")));
            QVERIFY(QDir(root).mkpath(QStringLiteral("config")));
            write(
                root + QStringLiteral("/bin/shellbench-opener"),
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/opened.log'\n").arg(root));
            QVERIFY(QFile::setPermissions(root + QStringLiteral("/bin/shellbench-opener"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            write(root + QStringLiteral("/data/applications/shellbench-opener.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Opener\n"
                                 "Exec=shellbench-opener %f\nMimeType=text/plain;\n"));
            write(root + QStringLiteral("/config/mimeapps.list"),
                  QStringLiteral("[Default Applications]\ntext/plain=shellbench-opener.desktop\n"));
        }
        m_log = root + QStringLiteral("/opened.log");
        QFile::remove(m_log);
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("PATH", QFile::encodeName(root + QStringLiteral("/bin")) + ':' + m_path);
    }
    ~OpenerStub()
    {
        restore("XDG_DATA_HOME", m_data);
        restore("XDG_CONFIG_HOME", m_config);
        qputenv("PATH", m_path);
    }

    // What the application was given, one path a line for each start, or empty.
    QString opened() const
    {
        QFile written(m_log);
        if (!written.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(written.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    }

private:
    static void write(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QString m_log;
    QByteArray m_data;
    QByteArray m_config;
    QByteArray m_path;
};

// A trash of the test's own: XDG_DATA_HOME points into the fixture until destruction.
class TrashHome {
public:
    explicit TrashHome(const ShellFixture& fixture)
        : m_data(fixture.host(QStringLiteral("data-XXXXXX")))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }
    ~TrashHome() { qunsetenv("XDG_DATA_HOME"); }
    // The host path of a name in the trash's files.
    QString file(const QString& name) const
    {
        return m_data.path() + QStringLiteral("/Trash/files/") + name;
    }

private:
    QTemporaryDir m_data;
};

// Whether two colours are the same to the eye: a style may shade a highlight a little.
inline bool looksLike(const QColor& painted, const QColor& colour)
{
    return qAbs(painted.red() - colour.red()) <= 8 && qAbs(painted.green() - colour.green()) <= 8 &&
           qAbs(painted.blue() - colour.blue()) <= 8;
}

// The colour a view paints a selected item's background in (beside its text, at its end).
inline QColor selectionColour(QAbstractItemView* view, const QModelIndex& index)
{
    const QRect rect = view->visualRect(index);
    return view->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.center().y());
}

// The tool tip a view shows when the mouse rests on an item, or empty.
inline QString toolTipOf(QAbstractItemView* view, const QModelIndex& index)
{
    QToolTip::hideText();
    const QPoint at = view->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A file manager's drag of one host file, its events sent to a view's viewport as the window
// system brings them. Each answer is the action the view took it as, IgnoreAction when
// refused.
class FileDrag {
public:
    explicit FileDrag(const QString& hostPath)
    {
        m_data.setData(QStringLiteral("text/uri-list"),
                       "file://" + QFile::encodeName(hostPath) + "\r\n");
    }
    // The drag entering the view and moving to `at`.
    Qt::DropAction over(QAbstractItemView* view, const QPoint& at)
    {
        QDragEnterEvent enter(at, actions, &m_data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        m_entered = enter.isAccepted();
        QDragMoveEvent move(at, actions, &m_data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        return enter.isAccepted() && move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    // Whether the view took the last enter: after a refused one, the window system sends it
    // no more of the drag.
    bool entered() const { return m_entered; }
    Qt::DropAction drop(QAbstractItemView* view, const QPoint& at)
    {
        QDropEvent drop(at, actions, &m_data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

private:
    static constexpr Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QMimeData m_data;
    bool m_entered = false;
};

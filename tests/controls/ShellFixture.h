#pragma once

// A namespace built in a temporary directory for the controls' tests: a desktop, a home,
// drive C: (fixed), D: (a CD writer with a disc), E: (a CD drive without one), a share and
// a class-identifier folder on the desktop. Installed as the process's namespace.

#include <shell/Namespace.h>
#include <names/DescriptionReader.h>

#include "ModalAnswerer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

class ShellFixture {
public:
    ShellFixture()
    {
        for (const char* sub : {"desktop", "home", "c", "d", "share", "samples"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        const QString json = QStringLiteral(R"({
            "desktop": "%1/desktop", "home": "%1/home",
            "drives": [
                {"letter": "C", "kind": "fixed", "path": "%1/c"},
                {"letter": "D", "kind": "cdwriter", "path": "%1/d", "label": "Backup disc"},
                {"letter": "E", "kind": "cdrom", "medium": false}
            ],
            "shares": [{"name": "\\\\server\\share", "path": "%1/share"}],
            "folders": [{"clsid": "{4F0B6C9A-0000-4000-8000-000000000001}", "name": "Samples",
                         "parent": "desktop", "path": "%1/samples"}]
        })")
                                 .arg(m_dir.path());
        m_description =
            shell::parseNamespaceDescription(json.toUtf8(), QStringLiteral("fixture.json"));
        renewNamespace();
    }
    ~ShellFixture() { shell::Namespace::setInstance(nullptr); }

    // Installs a fresh namespace over the same directories: one that has started no worker
    // thread yet, as a PermissionsEnforced needs.
    void renewNamespace()
    {
        shell::Namespace::setInstance(std::make_unique<shell::Namespace>(m_description));
    }

    // The host path below the fixture ("c/a/b").
    QString host(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    void makeDir(const QString& relative) const { QVERIFY(QDir().mkpath(host(relative))); }
    void makeFile(const QString& relative) const
    {
        QFile file(host(relative));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir m_dir;
    shell::NamespaceDescription m_description;
};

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

// Stands in for the desktop's opener: an xdg-open first on PATH that writes down the path it
// was given. PATH is restored on destruction.
class OpenerStub {
public:
    explicit OpenerStub(const ShellFixture& fixture)
        : m_log(fixture.host(QStringLiteral("opened.log"))), m_path(qgetenv("PATH"))
    {
        fixture.makeDir(QStringLiteral("bin"));
        QFile opener(fixture.host(QStringLiteral("bin/xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(m_log).toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(fixture.host(QStringLiteral("bin"))) + ':' + m_path);
    }
    ~OpenerStub() { qputenv("PATH", m_path); }

    // What the opener was given, or empty.
    QString opened() const
    {
        QFile written(m_log);
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    }

private:
    QString m_log;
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

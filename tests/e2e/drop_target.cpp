// A window that takes drops as another desktop program would, for the end-to-end tests.
// Usage: drop_target X Y WIDTH HEIGHT OUTPUT [copy|move]. The window sits at X,Y without a
// window manager and accepts every drag that offers text/uri-list, with the action the
// drag proposes or the one named. Each enter, leave and drop appends one JSON line to
// OUTPUT ("event"); a drop's line holds the formats offered, the actions the source
// allows, the proposed and the taken action, and the text/uri-list bytes (base64, so the
// host's bytes come back unchanged). A test waits on these lines, never on time.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QWidget>

#include <optional>

namespace {

const QString uriList = QStringLiteral("text/uri-list");

QString actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return QStringLiteral("copy");
    case Qt::MoveAction:
        return QStringLiteral("move");
    case Qt::LinkAction:
        return QStringLiteral("link");
    default:
        return QStringLiteral("none");
    }
}

QJsonArray actionNames(Qt::DropActions actions)
{
    QJsonArray names;
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
        if (actions & action)
            names.append(actionName(action));
    }
    return names;
}

class DropTarget : public QWidget {
public:
    DropTarget(QString output, std::optional<Qt::DropAction> taken)
        : m_output(std::move(output)), m_taken(taken)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop target"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (take(event))
            record({{QStringLiteral("event"), QStringLiteral("enter")}});
    }

    void dragMoveEvent(QDragMoveEvent* event) override { take(event); }

    void dragLeaveEvent(QDragLeaveEvent*) override
    {
        record({{QStringLiteral("event"), QStringLiteral("leave")}});
    }

    void dropEvent(QDropEvent* event) override
    {
        const Qt::DropAction proposed = event->proposedAction();
        if (!take(event))
            return;
        const QMimeData* data = event->mimeData();
        record({
            {QStringLiteral("event"), QStringLiteral("drop")},
            {QStringLiteral("formats"), QJsonArray::fromStringList(data->formats())},
            {QStringLiteral("possible"), actionNames(event->possibleActions())},
            {QStringLiteral("proposed"), actionName(proposed)},
            {QStringLiteral("taken"), actionName(event->dropAction())},
            {QStringLiteral("uri-list"), QString::fromLatin1(data->data(uriList).toBase64())},
        });
    }

private:
    void record(const QJsonObject& line)
    {
        QFile file(m_output);
        if (!file.open(QIODevice::Append) ||
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') < 0) {
            qFatal("drop_target: cannot write %s: %s", qPrintable(m_output),
                   qPrintable(file.errorString()));
        }
    }

    bool take(QDropEvent* event)
    {
        if (!event->mimeData()->hasFormat(uriList)) {
            event->ignore();
            return false;
        }
        if (m_taken && (event->possibleActions() & *m_taken))
            event->setDropAction(*m_taken);
        else
            event->setDropAction(event->proposedAction());
        event->accept();
        return true;
    }

    QString m_output;
    std::optional<Qt::DropAction> m_taken;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6 || args.size() > 7)
        qFatal("usage: drop_target X Y WIDTH HEIGHT OUTPUT [copy|move]");
    std::optional<Qt::DropAction> taken;
    if (args.size() == 7)
        taken = args[6] == QLatin1String("move") ? Qt::MoveAction : Qt::CopyAction;
    DropTarget target(args[5], taken);
    target.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    target.show();
    return app.exec();
}

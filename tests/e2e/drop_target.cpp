// A window that takes drops as another desktop program would, for the end-to-end tests.
// Usage: drop_target X Y WIDTH HEIGHT OUTPUT [copy|move|drag=PATH]. The window sits at X,Y
// without a window manager and accepts every drag that offers text/uri-list, with the
// action the drag proposes or the one named. Each enter, leave and drop appends one JSON
// line to OUTPUT ("event"); a drop's line holds the formats offered, the actions the source
// allows, the proposed and the taken action, and the text/uri-list bytes (base64, so the
// host's bytes come back unchanged). A test waits on these lines, never on time.
// With drag=PATH it gives instead of taking: a press in the window drags the host file
// PATH as a file manager offers it (text/uri-list; copy, move or link, copy proposed), and
// each change of the action the window under the pointer would take appends {"event":
// "action", "action": ...}, and its end {"event": "dragged", "taken": the action taken}.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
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
    DropTarget(QString output, std::optional<Qt::DropAction> taken, QByteArray given)
        : m_output(std::move(output)), m_taken(taken), m_given(std::move(given))
    {
        setAcceptDrops(m_given.isEmpty());
        setWindowTitle(QStringLiteral("Drop target"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_given.isEmpty() || event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setData(uriList, "file://" + m_given.toPercentEncoding("/") + "\r\n");
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // What the window under the pointer would take the files as, as it changes.
        connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
            record({{QStringLiteral("event"), QStringLiteral("action")},
                    {QStringLiteral("action"), actionName(action)}});
        });
        const Qt::DropAction taken =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        record({{QStringLiteral("event"), QStringLiteral("dragged")},
                {QStringLiteral("taken"), actionName(taken)}});
    }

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
    QByteArray m_given; // the host path a press drags, or empty
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6 || args.size() > 7)
        qFatal("usage: drop_target X Y WIDTH HEIGHT OUTPUT [copy|move|drag=PATH]");
    std::optional<Qt::DropAction> taken;
    QByteArray given;
    if (args.size() == 7 && args[6].startsWith(QLatin1String("drag=")))
        given = QFile::encodeName(args[6].mid(5));
    else if (args.size() == 7)
        taken = args[6] == QLatin1String("move") ? Qt::MoveAction : Qt::CopyAction;
    DropTarget target(args[5], taken, given);
    target.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    target.show();
    return app.exec();
}

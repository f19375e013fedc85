#pragma once

// Walks a shell tree down to the node of a parsing name, as a user opens one folder after
// another: each node on the way is opened with `open` (a view's expand, or the model's
// fetchMore) and the next one waited for. Needs QtCore only, so the benchmarks use it too.

#include <models/ShellTreeModel.h>
#include <shell/Namespace.h>

#include <QtCore/qtestsupport_core.h>
#include <functional>

// The node's index, or an invalid one when a node on the way did not appear within
// timeoutMs. The node itself is not opened.
inline QModelIndex revealPath(const controls::ShellTreeModel& model, const QString& parsingName,
                              const std::function<void(const QModelIndex&)>& open,
                              int timeoutMs = 5000)
{
    const shell::ItemIdList target = shell::Namespace::instance().waitForItem(parsingName);
    QModelIndex index;
    for (qsizetype depth = 0; depth <= target.size(); ++depth) {
        const shell::ItemIdList step(target.ids().mid(0, depth));
        if (!QTest::qWaitFor([&] { return (index = model.indexOf(step)).isValid(); }, timeoutMs))
            return {};
        if (depth < target.size())
            open(index);
    }
    return index;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace shell {

// A key that an object of a JSON text holds twice, which Qt's reader would take silently,
// keeping only the last value.
struct RepeatedKey {
    QString path;     // "drives[1].path", "home"
    qsizetype offset; // where the second one begins
};

// The first repeated key of a text that is valid JSON (keys compared as a JSON reader reads
// them, escapes read), or nothing. Takes time in proportion to the text, however deep it
// nests. Pure; any thread.
std::optional<RepeatedKey> findRepeatedKey(const QByteArray& json);

} // namespace shell

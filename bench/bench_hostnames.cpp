// Measures the lossless host-name mapping over the names of a 1,000,000-entry folder
// against Qt's own UTF-8 conversions of the same names (QString::fromUtf8, toUtf8), which
// are what a mapping that is not lossless would cost. Prints "<figure> ratio <value>"
// lines (mapping time / baseline time, best of several runs), then the absolute figures.

#include "HostNames.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int entries = 1000000;
constexpr int runs = 7;

QVector<QByteArray> makeNames(const char* prefix)
{
    QVector<QByteArray> names;
    names.reserve(entries);
    for (int i = 0; i < entries; ++i)
        names.append(prefix + QByteArray::number(i).rightJustified(7, '0') + ".txt");
    return names;
}

// The best time of several runs, in nanoseconds a name; sink keeps the work observable.
double bestNanosecondsPerName(const std::function<qsizetype()>& pass, qsizetype& sink)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        sink += pass();
        best = std::min(best, timer.nsecsElapsed());
    }
    return double(best) / entries;
}

struct Figure {
    const char* name;
    double mapping;
    double baseline;
};

} // namespace

int main()
{
    const QVector<QByteArray> ascii = makeNames("report_");
    const QVector<QByteArray> accented = makeNames("r\xc3\xa9sum\xc3\xa9_");
    QVector<QString> asciiSegments, accentedSegments;
    for (const QByteArray& name : ascii)
        asciiSegments.append(QString::fromUtf8(name));
    for (const QByteArray& name : accented)
        accentedSegments.append(QString::fromUtf8(name));

    qsizetype sink = 0;
    auto fromHost = [&](const QVector<QByteArray>& names, bool lossless) {
        return bestNanosecondsPerName(
            [&] {
                qsizetype total = 0;
                for (const QByteArray& name : names)
                    total +=
                        (lossless ? shell::nameFromHost(name) : QString::fromUtf8(name)).size();
                return total;
            },
            sink);
    };
    auto toHost = [&](const QVector<QString>& segments, bool lossless) {
        return bestNanosecondsPerName(
            [&] {
                qsizetype total = 0;
                for (const QString& segment : segments)
                    total += (lossless ? shell::nameToHost(segment) : segment.toUtf8()).size();
                return total;
            },
            sink);
    };

    const Figure figures[] = {
        {"nameFromHost_ascii", fromHost(ascii, true), fromHost(ascii, false)},
        {"nameFromHost_utf8", fromHost(accented, true), fromHost(accented, false)},
        {"nameToHost_ascii", toHost(asciiSegments, true), toHost(asciiSegments, false)},
        {"nameToHost_utf8", toHost(accentedSegments, true), toHost(accentedSegments, false)},
    };
    for (const Figure& figure : figures)
        std::printf("%s ratio %.2f\n", figure.name, figure.mapping / figure.baseline);
    std::printf("\n%d names a pass, best of %d passes (ns a name):\n", entries, runs);
    for (const Figure& figure : figures)
        std::printf("  %-20s mapping %7.1f  baseline %7.1f\n", figure.name, figure.mapping,
                    figure.baseline);
    std::printf("  (checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}

// Measures the lossless host-name mapping over the names of a 1,000,000-entry folder
// against Qt's own UTF-8 conversions of the same names (QString::fromUtf8, toUtf8), which
// are what a mapping that is not lossless would cost. Prints "<figure> ratio <value>"
// lines (mapping time / baseline time, medians of passes that take turns), then the
// absolute figures.

#include <names/HostNames.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

double timedPass(const std::function<qsizetype()>& pass, qsizetype& sink)
{
    QElapsedTimer timer;
    timer.start();
    sink += pass();
    return double(timer.nsecsElapsed()) / entries;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median times of the mapping's passes and the baseline's, in nanoseconds a name, after
// a warm-up pass of each; the two take turns pass by pass (the first alternates), so a drift
// of the machine hits both. sink keeps the work observable.
std::pair<double, double> medianNanosecondsPerName(const std::function<qsizetype()>& mapping,
                                                   const std::function<qsizetype()>& baseline,
                                                   qsizetype& sink)
{
    timedPass(mapping, sink);
    timedPass(baseline, sink);
    std::vector<double> mapped, based;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            mapped.push_back(timedPass(mapping, sink));
            based.push_back(timedPass(baseline, sink));
        } else {
            based.push_back(timedPass(baseline, sink));
            mapped.push_back(timedPass(mapping, sink));
        }
    }
    return {median(mapped), median(based)};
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
    auto fromHost = [&](const QVector<QByteArray>& names) {
        const auto pass = [&names](bool lossless) {
            return [&names, lossless] {
                qsizetype total = 0;
                for (const QByteArray& name : names)
                    total +=
                        (lossless ? shell::nameFromHost(name) : QString::fromUtf8(name)).size();
                return total;
            };
        };
        return medianNanosecondsPerName(pass(true), pass(false), sink);
    };
    auto toHost = [&](const QVector<QString>& segments) {
        const auto pass = [&segments](bool lossless) {
            return [&segments, lossless] {
                qsizetype total = 0;
                for (const QString& segment : segments)
                    total += (lossless ? shell::nameToHost(segment) : segment.toUtf8()).size();
                return total;
            };
        };
        return medianNanosecondsPerName(pass(true), pass(false), sink);
    };

    const auto figure = [](const char* name, std::pair<double, double> times) {
        return Figure{name, times.first, times.second};
    };
    const Figure figures[] = {
        figure("nameFromHost_ascii", fromHost(ascii)),
        figure("nameFromHost_utf8", fromHost(accented)),
        figure("nameToHost_ascii", toHost(asciiSegments)),
        figure("nameToHost_utf8", toHost(accentedSegments)),
    };
    for (const Figure& figure : figures)
        std::printf("%s ratio %.2f\n", figure.name, figure.mapping / figure.baseline);
    std::printf("\n%d names a pass, median of %d passes taking turns (ns a name):\n", entries,
                runs);
    for (const Figure& figure : figures)
        std::printf("  %-20s mapping %7.1f  baseline %7.1f\n", figure.name, figure.mapping,
                    figure.baseline);
    std::printf("  (checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}

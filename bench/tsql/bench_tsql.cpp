// Parses the order-entry fixture scripts, repeated to a few megabytes, batch by batch as the
// embedded server receives them, and reports the speed in MB/s (UTF-8 bytes of batch text).
// Then the large inputs: one batch of many statements on a single line (line megabytes, 50 by
// default), with its speed and the peak memory as a multiple of its size, and 100,000 and
// 400,000 nested parentheses, with the ratio of their times (4 when the checker is linear).
//
//   bench_tsql [megabytes] [fixture folder] [line megabytes]

#include "platform/tsql/ScriptSplitter.h"
#include "platform/tsql/SyntaxChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

double secondsToParse(const QString &batch)
{
    QElapsedTimer timer;
    timer.start();
    const tsql::ParsedBatch parsed = tsql::parseBatch(batch);
    return double(timer.nsecsElapsed()) / 1e9;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The large inputs; they report speed, memory and growth, never a verdict.
void largeInputs(double lineMegabytes)
{
    const QString statement = QStringLiteral("SELECT a, b + 1 AS c FROM dbo.t WHERE d = N'x' AND e IN (1, 2); ");
    const qsizetype length = qsizetype(lineMegabytes * 1024 * 1024);
    QString line;
    line.reserve(length + statement.size());
    while (line.size() < length)
        line += statement;
    const double before = peakMegabytes();
    const double seconds = secondsToParse(line);
    const double megabytes = double(line.size()) / (1024.0 * 1024.0);
    std::printf("one line of %.1f MB: %.3f s, %.1f MB/s, peak memory growth %.1f times the input\n", megabytes, seconds,
                megabytes / seconds, (peakMegabytes() - before) / megabytes);

    auto nested = [](int depth) {
        return QStringLiteral("SELECT ") + QString(depth, u'(') + u'1' + QString(depth, u')');
    };
    const double small = secondsToParse(nested(100000));
    const double large = secondsToParse(nested(400000));
    std::printf("nested parentheses: 100,000 in %.3f s, 400,000 in %.3f s (ratio %.1f)\n", small, large,
                large / std::max(small, 1e-9));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double megabytes = args.size() > 1 ? args[1].toDouble() : 4.0;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral(KOVRA_TSQL_FIXTURES);
    const double lineMegabytes = args.size() > 3 ? args[3].toDouble() : 50.0;

    QList<QString> batches;
    qint64 bytesPerRound = 0;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QFile f(QDir(folder).filePath(file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        for (const tsql::ScriptBatch &batch : tsql::splitScript(QString::fromUtf8(f.readAll()))) {
            batches.append(batch.text);
            bytesPerRound += batch.text.toUtf8().size();
        }
    }
    if (batches.isEmpty() || bytesPerRound == 0) {
        std::fprintf(stderr, "no batches in %s\n", qPrintable(folder));
        return 1;
    }

    const int rounds = std::max(1, int(megabytes * 1024 * 1024 / double(bytesPerRound)));
    int failures = 0;
    qint64 statements = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QString &batch : batches) {
            const tsql::ParsedBatch parsed = tsql::parseBatch(batch);
            failures += parsed.error.has_value() ? 1 : 0;
            statements += parsed.statements.size();
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double total = double(bytesPerRound) * rounds / (1024.0 * 1024.0);
    std::printf("parsed %.2f MB (%d rounds of %lld batches, %lld statements) in %.3f s: %.1f MB/s\n", total, rounds,
                static_cast<long long>(batches.size()), static_cast<long long>(statements), seconds, total / seconds);
    if (failures > 0) {
        std::fprintf(stderr, "%d batches did not parse\n", failures);
        return 1;
    }
    largeInputs(lineMegabytes);
    return 0;
}

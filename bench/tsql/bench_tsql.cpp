// Parses the order-entry fixture scripts, repeated to a few megabytes, batch by batch as the
// embedded server receives them, and reports the speed in MB/s (UTF-8 bytes of batch text).
//
//   bench_tsql [megabytes] [fixture folder]

#include "platform/tsql/ScriptSplitter.h"
#include "platform/tsql/SyntaxChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double megabytes = args.size() > 1 ? args[1].toDouble() : 4.0;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral(KOVRA_TSQL_FIXTURES);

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
    return 0;
}

// Parses the order-entry fixture scripts, repeated to a few megabytes, batch by batch as the
// embedded server receives them, and reports the speed in MB/s (UTF-8 bytes of batch text).
// Then the large inputs, each in a process of its own so that each peak memory figure is its own:
// one batch of many statements on a single line (line megabytes, 50 by default) read by the T-SQL
// checker (parsed with its syntax tree, as the embedded server reads a batch, and checked alone,
// without one), by the core SQL tokenizer (the whole token list) and by the core object-name search
// (which reads every token of a text without the phrase it looks for). Each reports its speed, the
// time of a fixed reference pass over the same characters (a scan that counts words, numbers,
// quoted texts and single characters, timed before and after; baseline=reference_pass) with the
// ratio of the two times, and its peak memory growth as a multiple of the input, on one line. Last, 100,000 and 400,000 nested
// parentheses, timed in turn, pair by pair, with the ratio of their median times (4 when the
// checker is linear and memory costs the same at both sizes) and the error the checker gives them
// (191: nested too deeply).
//
//   bench_tsql [megabytes] [fixture folder] [line megabytes]

#include "core/common/modParser.h"
#include "platform/base/ProcessMemory.h"
#include "platform/tsql/ScriptSplitter.h"
#include "platform/tsql/SyntaxChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString oneLineBatch(double megabytes)
{
    const QString statement = QStringLiteral("SELECT a, b + 1 AS c FROM dbo.t WHERE d = N'x' AND e IN (1, 2); ");
    const qsizetype length = qsizetype(megabytes * 1024 * 1024);
    QString line;
    line.reserve(length + statement.size());
    while (line.size() < length)
        line += statement;
    return line;
}

// The reference pass: one fixed scan over the same characters that tells words, numbers, blanks,
// quoted texts and single characters apart and counts them, the least work any reader of the text
// does per character; it allocates nothing. Answers the count, so the pass cannot be left out.
qint64 referencePass(const QString &text)
{
    qint64 tokens = 0;
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    while (p < end) {
        const char16_t c = p->unicode();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++p;
            continue;
        }
        ++tokens;
        if (c == u'\'') {
            for (++p; p < end && p->unicode() != u'\''; ++p) {
            }
            ++p;
        } else if (p->isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#') {
            for (++p; p < end && (p->isLetterOrNumber() || p->unicode() == u'_'); ++p) {
            }
        } else {
            ++p;
        }
    }
    return tokens;
}

// Runs read over the one-line batch and prints its speed and peak memory growth. read returns what
// it found (counts of tokens, statements), printed with the speed. The baseline is the reference
// pass over the same text, run before and twice after the read (its median counts): the machine's
// load moves both alike.
int measureLine(const char *figure, double lineMegabytes, const std::function<QString(const QString &)> &read)
{
    const QString line = oneLineBatch(lineMegabytes);
    const double megabytes = double(line.size()) / (1024.0 * 1024.0);
    QList<double> reference;
    qint64 referenceTokens = 0;
    const auto timeReference = [&] {
        QElapsedTimer t;
        t.start();
        referenceTokens = referencePass(line);
        reference << double(t.nsecsElapsed()) / 1e9;
    };
    timeReference();
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    const QString what = read(line);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double growth = peakMegabytes() - before;
    timeReference();
    timeReference();
    std::sort(reference.begin(), reference.end());
    const double baseline = reference[1];
    std::printf("figure=%s_speed size_mb=%.1f seconds=%.3f mb_per_s=%.1f baseline=reference_pass "
                "baseline_seconds=%.3f baseline_min=%.3f baseline_max=%.3f ratio=%.1f peak_growth_mb=%.0f "
                "memory_ratio=%.2f reference_tokens=%lld %s\n",
                figure, megabytes, seconds, megabytes / seconds, baseline, reference.first(), reference.last(),
                seconds / baseline, growth, growth / megabytes, referenceTokens, qPrintable(what));
    return 0;
}

int measureNesting()
{
    auto nested = [](int depth) {
        return QStringLiteral("SELECT ") + QString(depth, u'(') + u'1' + QString(depth, u')');
    };
    const QString small = nested(100000);
    const QString large = nested(400000);
    std::vector<double> smallSeconds;
    std::vector<double> largeSeconds;
    int smallError = 0;
    int largeError = 0;
    for (int pair = 0; pair < 5; ++pair) {
        for (const bool isLarge : {false, true}) {
            QElapsedTimer timer;
            timer.start();
            const auto error = tsql::checkBatch(isLarge ? large : small);
            (isLarge ? largeSeconds : smallSeconds).push_back(double(timer.nsecsElapsed()) / 1e9);
            (isLarge ? largeError : smallError) = error ? error->number : 0;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("figure=nested_parentheses depths=100000/400000 pairs=5 seconds=%.4f/%.4f ratio=%.2f errors=%d/%d\n",
                median(smallSeconds), median(largeSeconds), median(largeSeconds) / std::max(median(smallSeconds), 1e-9),
                smallError, largeError);
    return 0;
}

// One large input, measured in this process.
int measureLarge(const QString &figure, double lineMegabytes)
{
    if (figure == u"tsql_line") {
        return measureLine("tsql_line", lineMegabytes, [](const QString &line) {
            const tsql::ParsedBatch parsed = tsql::parseBatch(line);
            return QStringLiteral("tokens=%1 statements=%2 nodes=%3 error=%4")
                .arg(parsed.tokens.size())
                .arg(parsed.statements.size())
                .arg(parsed.tree.size())
                .arg(parsed.error ? parsed.error->number : 0);
        });
    }
    if (figure == u"tsql_check_line") {
        return measureLine("tsql_check_line", lineMegabytes, [](const QString &line) {
            const auto error = tsql::checkBatch(line);
            return QStringLiteral("error=%1").arg(error ? error->number : 0);
        });
    }
    if (figure == u"core_tokenizer") {
        return measureLine("core_tokenizer", lineMegabytes, [](const QString &line) {
            return QStringLiteral("tokens=%1").arg(TokenizeSQL(line, true).size());
        });
    }
    if (figure == u"core_name_search") {
        return measureLine("core_name_search", lineMegabytes, [](const QString &line) {
            const PhraseTable phrases{{"CREATE", "PROC"}, {"CREATE", "PROCEDURE"}};
            return QStringLiteral("found=%1").arg(GetObjectNameFromSQL(phrases, line).isEmpty() ? 0 : 1);
        });
    }
    if (figure == u"nesting")
        return measureNesting();
    std::fprintf(stderr, "unknown figure %s\n", qPrintable(figure));
    return 1;
}

int runSelf(const QString &figure, double lineMegabytes)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--large"), figure, QString::number(lineMegabytes)});
    p.waitForFinished(-1);
    return p.exitCode();
}

int fixtureSpeed(double megabytes, const QString &folder)
{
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

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 3 && args[1] == u"--large")
        return measureLarge(args[2], args[3].toDouble());

    const double megabytes = args.size() > 1 ? args[1].toDouble() : 4.0;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral(KOVRA_TSQL_FIXTURES);
    const double lineMegabytes = args.size() > 3 ? args[3].toDouble() : 50.0;
    if (const int failed = fixtureSpeed(megabytes, folder))
        return failed;
    std::fflush(stdout);
    int failed = 0;
    for (const char *figure : {"tsql_line", "tsql_check_line", "core_tokenizer", "core_name_search", "nesting"})
        failed = std::max(failed, runSelf(QString::fromLatin1(figure), lineMegabytes));
    return failed;
}

// Times the documentation generator's reference search over a module of generated source files
// against grep looking for the same names in the same files, in the same run:
// `grep -F -o -n -f names.txt <files>` (fixed strings, every match printed with its line).
//
//   bench_docgen [files (default 2000)] [kilobytes per file (default 25)]
//
// The names are those of the generated benchmark database (bench_objmodel with 10000
// procedures): usp_i, vw_i, fn_i, tr_i and t_i, 17,000 in all, owned by dbo. The files hold
// SQL-like lines; about one line in eight names an object, in one of the six forms the search
// knows. The search reads every file once and records every reference (line, position, snippet);
// it is timed on one thread against one grep over all the files, and on the threads the generator
// uses (DocGenScanner::DefaultThreads) against as many greps (xargs -P) sharing the files out.
// Every figure is the cold pair and five warm pairs; the ratio is search time / grep time.

#include "../support/BenchSupport.h"
#include "core/common/modFSO.h"
#include "core/docgen/DocGenScanner.h"
#include "platform/base/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct NullSink : DocGenStepSink
{
    void NextStep() override {}
    void SetDocStepMax(qint32) override {}
    void SetDocStepProgress(qint32, const QString &) override {}
};

QList<DocGenKind> generatedKinds()
{
    const struct
    {
        const char *key;
        const char *prefix;
        int count;
    } kinds[] = {{"StoredProcedures", "usp_", 10000},
                 {"UserDefinedFunctions", "fn_", 1000},
                 {"Views", "vw_", 2000},
                 {"Triggers", "tr_", 2000},
                 {"Tables", "t_", 2000}};
    QList<DocGenKind> out;
    for (const auto &k : kinds) {
        DocGenKind kind{QLatin1String(k.key), QLatin1String(k.key), QLatin1String(k.key), {}};
        for (int i = 0; i < k.count; ++i) {
            auto object = std::make_shared<DocGenObject>();
            object->Name = QLatin1String(k.prefix) + QString::number(i);
            object->Owner = QStringLiteral("dbo");
            kind.Objects << object;
        }
        out << kind;
    }
    return out;
}

QString line(QRandomGenerator &random, const QList<DocGenObjectPtr> &objects)
{
    static const char *const noise[] = {"select a.id, a.name, b.total from orders a join customers b on a.cid = b.id",
                                        "    if @count > 0 and @status <> 'closed' begin",
                                        "        set @message = 'processing batch ' + convert(varchar(10), @batch)",
                                        "    end else begin return -1 end",
                                        "-- the customer record is kept until the invoice is paid",
                                        "update accounts set balance = balance - @amount where id = @account",
                                        "    declare @result int, @text nvarchar(200)"};
    if (random.bounded(8) != 0)
        return QLatin1String(noise[random.bounded(int(std::size(noise)))]);
    const DocGenObject &o = *objects[random.bounded(int(objects.size()))];
    return QStringLiteral("    exec @result = ") + DocGenScanner::PatternText(o, random.bounded(1, 7)) +
           QStringLiteral(" @id, 'x'");
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int kilobytes = argc > 2 ? std::max(1, atoi(argv[2])) : 25;

    QTemporaryDir dir;
    const QList<DocGenKind> kinds = generatedKinds();
    QList<DocGenObjectPtr> objects;
    QString names;
    for (const auto &kind : kinds) {
        for (const auto &object : kind.Objects) {
            objects << object;
            names += object->Name + QLatin1Char('\n');
        }
    }
    const QString namesFile = dir.filePath(QStringLiteral("names.txt"));
    WriteNewTextFile(namesFile, names);

    QRandomGenerator random(19);
    DocGenModule module;
    QStringList paths;
    qint64 bytes = 0;
    QDir().mkpath(dir.filePath(QStringLiteral("src")));
    for (int f = 0; f < files; ++f) {
        QString text;
        while (text.size() < kilobytes * 1024)
            text += line(random, objects) + QLatin1Char('\n');
        const QString path = dir.filePath(QStringLiteral("src/file%1.sql").arg(f));
        WriteNewTextFile(path, text);
        module.Files().Add(path);
        paths << path;
        bytes += text.size();
    }
    std::printf("%d files, %.1f MB, %lld names\n", files, bytes / 1e6, qint64(objects.size()));

    NullSink sink;
    auto search = [&](int threads) {
        return [&, threads] {
            DocGenScanner::SearchModule(module, kinds, sink, threads);
            qint64 n = 0;
            for (const auto &file : module.Files())
                n += file->FoundCount();
            return n;
        };
    };
    const QString grepOut = dir.filePath(QStringLiteral("grep.out"));
    // grep over every file, in as many processes as asked (xargs -P, the files shared out evenly):
    // one grep for the single-threaded search, as many greps as the generator's threads for its own.
    auto greps = [&](int processes) {
        return [&, processes] {
            QProcess process;
            // Into a file, not /dev/null: grep stops at the first match when it sees /dev/null.
            process.setStandardOutputFile(grepOut);
            const qsizetype perProcess = (paths.size() + processes - 1) / processes;
            process.start(QStringLiteral("xargs"),
                          QStringList{"-0", "-P", QString::number(processes), "-n", QString::number(perProcess),
                                      "grep", "-F", "-o", "-n", "-f", namesFile, "--"});
            process.waitForStarted(-1);
            for (const QString &path : paths)
                process.write(QFile::encodeName(path) + '\0');
            process.closeWriteChannel();
            process.waitForFinished(-1);
            QFile out(grepOut);
            out.open(QIODevice::ReadOnly);
            return qint64(out.readAll().count('\n'));
        };
    };

    // The search against grep pair by pair, once on one thread and once with the threads the
    // generator uses; both must find the same number of references.
    const PairedTimes single = timePairs(5, search(1), greps(1));
    printFigure("reference_search_1_thread", bytes, single, "one_grep");
    const int threads = DocGenScanner::DefaultThreads();
    const PairedTimes parallel = timePairs(5, search(threads), greps(threads));
    printFigure("reference_search_generator_threads", bytes, parallel, "greps_xargs_p_threads");
    std::printf("references=%lld grep_matches=%lld threads=%d\n", parallel.checksum, parallel.baseChecksum, threads);
    return 0;
}

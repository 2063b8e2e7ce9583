#include "app/startup/CommandLine.h"

#include "kovra_build_config.h"

namespace {
QString versionText()
{
    return QStringLiteral("%1 %2.%3.%4\n")
        .arg(QStringLiteral(KOVRA_PRODUCT_NAME))
        .arg(KOVRA_VERSION_MAJOR)
        .arg(KOVRA_VERSION_MINOR)
        .arg(KOVRA_VERSION_PATCH);
}

QString helpText()
{
    return QStringLiteral(
        "Usage: kovra [--help | --version]\n"
        "\n"
        "Starts " KOVRA_PRODUCT_NAME ", the version control desktop tool for the stored procedures, views,\n"
        "triggers and functions of a SQL Server database. It opens the project browser; the\n"
        "embedded server \"(localdb)\" stands in for SQL Server when there is none.\n"
        "\n"
        "Options:\n"
        "  -h, --help  show this text and end\n"
        "  --version   show the version and end\n"
        "\n"
        "Standard Qt options (for example -platform) are accepted as well. Help: F1 in any window.\n"
        "The tools beside it: kovra-store(1), kovra-localdb(1), kovra-demo(1).\n");
}
} // namespace

QStringList CommandLine::argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> CommandLine::answer(const QStringList &arguments, QTextStream &out)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--version")) {
            out << versionText();
            return 0;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << helpText();
            return 0;
        }
    }
    return std::nullopt;
}

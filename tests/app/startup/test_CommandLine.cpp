#include "app/startup/CommandLine.h"
#include "kovra_build_config.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// --version and --help are answered before any window exists; every other argument is left to Qt
// and the program, and nothing is written for them.
TEST(CommandLine, AnswersVersionAndHelpAndLeavesEverythingElse)
{
    const QString version = QStringLiteral("%1 %2.%3.%4\n")
                                .arg(QStringLiteral(KOVRA_PRODUCT_NAME))
                                .arg(KOVRA_VERSION_MAJOR)
                                .arg(KOVRA_VERSION_MINOR)
                                .arg(KOVRA_VERSION_PATCH);
    const struct
    {
        QStringList arguments;
        std::optional<int> code;
        QString startOfOutput;
    } cases[] = {
        {{QStringLiteral("--version")}, 0, version},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}, 0, version},
        {{QStringLiteral("--help")}, 0, QStringLiteral("Usage: kovra [--help | --version]\n")},
        {{QStringLiteral("-h")}, 0, QStringLiteral("Usage: kovra")},
        {{}, std::nullopt, QString()},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, std::nullopt, QString()},
        {{QStringLiteral("--versions")}, std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        QString output;
        QTextStream out(&output);
        const std::optional<int> code = CommandLine::answer(c.arguments, out);
        out.flush();
        EXPECT_EQ(code, c.code) << c.arguments.join(u' ').toStdString();
        if (c.startOfOutput.isEmpty())
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
        else
            EXPECT_TRUE(output.startsWith(c.startOfOutput)) << output.toStdString();
    }
}

TEST(CommandLine, ArgumentsLeaveOutTheProgramName)
{
    char program[] = "kovra";
    char first[] = "--version";
    char second[] = "caf\xc3\xa9";
    char *argv[] = {program, first, second, nullptr};
    EXPECT_EQ(CommandLine::argumentsOf(3, argv), (QStringList{QStringLiteral("--version"), QStringLiteral("café")}));
}

// The session's SET options of BatchExecutor that take ON or OFF, alone or as a list
// (SET ANSI_NULLS, CONCAT_NULL_YIELDS_NULL OFF sets both), and SET TEXTSIZE.
// Options that change what the server sends back in a way not reproduced here (query plans
// instead of results, statistics messages, text cut to a size) are refused (40517) rather than
// run as if they were at their defaults.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/Catalogue.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/OptionBits.h"
#include "platform/localdb/query/QueryTranslator.h"

namespace localdb {

void BatchExecutor::setOnOffOptions(const Statement &s, bool on)
{
    // SET option [, option ...] ON | OFF; SET IDENTITY_INSERT table ON | OFF and SET STATISTICS
    // IO, TIME ... ON | OFF name more than options.
    const Token &first = m_tokens[s.first + 1];
    if (first.isWord("IDENTITY_INSERT") || first.isWord("STATISTICS")) {
        setOnOffOption(s, first, on);
        return;
    }
    for (int k = s.first + 2; k < s.end - 1; k += 2) {
        if (!m_tokens[k].isOperator(",") || k + 1 >= s.end - 1)
            raise(Messages::syntaxNear(m_tokens[k]));
    }
    for (int k = s.first + 1; k < s.end - 1; k += 2)
        setOnOffOption(s, m_tokens[k], on);
    m_context.rowCount = 0;
}

void BatchExecutor::setOnOffOption(const Statement &s, const Token &name, bool on)
{
    static const QStringList known = {QStringLiteral("NOCOUNT"),
                                      QStringLiteral("ANSI_NULLS"),
                                      QStringLiteral("QUOTED_IDENTIFIER"),
                                      QStringLiteral("ANSI_PADDING"),
                                      QStringLiteral("ANSI_WARNINGS"),
                                      QStringLiteral("ARITHABORT"),
                                      QStringLiteral("XACT_ABORT"),
                                      QStringLiteral("NUMERIC_ROUNDABORT"),
                                      QStringLiteral("CONCAT_NULL_YIELDS_NULL"),
                                      QStringLiteral("ANSI_DEFAULTS"),
                                      QStringLiteral("IMPLICIT_TRANSACTIONS"),
                                      QStringLiteral("ANSI_NULL_DFLT_ON"),
                                      QStringLiteral("FMTONLY"),
                                      QStringLiteral("CURSOR_CLOSE_ON_COMMIT"),
                                      QStringLiteral("NOEXEC"),
                                      QStringLiteral("STATISTICS"),
                                      QStringLiteral("SHOWPLAN_TEXT"),
                                      QStringLiteral("SHOWPLAN_ALL"),
                                      QStringLiteral("SHOWPLAN_XML"),
                                      QStringLiteral("ARITHIGNORE"),
                                      QStringLiteral("ANSI_NULL_DFLT_OFF"),
                                      QStringLiteral("FORCEPLAN"),
                                      QStringLiteral("IDENTITY_INSERT"),
                                      QStringLiteral("NO_BROWSETABLE")};
    const QString upper = name.text.toUpper();
    if (!known.contains(upper))
        raise(
            Messages::error(195, 15, name.line, QStringLiteral("'%1' is not a recognized SET option.").arg(name.text)));
    // The options kept as a flag of the session, as they are set.
    static const QHash<QString, bool ExecutionContext::*> flags = {
        {QStringLiteral("NOCOUNT"), &ExecutionContext::noCount},
        {QStringLiteral("ANSI_WARNINGS"), &ExecutionContext::ansiWarnings},
        {QStringLiteral("ANSI_NULLS"), &ExecutionContext::ansiNulls},
        {QStringLiteral("CONCAT_NULL_YIELDS_NULL"), &ExecutionContext::concatNullYieldsNull},
        {QStringLiteral("XACT_ABORT"), &ExecutionContext::xactAbort},
        {QStringLiteral("IMPLICIT_TRANSACTIONS"), &ExecutionContext::implicitTransactions}};
    if (const auto flag = flags.constFind(upper); flag != flags.cend())
        m_context.**flag = on;
    else if (upper == QLatin1String("ARITHABORT"))
        m_context.arithAbort = on;
    else if (upper == QLatin1String("ARITHIGNORE"))
        m_context.arithIgnore = on;
    else if (upper == QLatin1String("IDENTITY_INSERT"))
        setIdentityInsert(s, on);
    else if (upper == QLatin1String("NOEXEC") && m_context.nestLevel == 0)
        m_context.noExec = on;
    else if (on && (upper == QLatin1String("FMTONLY") || upper == QLatin1String("NOEXEC") ||
                    upper == QLatin1String("ANSI_NULL_DFLT_OFF") || upper == QLatin1String("NUMERIC_ROUNDABORT") ||
                    upper == QLatin1String("CURSOR_CLOSE_ON_COMMIT") || upper == QLatin1String("STATISTICS") ||
                    upper.startsWith(QLatin1String("SHOWPLAN_"))))
        // Plans in place of results, statistics messages and result sets: not made here.
        raise(Messages::notSupported(
            name.line,
            QStringLiteral("SET ") + upper +
                (upper == QLatin1String("STATISTICS") ? u' ' + m_tokens[s.first + 2].text.toUpper() : QString())));
    else if ((upper == QLatin1String("ANSI_NULL_DFLT_ON") && !on) || upper == QLatin1String("ANSI_DEFAULTS") ||
             (upper == QLatin1String("ANSI_PADDING") && !on))
        // New columns not taking NULL unless they say so, or cutting the trailing blanks of what is
        // written into them: refused rather than run as if the option were at its default.
        raise(Messages::notSupported(name.line, QStringLiteral("SET ") + upper +
                                                    (on ? QStringLiteral(" ON") : QStringLiteral(" OFF"))));
}

qint64 BatchExecutor::setOptionNumber(const Statement &s)
{
    const Token &valueToken = m_tokens[s.end - 1];
    const QVariant value = isVariable(valueToken) ? QueryTranslator::variableValue(m_context, m_variables, valueToken)
                                                  : QVariant(valueToken.text);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || s.end - s.first != 3)
        raise(Messages::syntaxNear(valueToken));
    return number;
}

void BatchExecutor::setTextSize(const Statement &s)
{
    // SET TEXTSIZE n cuts the long texts and binaries a SELECT returns to n bytes; this server
    // returns them whole, as under the largest size, the one client libraries set.
    if (setOptionNumber(s) != 2147483647)
        raise(Messages::notSupported(m_tokens[s.end - 1].line, QStringLiteral("SET TEXTSIZE below its largest size")));
    m_context.rowCount = 0;
}

} // namespace localdb

namespace localdb {

qint64 sessionOptionBits(ExecutionContext &context, int line)
{
    // The bits of the server: 2 IMPLICIT_TRANSACTIONS, 8 ANSI_WARNINGS, 16 ANSI_PADDING, 32
    // ANSI_NULLS, 64 ARITHABORT, 128 ARITHIGNORE, 256 QUOTED_IDENTIFIER, 512 NOCOUNT, 1024
    // ANSI_NULL_DFLT_ON, 4096 CONCAT_NULL_YIELDS_NULL, 16384 XACT_ABORT.
    const bool inModule = context.procId != 0;
    if (!inModule && context.batchQuotedIdentifier != context.quotedIdentifier)
        raise(Messages::notSupported(line, QStringLiteral("@@OPTIONS in a batch that sets QUOTED_IDENTIFIER")));
    const bool quoted = inModule ? context.catalogue().quotedIdentifier(context.procId) : context.quotedIdentifier;
    const std::pair<bool, qint64> bits[] = {{context.implicitTransactions, 2},
                                            {context.ansiWarnings, 8},
                                            {true, 16},
                                            {context.ansiNulls, 32},
                                            {context.arithAbort.value_or(false), 64},
                                            {context.arithIgnore, 128},
                                            {quoted, 256},
                                            {context.noCount, 512},
                                            {true, 1024},
                                            {context.concatNullYieldsNull, 4096},
                                            {context.xactAbort, 16384}};
    qint64 options = 0;
    for (const auto &[on, bit] : bits)
        options |= on ? bit : 0;
    return options;
}

} // namespace localdb

#include "platform/localdb/BodySyntax.h"

#include "platform/tsql/SyntaxChecker.h"

namespace localdb {

std::optional<ServerMessage> checkBatchSyntax(const QString &batch, bool quotedIdentifier)
{
    tsql::ParseOptions options;
    options.quotedIdentifier = quotedIdentifier;
    const auto error = tsql::checkBatch(batch, options);
    if (!error)
        return std::nullopt;
    ServerMessage m;
    m.number = error->number;
    m.severity = error->severity;
    m.state = error->state;
    m.line = error->line;
    m.text = error->text;
    return m;
}

std::optional<ServerMessage> checkModuleBody(const QString &batch, const QList<Token> &tokens, int first, int end,
                                             bool quotedIdentifier)
{
    Q_UNUSED(first);
    // Text after the statement's last token (blanks, comments) belongs to the check as well: an
    // unclosed comment there is the statement's fault.
    const QString text = end >= tokens.size() ? batch : batch.left(tokens[end - 1].end());
    return checkBatchSyntax(text, quotedIdentifier);
}

} // namespace localdb

// The expressions of BatchExecutor that run again (a loop's condition and assignments, a function's
// RETURN), translated once.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

QVariant BatchExecutor::reusedScalar(int from, int to, ExpressionForm form,
                                     const std::function<QString(QueryTranslator &)> &translate)
{
    // A function called in another database, or after another batch altered what a text names or
    // a SET option changed how NULLs compare and join, translates afresh.
    const int nullOptions = (m_context.ansiNulls ? 1 : 0) | (m_context.concatNullYieldsNull ? 2 : 0);
    if (m_reusedTokens != m_tokens.constData() || m_reusedOn != m_context.db().handle() ||
        m_reusedBatch != m_context.batchSerial || m_reusedNullOptions != nullOptions) {
        m_reused.clear();
        m_reusedNullOptions = nullOptions;
        m_reusedTokens = m_tokens.constData();
        m_reusedOn = m_context.db().handle();
        m_reusedBatch = m_context.batchSerial;
    }
    const quint64 key = (quint64(quint32(from)) << 34) ^ (quint64(quint32(to)) << 2) ^ quint64(form);
    if (const auto it = m_reused.constFind(key); it != m_reused.cend()) {
        noteAssignmentAsksNulls(form, it->eliminatesNulls);
        auto q = m_context.db().cached(it->sql);
        for (int b = 0; b < it->variables.size(); ++b) {
            const int token = it->variables[b];
            q.bind(b + 1, token < 0 ? it->constants[b]
                                    : QueryTranslator::variableValue(m_context, m_variables, m_tokens[token]));
        }
        return stepScalar(q);
    }
    QueryTranslator translator(m_context, m_tokens, m_variables);
    const QString sql = translate(translator);
    if (translator.reusable() && m_reused.size() < kMaxReused)
        m_reused.insert(key, ReusedExpression{sql, translator.bindings(), translator.bindingTokens(),
                                              translator.eliminatesNulls()});
    noteAssignmentAsksNulls(form, translator.eliminatesNulls());
    return scalar(sql, translator);
}

void BatchExecutor::noteAssignmentAsksNulls(ExpressionForm form, bool asks)
{
    if (form != ExpressionForm::Assignment)
        return;
    forgetEliminatedNulls(asks);
    m_assignmentAsksNulls = m_assignmentAsksNulls || asks;
}

} // namespace localdb

#include "platform/localdb/BodySyntax.h"

namespace localdb {

std::optional<ServerMessage> checkModuleBody(const QString &batch, const QList<Token> &tokens, int bodyFirst,
                                             int bodyEnd)
{
    Q_UNUSED(batch);
    Q_UNUSED(tokens);
    Q_UNUSED(bodyFirst);
    Q_UNUSED(bodyEnd);
    return std::nullopt;
}

} // namespace localdb

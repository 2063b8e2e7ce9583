#include "platform/base/KovraError.h"

KovraError::KovraError(qint32 number, QString source, QString description, qint32 nativeError,
                       QString sqlState)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
      m_nativeError(nativeError), m_sqlState(std::move(sqlState)),
      m_what(m_description.toUtf8())
{
}

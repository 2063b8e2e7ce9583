#pragma once

#include "platform/base/KovraError.h"
#include <QString>
#include <QtCore/QList>

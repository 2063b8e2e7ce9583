// A window using what it may: widgets, app and core headers, and the listed platform ones.
#include "app/common/KOVRAChildWindow.h"
#include "core/common/Guard.h"
#include "platform/base/KovraError.h"
#include "platform/help/HelpFiles.h"
#include <QWidget>
#include <QtGui/QIcon>

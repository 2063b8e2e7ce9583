#pragma once

// A model header that reaches for a widget.
#include <QWidget>

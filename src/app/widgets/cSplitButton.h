#pragma once

#include <QToolButton>

// The thin button in a splitter's bar that collapses or restores a panel: an arrow in a strip as
// thin as the bar, so it asks for no more than the size it is given.
class cSplitButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }
};

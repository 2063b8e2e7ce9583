#pragma once

#include <QComboBox>
#include <functional>

// A combo box that asks its owner before its list opens: the owner fills the list (perhaps later,
// from a worker) and then calls openList().
class DropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Called instead of opening the list; without a handler the list opens at once.
    void setBeforeDropDown(std::function<void()> handler) { m_beforeDropDown = std::move(handler); }
    void openList() { QComboBox::showPopup(); }

    void showPopup() override
    {
        if (m_beforeDropDown)
            m_beforeDropDown();
        else
            QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforeDropDown;
};

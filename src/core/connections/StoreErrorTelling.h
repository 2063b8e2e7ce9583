#pragma once

#include "core/common/UserInterface.h"
#include "core/connections/KOVRAVSS.h"

// For model code that answers the person at the screen itself (an object's command run from a
// window or as a job whose messages the window shows): a store item error told as the store words
// it, its text under its title with the error icon.
inline void TellStoreError(const StoreItemError &error)
{
    UserInterface::current().MsgBox(error.description(), Msg::OKOnly | Msg::Critical, error.title());
}

// step's answer; a store item error it raises is told (TellStoreError) and answered with failed.
template <typename R, typename Step> R ToldOr(R failed, Step step)
{
    try {
        return step();
    } catch (const StoreItemError &error) {
        TellStoreError(error);
        return failed;
    }
}

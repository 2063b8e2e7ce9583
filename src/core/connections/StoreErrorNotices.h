#pragma once

#include "core/common/OperationNotice.h"
#include "core/connections/KOVRAVSS.h"

// A store item error as an operation hands it back: the store's text under its title, with the
// error icon.
inline OperationNotice StoreErrorNotice(const StoreItemError &error)
{
    return OperationNotice{error.description(), NoticeIcon::Critical, error.title()};
}

// step's answer; a store item error it raises is added to notices and answered with failed. For
// operations that hand their notices back instead of telling them.
template <typename R, typename Step> R NotedOr(OperationNotices &notices, R failed, Step step)
{
    try {
        return step();
    } catch (const StoreItemError &error) {
        notices.append(StoreErrorNotice(error));
        return failed;
    }
}

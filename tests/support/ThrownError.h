#pragma once

#include "platform/base/KovraError.h"

#include <functional>
#include <optional>

// The KovraError a step threw; nullopt when the step returned.
inline std::optional<KovraError> thrownBy(const std::function<void()> &step)
{
    try {
        step();
    } catch (const KovraError &e) {
        return e;
    }
    return std::nullopt;
}

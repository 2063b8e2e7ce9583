#pragma once

// The side of a versioned object that a synchronisation operation acts on or reads from. The
// numbers are the ones the system's callers have always passed.
enum class SyncLocation : int {
    VersionStore = 1,
    SQLServer = 2,
};

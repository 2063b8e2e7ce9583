#pragma once

// Puts every per-user location the program writes to (XDG config, data, cache and runtime
// folders, the temporary folder) below one private temporary folder, so no test touches the
// user's real files. Called once by the test mains before any test runs.
void setUpIsolatedEnvironment();

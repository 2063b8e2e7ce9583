#pragma once

// Keeps the memory the process frees in its own heap for the next use, instead of handing it back
// to the system at every turn. A reload, a query or a listing reads thousands of rows into memory
// and frees them at the end; with the C library's defaults the top of the heap went back to the
// system after each such read, and the next read took it back a page at a time, every new page a
// fault the system filled with zeros first (a read of 10,000 rows through the data-access layer
// took 2.5 times as long). Blocks under 32 MiB come from the heap, and up to 128 MiB of freed
// memory at its top is kept. Call once, first thing in main; does nothing where the C library
// offers no such settings. Answers whether the allocator in use took the settings: it does not
// where it is not the C library's own (a sanitizer's, which keeps freed blocks aside on purpose).
bool keepFreedMemoryForReuse();

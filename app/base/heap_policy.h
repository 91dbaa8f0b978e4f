#pragma once
// How the C library's heap gives memory back to the system.
//
// A play scene's pictures are hundreds of blocks of a megabyte or two. By
// default the library hands such blocks back to the system when the scene
// ends and takes them again, a page fault for every page, when the next one
// starts; on a machine where a fault is slow that costs more than making the
// pictures (entering play with 200 sheet rows: about a second, against a
// tenth of that when the pages are kept). KeepFreedMemory, called once as
// the program starts, before any thread, keeps freed blocks of up to 32 MB
// in the heap and up to 512 MB of free memory at its end. The most memory the
// program holds at once does not change: what is kept is used again before
// the heap grows. Larger blocks still go back at once.

void KeepFreedMemory();

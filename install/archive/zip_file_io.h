#pragma once
// The package file as the zip reader reads it: through the wide file interface, with a buffer of
// its own. The reader asks for a few bytes at a time (each header field, each entry's local header
// after a seek), and the C library's stream passes most such asks to the system; under Wine every
// one is a call into the kernel.
#include <ioapi.h>

// For unzOpen2_64: the path given there is the file's, in the ANSI code page.
zlib_filefunc64_def BufferedPackageFile();

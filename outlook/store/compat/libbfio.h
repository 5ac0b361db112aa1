#pragma once
// libpff.h includes libbfio.h for the declarations of its file-handle
// functions, but Debian's libpff-dev does not bring that header along. This
// program does not call those functions; the handle type is all libpff.h needs
// to be read.
#include <stdint.h>

typedef intptr_t libbfio_handle_t;

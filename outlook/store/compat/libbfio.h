#pragma once
// libpff.h and libolecf.h include libbfio.h for the declarations of their
// file-handle functions, but Debian's libpff-dev and libolecf-dev do not bring
// that header along. This program does not call those functions; the handle
// type is all the two headers need to be read.
#include <stdint.h>

typedef intptr_t libbfio_handle_t;

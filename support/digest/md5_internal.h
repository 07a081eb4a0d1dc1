// Internal entry of the MD5 code for callers that digest more than 4 GiB at once.
#ifndef MIRE_MD5_INTERNAL_H
#define MIRE_MD5_INTERNAL_H

#include <stddef.h>

#include "mire_digest.h"

namespace mire::digest {

// MireMd5Update over a length of any size; the context and data must be valid.
void Md5Update(MireMd5Context* context, const uint8_t* data, size_t length);

}  // namespace mire::digest

#endif

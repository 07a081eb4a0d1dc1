/** @file
 * The whole support layer: every subsystem's public header. */
#ifndef MIRE_H
#define MIRE_H

#include "mire_base.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "mire_config.h"
#include "mire_digest.h"
#include "mire_ipc.h"
#include "mire_net.h"
#include "mire_format.h"

#endif /* MIRE_H */

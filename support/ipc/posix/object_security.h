// Applies built security attributes to the backing object of an interprocess object (linux).
#ifndef MIRE_IPC_OBJECT_SECURITY_H
#define MIRE_IPC_OBJECT_SECURITY_H

#include "mire_ipc.h"

namespace mire::ipc {

// Sets the owner, group and other permission bits of the open backing object with fchmod,
// then its ACL entries (one per group that the attributes grant something), where the file
// system supports ACLs; the umask plays no part. Null attributes make the object private to
// its owner (0600). Returns false when the system refused the mode or the ACL (other than
// for lack of ACL support); the object then keeps whatever the refused call left.
bool ApplySecurityAttributes(int fd, const MireSecurityAttributes* attributes);

}  // namespace mire::ipc

#endif

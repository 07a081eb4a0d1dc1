// Load and unload of the shared library stand for process attach and detach.
#include "identity.h"

namespace {

__attribute__((constructor)) void LibraryLoaded() {
    OnProcessAttach();
}
__attribute__((destructor)) void LibraryUnloaded() {
    OnProcessDetach();
}

}  // namespace

// Test hook of the adapter listing, for running it against stand-in adapter libraries. Not
// part of the public interface.
#ifndef MIRE_NET_TESTING_H
#define MIRE_NET_TESTING_H

namespace mire::net_testing {

// The library the adapter query is looked up in from now on ("iphlpapi.dll" with null).
// Only Windows loads a library for the query; linux ignores the name.
void SetAdapterLibrary(const char* name);

}  // namespace mire::net_testing

#endif

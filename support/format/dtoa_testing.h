// Test hook of the decimal conversion. Not part of the public interface.
#ifndef MIRE_DTOA_TESTING_H
#define MIRE_DTOA_TESTING_H

namespace mire::dtoa_testing {

// Frees the last result and returns the block pool and the cache of powers of five to the
// heap, so a test can count the blocks a conversion leaves behind. The last result is no
// longer valid afterwards.
void ReleaseConversionState();

}  // namespace mire::dtoa_testing

#endif

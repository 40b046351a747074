// libdeflate picks its CRC-32 and inflate routines for the processor on
// first use, by writing plain (not atomic) global variables: when the first
// uses come from several threads at once, that is a data race. Every user
// calls this first, which makes the choice once, under a lock.
#ifndef KIV_COMMON_DEFLATE_ROUTINES_H
#define KIV_COMMON_DEFLATE_ROUTINES_H

namespace kiv::common {

// Throws std::bad_alloc when the memory for the first choice is missing
// (nothing is chosen then; the next call tries again).
void ChooseDeflateRoutines();

}  // namespace kiv::common

#endif

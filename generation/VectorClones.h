#pragma once

// Marks a loop-heavy function to be compiled twice on x86-64, for the baseline and for AVX2,
// the copy for the processor at hand chosen when the program loads. Elsewhere it is compiled
// once, for the target's own vectors.
#if defined(__x86_64__) && defined(__GNUC__)
#define TESVEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESVEL_VECTOR_CLONES
#endif

#pragma once

namespace tesvel::formats {

// Whether the processor has AVX2, for the encoders' hand-written vector steps: asked once.
inline bool hasAvx2() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace tesvel::formats

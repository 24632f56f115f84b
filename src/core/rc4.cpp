/*
 * Each Apply call carries on the same keystream from where the last one stopped, so data split
 * across several calls gets the same bytes as one call over all of it.
 */
#include "core/rc4.h"

#include <utility>

namespace core {

Rc4::Rc4(const uint8_t* key, size_t keyLength) {
    for (int i = 0; i < 256; ++i) s_[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats cyclically over the 256 mixing steps.
        j = static_cast<uint8_t>(j + s_[i] + key[i % keyLength]);
        std::swap(s_[i], s_[j]);
    }
}

void Rc4::Apply(uint8_t* data, size_t length) {
    for (size_t n = 0; n < length; ++n) {
        i_ = static_cast<uint8_t>(i_ + 1);
        j_ = static_cast<uint8_t>(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        data[n] ^= s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
    }
}

}  // namespace core

// Drawing winners: each entry row holds a number of chances (its entries), and each prize goes to
// a different row, picked with a chance proportional to its entries among the rows not yet
// picked. The random source is the system's cryptographic generator unless a test gives one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::backend {

// A number uniformly drawn from [0, bound) (bound >= 1).
using UniformSource = std::function<uint64_t(uint64_t bound)>;

// OpenSSL's CSPRNG, rejection-sampled so that every value is equally likely.
uint64_t CryptoUniform(uint64_t bound);

// Indices into `weights` of up to `count` distinct winners, in prize order. Rows with weight
// below 1 never win. Fewer rows than prizes: every row with a chance wins once.
std::vector<size_t> PickWinners(const std::vector<int64_t>& weights, size_t count, const UniformSource& uniform);

// "ab***@example.com": the first two characters of the local part (one when it is that short),
// then "***@" and the domain. Text without an '@' keeps only its first character.
std::string MaskEmail(const std::string& email);

}  // namespace kestrova::backend

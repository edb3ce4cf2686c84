// Drawing winners: each user holds one chance per entry in the raffle (however the entries were
// split into joins), and each prize goes to a different user, picked with a chance proportional to
// the user's entries among the users not yet picked. The random source is the system's
// cryptographic generator unless a test gives one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::backend {

// What a prize pays, by its `prize_type` as written: "ticket" and "tickets" are tickets, "usdt" is
// money, and any other text pays nothing (the seed refuses it; a draw leaves such a prize out).
enum class PrizeKind { Tickets, Usdt, Unknown };
PrizeKind KindOfPrize(std::string_view type);

// A number uniformly drawn from [0, bound) (bound >= 1).
using UniformSource = std::function<uint64_t(uint64_t bound)>;

// OpenSSL's CSPRNG, rejection-sampled so that every value is equally likely.
uint64_t CryptoUniform(uint64_t bound);

// Indices into `weights` (one per user) of up to `count` distinct winners, in prize order. A
// weight below 1 never wins. Fewer weights than prizes: every one with a chance wins once.
std::vector<size_t> PickWinners(const std::vector<int64_t>& weights, size_t count, const UniformSource& uniform);

// "ab***@example.com": the first two characters of the local part (one when it is that short),
// then "***@" and the domain. Text without an '@' keeps only its first character.
std::string MaskEmail(const std::string& email);

}  // namespace kestrova::backend

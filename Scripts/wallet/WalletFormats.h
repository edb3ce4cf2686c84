// The wallet's texts: amounts read and written exactly as decimals (never through a binary
// float), the QR service's query escaping, wallet masks, dates and the countdown caption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/culture.h"

namespace kestrova::wallet {

// A withdrawal amount as typed: surrounding white space, an optional leading '+', digits, and at
// most one decimal separator (the culture's, or a point) followed by at most two digits. No group
// separators, no exponent, nothing else. Returns the amount in cents when it is above 0.
// So "12.5" on a decimal-comma device is 12.50, never 125.
std::optional<int64_t> ParseWithdrawAmount(std::string_view text, const Culture& culture);
// Cents as the invariant text with exactly two decimals: 1250 -> "12.50".
std::string CentsText(int64_t cents);

// A pending amount: every ',' read as a decimal point, then a plain decimal number (white space and
// a sign around it); written with exactly two decimals, halves away from zero: "1,5" -> "1.50".
// nullopt when the text does not read.
std::optional<std::string> PendingAmountText(std::string_view text);

// A history money amount, read in the invariant culture with every allowance of a lenient reader
// (white space, a leading or trailing sign, parentheses for a negative number, comma group
// separators, a decimal point, an exponent and the generic currency sign "¤") and written as
// "0.################" followed by " USDT"; "-" when it does not read or is 0.
std::string HistoryMoneyText(std::string_view text);

// The QR service's query value: UTF-8 bytes, a space as '+', controls, bytes above 126 and the
// marks @&;:<>=?"'/\!#%+$,{}|^[]` as '%' with two lowercase hex digits, every other byte kept.
std::string EscapeQrData(std::string_view text);

// Fewer than 5 characters: unchanged; otherwise the first two, "....", the last two.
std::string MaskWalletAddress(std::string_view address);

// A server date-time read in the culture, written "yyyy-MM-dd HH:mm" (the culture's time
// separator) for the pending panel, "MM-dd-yy" for the history; the raw text when it does not read.
std::string PendingDateText(const std::string& raw, const Culture& culture);
std::string HistoryDateText(const std::string& raw, const Culture& culture);

// "Wait MM:SS" with at least two digits for each part.
std::string WaitCaption(int64_t seconds);

// Trims, then refuses an address with white space or a control character inside it or shorter than
// `minLength` characters. Returns the trimmed address when it passes.
std::optional<std::string> CleanWalletAddress(std::string_view text, size_t minLength);

}  // namespace kestrova::wallet

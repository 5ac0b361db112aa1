#pragma once
// The error numbers that the automation interface reports with its failures.
namespace pendrel::outlook::errors {

// 0x80004005: the operation failed.
inline constexpr long kFailed = -2147467259;
// 0x8004010F: the object (item, store) was not found.
inline constexpr long kNotFound = -2147221233;
// 0x80070057: a parameter is not valid.
inline constexpr long kInvalidArgument = -2147024809;
// 0x80020009: an exception inside the object, as for a position out of range.
inline constexpr long kException = -2147352567;

} // namespace pendrel::outlook::errors

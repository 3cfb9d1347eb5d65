// SPDX-License-Identifier: GPL-3.0-or-later
// The codes by which the codec knows a cell: the screen (the table screens' command codes)
// and the field (the code the screen definition gives a column). A field code means the same
// kind of cell on every screen; on a screen of two halves the right half's code is the left
// half's plus kRightHalf.
#pragma once

namespace sw7240 {

inline constexpr int kMemoryChannelScreen = 61;
inline constexpr int kWxScreen = 62;
inline constexpr int kIntScreen = 63;
inline constexpr int kUsaScreen = 64;
inline constexpr int kIntPrivateScreen = 65;
inline constexpr int kUsaPrivateScreen = 66;
inline constexpr int kIntFreeScreen = 67;
inline constexpr int kUsaFreeScreen = 68;
inline constexpr int kCommonScreen = 69;

inline constexpr int kRightHalf = 5;
inline constexpr int kChannelField = 0;   // CHANNEL: a memory channel's entry
inline constexpr int kInhibitField = 1;   // CH INH
inline constexpr int kLockOutField = 2;   // LOCK-OUT
inline constexpr int kLowPowerField = 3;  // LOW PWR
inline constexpr int kDuplexField = 4;    // DUP
inline constexpr int kCommonLeftField = 10;
inline constexpr int kCommonRightField = 20;
inline constexpr int kRxFrequencyField = 15;
inline constexpr int kTxFrequencyField = 16;

}  // namespace sw7240

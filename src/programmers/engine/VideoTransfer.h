#pragma once

// How both video boards' loaders take their data (UnitProtocol::SendBlocks):
// blocks of 128 bytes, each acknowledged by "OK" within 10000 ms, at most
// 8192 bytes unacknowledged; and how soon they answer the start.

namespace VideoTransfer
{
constexpr unsigned kBlockSize = 128;
constexpr unsigned kWindowBytes = 8192;
constexpr int kAckTimeoutMs = 10000;
// "OK" after the start byte (ZN782) or the sector map (ZN782M).
constexpr int kStartTimeoutMs = 1000;
} // namespace VideoTransfer

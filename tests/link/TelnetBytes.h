#pragma once

// The telnet bytes that the network-port tests write and expect, by the names
// the telnet and com-port option documents give them.

#include "TelnetStream.h"

#include <cstdint>

inline constexpr uint8_t IAC = CTelnetStream::kIac;
inline constexpr uint8_t SB = CTelnetStream::kSb;
inline constexpr uint8_t SE = CTelnetStream::kSe;
inline constexpr uint8_t COM = CTelnetStream::kOptionComPort;

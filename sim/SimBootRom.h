#pragma once

#include "SimPart.h"

#include <string>

// The MCU's serial boot ROM (standard serial I/O mode), which has the line while
// the main firmware is broken (recovery). Single-byte commands:
//   0x00  synchronisation filler; 16 of them before the first 0xB0
//   0xB0  set 9600 bit/s, echoed; 0xB4 set 115200 bit/s, echoed, then the ROM
//         listens at 115200 (it listens at 9600 until it has echoed 0xB4)
//   0x70  status: SRD (bit 7: ready) and SRD1 (bits 3 and 2: ID verified;
//         bit 2 alone: ID mismatch)
//   0xFB  version: 8 bytes of text
//   0xF5  ID check: address (3 bytes, low first), length, then the ID code
//   0xFA  download: length (2 bytes, low first), check byte (sum of the program
//         bytes modulo 256), the program; run only when the check byte is right
//         and the ID was verified. The RAM program then takes the MCU loader
//         (SimLoaderIntake).
// A command left unfinished for 1000 ms is dropped.
class SimBootRom : public SimPart
{
public:
    using SimPart::SimPart;

    int ListeningBaud() const override { return m_baud; }
    void OnByte(uint8_t byte) override;
    void OnTick() override;

    static constexpr int kSyncZeros = 16;
    static constexpr int kIdleMs = 1000;

private:
    void Command(uint8_t byte);
    void FinishIdCheck();
    void FinishDownload();

    int m_baud = 9600;
    int m_zeros = 0;
    bool m_synced = false;
    bool m_idVerified = false;
    bool m_idChecked = false;
    uint8_t m_command = 0; // multi-byte command being received (0xF5, 0xFA), else 0
    std::string m_args;
    size_t m_argsWanted = 0;
    int64_t m_lastByteMs = 0;
};

// Waits on the link in short slices, so that a load the user abandons lets go
// of the port at once rather than after the unit's full time-out.
#include "CPatientLink.h"

#include "CComPort.h"
#include "CDeadline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

bool CPatientLink::Pause(int ms)
{
    return SleepUnlessStopped(
        ms, [this] { return Stopped(); }, kSliceMs);
}

bool CPatientLink::Read(void* buffer, int length, int* received, int timeoutMs)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const CDeadline deadline(timeoutMs);
    int got = 0;
    for (;;)
    {
        int n = 0;
        const int slice = std::min(kSliceMs, deadline.RemainingMs());
        m_port.Read(out + got, length - got, &n, slice);
        got += std::max(n, 0);
        // A port that went away brings nothing more: the wait ends at once.
        if (got >= length || deadline.Expired() || Stopped() || m_port.HasPortFailed())
            break;
    }
    if (received)
        *received = got;
    return got == length && !Stopped();
}

bool CPatientLink::Expect(const void* expected, int length, int timeoutMs)
{
    if (length <= 0)
        return true;
    unsigned char bytes[64];
    if (length > static_cast<int>(sizeof bytes))
        return false;
    return Read(bytes, length, nullptr, timeoutMs) && std::memcmp(bytes, expected, length) == 0;
}

bool CPatientLink::ExpectByte(int value, int timeoutMs)
{
    const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    return Expect(&byte, 1, timeoutMs);
}

#include "SimUnitCore.h"

#include "SimBootRom.h"
#include "SimMainFirmware.h"
#include "SimPty.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <poll.h>

SimUnitCore::SimUnitCore(SimScenario& scenario, SimEventLog& log, SimPty& pty)
    : m_scenario(scenario), m_log(log), m_pty(pty), m_rxPacer(scenario.lineRate),
      m_txPacer(scenario.lineRate), m_output(pty, m_txPacer),
      m_speed(pty, log, [this] { return NowMs(); }), m_start(std::chrono::steady_clock::now())
{
}

SimUnitCore::~SimUnitCore() = default;

bool SimUnitCore::Init(std::string& error)
{
    m_state.mainVersion = m_scenario.mainVersion;
    m_state.build = m_scenario.build;
    m_state.config = m_scenario.config;
    m_state.recovery = m_scenario.recovery;
    for (const auto& [key, value] : m_scenario.settings)
    {
        const int index = m_state.settings.Find(key);
        if (index < 0)
        {
            error = "unknown setting " + key;
            return false;
        }
        m_state.settings.Set(index, value);
    }
    m_state.mcuFlash.assign(kMcuImageSize, 0xFF);
    m_state.zn782Flash.assign(kZn782ImageSize, 0xFF);

    // The ZN782M board's flash: erased, zeroed, or the content of a raw file
    // (the 7 MiB image itself, or a whole 8 MiB flash of which the image is the
    // part from 0x100000 on).
    const std::string& flash = m_scenario.zn782mFlash;
    if (flash == "erased" || flash == "zero")
        m_state.zn782mFlash.assign(kZn782mImageSize, flash == "zero" ? 0x00 : 0xFF);
    else
    {
        std::ifstream in(flash, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!in.eof() && !in)
        {
            error = "cannot read " + flash;
            return false;
        }
        if (bytes.size() == kZn782mImageSize)
            m_state.zn782mFlash = std::move(bytes);
        else if (bytes.size() == 0x800000)
            m_state.zn782mFlash.assign(bytes.begin() + 0x100000, bytes.end());
        else
        {
            error = flash + " must hold 7340032 or 8388608 bytes (or say erased or zero)";
            return false;
        }
    }
    return true;
}

int64_t SimUnitCore::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

void SimUnitCore::Log(const std::string& event, nlohmann::json fields)
{
    m_log.Write(NowMs(), event, std::move(fields));
}

int64_t SimUnitCore::Send(const std::string& bytes, int delayMs)
{
    return m_output.Queue(bytes, NowMs() + std::max(0, delayMs));
}

void SimUnitCore::SwitchTo(std::unique_ptr<SimPart> part)
{
    m_next = std::move(part);
}

void SimUnitCore::ReturnToResident()
{
    if (m_state.recovery)
        SwitchTo(std::make_unique<SimBootRom>(*this));
    else
        SwitchTo(std::make_unique<SimMainFirmware>(*this));
}

void SimUnitCore::PollSpeed()
{
    const int baud = m_speed.Poll();
    m_rxPacer.SetRate(SimPacer::RateAt(m_scenario.lineRate, baud));
    m_txPacer.SetRate(SimPacer::RateAt(m_scenario.lineRate, baud));
}

void SimUnitCore::TakePendingPart()
{
    while (m_next)
    {
        m_part = std::move(m_next);
        m_part->OnEnter();
    }
}

void SimUnitCore::ReadLine(int64_t nowMs)
{
    uint8_t buffer[16384];
    const size_t allowed = m_rxPacer.Allowed(static_cast<double>(nowMs), sizeof buffer);
    if (allowed == 0)
        return;
    const size_t n = m_pty.Read(buffer, allowed);
    if (n == 0)
        return;
    m_rxPacer.Used(static_cast<double>(nowMs), n);
    PollSpeed();

    // Bytes at the wrong speed are lost to the UART; one event per run of them.
    size_t ignored = 0;
    int ignoredListening = 0;
    auto flushIgnored = [&]
    {
        if (ignored > 0)
            m_speed.Ignored(ignored, ignoredListening);
        ignored = 0;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const int listening = m_part->ListeningBaud();
        if (m_speed.Accepts(listening))
        {
            flushIgnored();
            m_part->OnByte(buffer[i]);
            TakePendingPart();
            continue;
        }
        if (listening != ignoredListening)
            flushIgnored();
        ++ignored;
        ignoredListening = listening;
    }
    flushIgnored();
}

void SimUnitCore::PowerCycle()
{
    Log("power_cycle");
    m_part->OnPowerLoss();
    m_output.Clear();
    m_state.powerOn = false;
    ReturnToResident();
    TakePendingPart();
}

void SimUnitCore::Run(const volatile std::sig_atomic_t& stop,
                      volatile std::sig_atomic_t& powerCycle)
{
    PollSpeed();
    ReturnToResident();
    TakePendingPart();
    Log("start", {{"recovery", m_state.recovery}, {"model", m_scenario.model}});

    while (stop == 0)
    {
        if (powerCycle != 0)
        {
            powerCycle = 0;
            PowerCycle();
        }
        const int64_t now = NowMs();
        PollSpeed(); // speed changes are logged even when no byte follows
        m_pty.ReleaseExclusive();
        ReadLine(now);
        m_output.Pump(now);
        m_part->OnTick();
        TakePendingPart();
        m_output.Pump(NowMs());

        // Sleep until bytes arrive, the queue has something due, or a timer may
        // fire (parts are ticked at least every 10 ms).
        const int64_t after = NowMs();
        int timeout = 10;
        short events = 0;
        const double rxFree = m_rxPacer.NextFreeMs(static_cast<double>(after));
        if (rxFree <= after)
            events |= POLLIN;
        else
            timeout = std::min<int>(timeout, static_cast<int>(std::ceil(rxFree - after)));
        const int64_t next = m_output.NextActionMs(after);
        if (next >= 0)
        {
            if (next <= after)
                events |= POLLOUT;
            else
                timeout = std::min<int>(timeout, static_cast<int>(next - after));
        }
        pollfd pfd{m_pty.MasterFd(), events, 0};
        poll(&pfd, 1, std::max(0, timeout));
    }
    Log("stop");
}
